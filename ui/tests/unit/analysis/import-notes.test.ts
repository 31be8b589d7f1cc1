import { describe, expect, it } from 'vitest'
import { importNotes } from '../../../src/components/analysis/importNotes'

const SHEET_HINT = "提示: 此工作簿有 3 个工作表,只读取了第一个工作表 '宽格式模板'; 要导入其他工作表,请将其移到最前面后重新导入"

describe('importNotes', () => {
  it.each<[string, string[], string[]]>([
    [
      'keeps the sheet hint and leaves out the IVPT column check',
      [SHEET_HINT, '表头数量不足: 期望至少 5 列,实际 4 列', "第 1 列表头错误: 期望 'donor',实际 'cell_id'", '缺少第 5 列: Jmax'],
      [SHEET_HINT],
    ],
    ['leaves out the extra-column hint of the IVPT check', ["提示: 检测到 3 个额外列将被忽略: '4', '5', '6'"], []],
    [
      'keeps the notes on a repeated and an empty header among the IVPT check',
      [
        '表头数量不足: 期望至少 5 列,实际 3 列',
        '提示: 第 4 列和第 5 列的表头都是 "release"（表头重复），只读取了第 5 列；如需读取其他列，请改成不同的表头后重新导入',
        '提示: 第 3 列的表头为空，未读取该列；如需读取，请填写表头后重新导入',
      ],
      [
        '提示: 第 4 列和第 5 列的表头都是 "release"（表头重复），只读取了第 5 列；如需读取其他列，请改成不同的表头后重新导入',
        '提示: 第 3 列的表头为空，未读取该列；如需读取，请填写表头后重新导入',
      ],
    ],
    ['keeps a note it does not know', ['提示: 其他说明'], ['提示: 其他说明']],
    ['nothing without messages', [], []],
  ])('%s', (_case, messages, notes) => {
    expect(importNotes({ header_errors: messages })).toEqual(notes)
  })

  it('gives nothing without a validation', () => {
    expect([importNotes(null), importNotes(undefined), importNotes({})]).toEqual([[], [], []])
  })
})

import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import type { ImportValue } from '../../../src/api/importTypes'
import { columnList } from '../../../src/components/analysis/importNotes'
import IvrtPreview from '../../../src/pages/IVRT/IvrtPreview.vue'
import type { IvrtSourceFile } from '../../../src/pages/IVRT/mapRows'
import { ivrtPreviewNotes } from '../../../src/pages/IVRT/previewNotes'
import { importedFile } from './fixtures'

/** The import's note on a header text over several columns (its wording, for the fixtures). */
const importRepeatNote = (columns: number[], header: string) =>
  `提示: ${columnList(columns)}的表头都是 "${header}"（表头重复），只读取了第 ${columns[0]} 列；如需读取其他列，请改成不同的表头后重新导入`
/** The page's note on a repeated header whose columns are all read. */
const pageRepeatNote = (columns: number[], header: string) =>
  `提示: ${columnList(columns)}的表头都是 "${header}"（表头重复），各列都已读取，后面的列按列号区分显示，如 "${header}（第 ${columns[1]} 列）"；如需其他名称，请改成不同的表头后重新导入`

const imported = (headers: string[], lines: ImportValue[][], notes: string[] = []) => importedFile(headers, lines, { name: 'wide.csv', notes })

const WIDE = ['cell_id', 'treat', '0.5', '1', '1', '2', '3', '4']

describe('IvrtPreview', () => {
  it('shows every column in file order with its own values and a distinct name, and notes that both "1" columns are read', () => {
    const file = imported(WIDE, [[1, 'T', 5, 10.1, 9.6, 14, 17, 20]], ['第 1 列表头错误: 期望 \'donor\',实际 \'cell_id\'', importRepeatNote([4, 5], '1')])
    const preview = mount(IvrtPreview, { props: { file } })
    expect(preview.findAll('thead th').map((th) => th.text())).toEqual(['cell_id', 'treat', '0.5', '1', '1（第 5 列）', '2', '3', '4'])
    expect(preview.findAll('tbody tr[data-windowed-row] td').map((td) => td.text())).toEqual(['1', 'T', '5', '10.1', '9.6', '14', '17', '20'])
    expect(preview.findAll('[data-testid="import-note"]').map((li) => li.text())).toEqual([pageRepeatNote([4, 5], '1')])
  })
})

describe('ivrtPreviewNotes agree with what the run reads', () => {
  const sheetNote = "提示: 此工作簿有 2 个工作表,只读取了第一个工作表 'S'; 要导入其他工作表,请将其移到最前面后重新导入"
  const emptyNote = '提示: 第 9 列的表头为空，未读取该列；如需读取，请填写表头后重新导入'

  it.each<[string, string[], string[], string[]]>([
    ['wide: a repeated time is read in full', WIDE, [sheetNote, importRepeatNote([4, 5], '1'), emptyNote], [sheetNote, emptyNote, pageRepeatNote([4, 5], '1')]],
    [
      'wide: of a repeated label only the first column is read',
      ['cell_id', 'treat', '1', '2', 'treat'],
      [importRepeatNote([2, 5], 'treat')],
      [importRepeatNote([2, 5], 'treat')],
    ],
    [
      'long: of a repeated release only the first column is read',
      ['cell_id', 'treat', 'time', 'release', 'release'],
      [importRepeatNote([4, 5], 'release')],
      [importRepeatNote([4, 5], 'release')],
    ],
    ['long: numeric headers are no time columns', ['cell_id', 'treat', 'time', 'release', '1', '1'], [importRepeatNote([5, 6], '1')], [importRepeatNote([5, 6], '1')]],
    ['a file without a label column is read in no layout', ['cell_id', 'x', '1', '1'], [importRepeatNote([3, 4], '1')], [importRepeatNote([3, 4], '1')]],
  ])('%s', (_case, headers, notes, shown) => {
    const file = imported(headers, [headers.map((_, i) => i + 1)], notes)
    expect(ivrtPreviewNotes(file, file.validation)).toEqual(shown)
  })

  it("counts the repeated times out of the import's note on the texts it does not name", () => {
    // Twenty repeated texts the run does not read, then "1", "x" and "2": the import names the
    // twenty and counts three more; "1" and "2" are read in full.
    const headers = ['cell_id', 'treat']
    for (let i = 0; i < 20; i++) headers.push(`n${i}`, `n${i}`)
    headers.push('1', '1', 'x', 'x', '2', '2')
    const place = (h: string) => headers.flatMap((x, i) => (x === h ? [i + 1] : []))
    const named = Array.from({ length: 20 }, (_, i) => importRepeatNote(place(`n${i}`), `n${i}`))
    const more = (n: number) => `提示: 另有 ${n} 组表头重复，每组只读取了第一列；如需读取其他列，请改成不同的表头后重新导入`
    const file: IvrtSourceFile = imported(headers, [], [...named, more(3)])
    expect(ivrtPreviewNotes(file, { header_errors: [...named, more(3)] })).toEqual([...named, more(1), pageRepeatNote(place('1'), '1'), pageRepeatNote(place('2'), '2')])
  })
})

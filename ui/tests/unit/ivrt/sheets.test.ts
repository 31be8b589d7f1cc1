import { describe, expect, it, vi } from 'vitest'
import type { WorkbookSheet } from '../../../src/api/command-bridge'
import type { ImportedFile } from '../../../src/api/importTypes'
import { calculateIvrtFile } from '../../../src/pages/IVRT/run'
import { ivrtDataSheets, readIvrtFiles, sheetHeaders, sheetHoldsIvrtData, type IvrtReaders } from '../../../src/pages/IVRT/sheets'

type Rows = WorkbookSheet['rows']
const sheet = (name: string, rows: Rows): WorkbookSheet => ({ name, rows })

const WIDE_HEAD = ['cell_id', 'treat', '0.5', 1, 2]
const LONG_HEAD = ['Cell', 'Treatment', 'time', 'release']

describe('sheetHoldsIvrtData', () => {
  it.each<[string, Rows, boolean]>([
    ['a wide table', [WIDE_HEAD, [1, 'T', 1, 2, 3]], true],
    ['a long table below empty rows and with numeric headers', [[], [null, null], LONG_HEAD, [1, 'R', 0.5, 10]], true],
    ['a cell number written as text', [WIDE_HEAD, ['2', 'T', 1, 2, 3]], true],
    ['a line with an empty cell number but values (the mapping refuses it)', [WIDE_HEAD, [null, 'T', 1, 2, 3]], true],
    ['a logical cell number', [LONG_HEAD, [true, 'T', 1, 2]], true],
    ['a header without data rows (an emptied sheet)', [WIDE_HEAD, [], [' ', null]], false],
    ['only note lines below the header', [WIDE_HEAD, ['合计', null, 6, 12, 18]], false],
    ['one time column only', [['cell_id', 'treat', '0.5', 'note'], [1, 'T', 1, 'x']], false],
    ['one time over two columns (two time points)', [['cell_id', 'treat', '1', '1'], [1, 'T', 1, 2]], true],
    ['no label column', [['cell_id', 'group', '0.5', '1'], [1, 'T', 1, 2]], false],
    ['the notes sheet of the template', [['IVRT 体外释放试验数据模板 - 填写说明'], [], ['  - cell_id：扩散池编号']], false],
    ['an empty sheet', [], false],
  ])('%s: %j', (_case, rows, holds) => {
    expect(sheetHoldsIvrtData(sheet('S', rows))).toBe(holds)
  })

  it('names the data sheets in workbook order', () => {
    const sheets = [sheet('宽格式模板', [WIDE_HEAD, [1, 'T', 1, 2, 3]]), sheet('填写说明', [['说明']]), sheet('长格式模板', [LONG_HEAD, [1, 'T', 1, 2]])]
    expect(ivrtDataSheets(sheets)).toEqual(['宽格式模板', '长格式模板'])
  })
})

describe('sheetHeaders names the header cells as the import does', () => {
  it.each<[string, unknown[], number, string[]]>([
    ['texts as written, numbers and logical values as text', [' Cell_ID ', 0.5, 1, true], 1, [' Cell_ID ', '0.5', '1', 'true']],
    ['a cell without a header by its sheet column', ['cell_id', null, '  ', 'treat'], 3, ['cell_id', '列 4', '列 5', 'treat']],
    ['a made-up name never takes a real header', ['列 2', null, '列 2（空表头）', null], 1, ['列 2', '列 2（空表头 2）', '列 2（空表头）', '列 4']],
    ['a repeated header by its sheet column, blanks as the import takes them', ['time', '\u0085', 'time', '\ufeff'], 2, ['time', '列 3', 'time（第 4 列）', '\ufeff']],
  ])('%s', (_case, row, firstColumn, names) => {
    expect(sheetHeaders(row, firstColumn)).toEqual(names)
  })
})

describe('readIvrtFiles', () => {
  const imported = (name: string, path?: string): ImportedFile => ({
    name,
    headers: [],
    data: [],
    validation: {
      header_valid: true,
      header_errors: [],
      expected_headers: [],
      actual_headers: [],
      row_validations: [],
      total_rows: 1,
      valid_rows: 0,
      invalid_rows: 0,
      skipped_rows: 0,
    },
    ...(path ? { path } : {}),
  })
  const twoSheets = [sheet('宽格式模板', [WIDE_HEAD, [1, 'T', 1, 2, 3]]), sheet('长格式模板', [LONG_HEAD, [1, 'T', 1, 2]])]

  it('checks the sheets of every workbook, not of CSV files, and records why a check failed', async () => {
    const readSheets = vi.fn(async (path: string): Promise<WorkbookSheet[]> => {
      if (path.endsWith('two.xlsx')) return twoSheets
      if (path.endsWith('one.XLSX')) return [twoSheets[1], sheet('填写说明', [['说明']])]
      throw new Error('文件 broken.ods 无法读取: 内存不足')
    })
    const readers: IvrtReaders = {
      readTables: async () => [imported('two.xlsx', '/d/two.xlsx'), imported('one.XLSX', '/d/one.XLSX'), imported('a.CSV', '/d/a.CSV'), imported('broken.ods', '/d/broken.ods'), imported('unknown')],
      readSheets,
    }
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {})
    const files = await readIvrtFiles(['/d/two.xlsx'], readers)
    warn.mockRestore()
    expect(files.map((f) => [f.name, f.sheetCheck])).toEqual([
      ['two.xlsx', { kind: 'several', sheets: ['宽格式模板', '长格式模板'] }],
      ['one.XLSX', { kind: 'one' }],
      ['a.CSV', { kind: 'one' }],
      ['broken.ods', { kind: 'unchecked', reason: '文件 broken.ods 无法读取: 内存不足' }],
      ['unknown', { kind: 'unchecked', reason: '未能确定文件的路径' }],
    ])
    expect(readSheets.mock.calls.map((c) => c[0])).toEqual(['/d/two.xlsx', '/d/one.XLSX', '/d/broken.ods'])
  })
})

describe('a file whose sheets hold IVRT data twice is not calculated', () => {
  const file = {
    name: 'study.xlsx',
    headers: ['cell_id', 'treat', '1', '4'],
    data: [
      { cell_id: 1, treat: 'T', '1': 10, '4': 20 },
      { cell_id: 2, treat: 'R', '1': 10, '4': 21 },
    ],
  }

  it.each([
    [
      { kind: 'several' as const, sheets: ['宽格式模板', '长格式模板'] },
      '多个数据工作表',
      '文件 study.xlsx 中有 2 个工作表含有 IVRT 数据：“宽格式模板”、“长格式模板”。程序只读取第一个工作表，无法确定应计算哪一个，因此未计算此文件。请删除或清空不使用的工作表，只保留一个含数据的工作表并将它放在最前面，然后从文件列表中移除此文件并重新导入。',
    ],
    [
      { kind: 'unchecked' as const, reason: '内存不足' },
      '无法检查工作表',
      '文件 study.xlsx 的其他工作表无法检查（内存不足），无法确认只有一个工作表含有 IVRT 数据，因此未计算此文件。请将数据另存为只有一个工作表的 Excel 文件或 CSV 文件，然后从文件列表中移除此文件并重新导入。',
    ],
  ])('%j', async (sheetCheck, title, message) => {
    const calculate = vi.fn()
    await expect(calculateIvrtFile({ ...file, sheetCheck }, calculate)).rejects.toMatchObject({ title, message })
    expect(calculate).not.toHaveBeenCalled()
  })

  it('calculates it when one sheet holds data', async () => {
    const calculate = vi.fn(async () => {
      throw '参比制剂(R)数据为空'
    })
    await expect(calculateIvrtFile({ ...file, sheetCheck: { kind: 'one' } }, calculate)).rejects.toMatchObject({ title: '计算错误' })
    expect(calculate).toHaveBeenCalledTimes(1)
  })
})

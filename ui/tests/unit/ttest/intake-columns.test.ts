// Files users bring, as read_excel_files answers for them, through the page's reader and tables:
// every column of the file shows and gives its own values, in file order, under a name that tells
// it apart, and the preview's notes speak of the columns as the page shows them.
import { describe, expect, it, vi } from 'vitest'
import type { FileImportResult, ImportColumn, ImportRow, ImportValue } from '../../../src/api/importTypes'
import { importResult } from '../support/importResult'

vi.mock('../../../src/api/command-bridge', () => ({ selectExcelFiles: vi.fn(), readExcelFilesNative: vi.fn() }))

import { readExcelFilesNative } from '../../../src/api/command-bridge'
import { readImportedFiles } from '../../../src/composables/fileIntake'
import { detectRowConfiguration, effectiveTable, tableNotes, type RowConfiguration } from '../../../src/pages/TTest/table'

type Listed = [column: number, header: string | null, key: string | null, cells?: ImportValue[]]

/** A reply of read_excel_files: the header texts in file order, the rows, the column list and the import's notes. */
function reply(name: string, headers: string[], rows: ImportRow[], listed: Listed[] | null, notes: string[] = []): FileImportResult {
  const result = importResult(name, rows, headers, { header_valid: false, header_errors: notes })
  if (listed) result.columns = listed.map(([column, header, key, cells]): ImportColumn => ({ column, header, key, cells: cells ?? null }))
  return result
}

async function throughReader(r: FileImportResult) {
  vi.mocked(readExcelFilesNative).mockResolvedValueOnce([structuredClone(r)])
  const [file] = await readImportedFiles([`/data/${r.name}`])
  return file
}

const repeatNote = (first: number, later: number, header: string) =>
  `提示: 第 ${first} 列和第 ${later} 列的表头都是 "${header}"（表头重复），只读取了第 ${first} 列；如需读取其他列，请改成不同的表头后重新导入`
const emptyNote = (column: number) => `提示: 第 ${column} 列的表头为空，未读取该列；如需读取，请填写表头后重新导入`
const SHORT = '表头数量不足: 期望至少 5 列,实际 4 列'

interface IntakeCase {
  file: FileImportResult
  detected: number
  /** The row configuration the user sets; the detected one when absent. */
  config?: RowConfiguration
  columns: Array<[name: string, values: ImportValue[]]>
  notes: string[]
}

const CASES: Record<string, IntakeCase> = {
  // 5,7,5,9 / 1,2,3,4 / 1.1,2.1,3.1,4.1 / 1.3,2.2,3.4,4.0: the rows hold the first "5" column.
  'no header row, a value repeated in the first row': {
    file: reply(
      'no-header.csv',
      ['5', '7', '5', '9'],
      [{ '5': 1, '7': 2, '9': 4 }, { '5': 1.1, '7': 2.1, '9': 4.1 }, { '5': 1.3, '7': 2.2, '9': 4 }],
      [[1, '5', '5'], [2, '7', '7'], [3, '5', null, [3, 3.1, 3.4]], [4, '9', '9']],
      [repeatNote(1, 3, '5'), SHORT],
    ),
    detected: -1,
    columns: [
      ['列 1', ['5', 1, 1.1, 1.3]],
      ['列 2', ['7', 2, 2.1, 2.2]],
      ['列 3', ['5', 3, 3.1, 3.4]],
      ['列 4', ['9', 4, 4.1, 4]],
    ],
    notes: [],
  },
  // 5,,7 / 1,2,3 / 4,5,6: the empty first-row field is a missing value of a data row.
  'no header row, an empty cell in the first row': {
    file: reply('gap.csv', ['5', '7'], [{ '5': 1, '7': 3 }, { '5': 4, '7': 6 }], [[1, '5', '5'], [2, null, null, [2, 5]], [3, '7', '7']], [emptyNote(2)]),
    detected: -1,
    columns: [
      ['列 1', ['5', 1, 4]],
      ['列 2', [null, 2, 5]],
      ['列 3', ['7', 3, 6]],
    ],
    notes: [],
  },
  // id,weight,dose,weight / 1,10,5,20 / 2,11,6,21
  'a repeated header': {
    file: reply(
      'weights.csv',
      ['id', 'weight', 'dose', 'weight'],
      [{ id: 1, weight: 10, dose: 5 }, { id: 2, weight: 11, dose: 6 }],
      [[1, 'id', 'id'], [2, 'weight', 'weight'], [3, 'dose', 'dose'], [4, 'weight', null, [20, 21]]],
      [repeatNote(2, 4, 'weight')],
    ),
    detected: 0,
    columns: [
      ['id', [1, 2]],
      ['weight', [10, 11]],
      ['dose', [5, 6]],
      ['weight（第 4 列）', [20, 21]],
    ],
    notes: ['提示: 第 2 列和第 4 列的表头都是 "weight"（表头重复），各列都已读取，后面的列按列号区分显示，如 "weight（第 4 列）"；如需其他名称，请改成不同的表头后重新导入'],
  },
  // a,,c / 1,2,3 / 4,5,6: the field under the empty header is not in the keyed rows.
  'an empty CSV header field': {
    file: reply('empty.csv', ['a', 'c'], [{ a: 1, c: 3 }, { a: 4, c: 6 }], [[1, 'a', 'a'], [2, null, null, [2, 5]], [3, 'c', 'c']], [emptyNote(2)]),
    detected: 0,
    columns: [
      ['a', [1, 4]],
      ['列 2', [2, 5]],
      ['c', [3, 6]],
    ],
    notes: ['提示: 第 2 列的表头为空，该列显示为 "列 2"；如需其他名称，请填写表头后重新导入'],
  },
  // A sheet whose table begins in column C: C1 "列 3", D1 "z", E1 empty (named "列 5" by the
  // import). Numbered by grid position the empty cell would take C1's "列 3".
  'a sheet with an empty header cell beside a header that reads like a made-up name': {
    file: reply(
      'sheet.xlsx',
      ['列 3', 'z', '列 5'],
      [{ '列 3': 1, z: 'a', '列 5': 10 }, { '列 3': 2, z: 'b', '列 5': 20 }],
      [[3, '列 3', '列 3'], [4, 'z', 'z'], [5, null, '列 5']],
    ),
    detected: 0,
    columns: [
      ['列 3', [1, 2]],
      ['z', ['a', 'b']],
      ['列 5', [10, 20]],
    ],
    notes: ['提示: 第 5 列的表头为空，该列显示为 "列 5"；如需其他名称，请填写表头后重新导入'],
  },
  'the same sheet read without a header row': {
    file: reply(
      'sheet.xlsx',
      ['列 3', 'z', '列 5'],
      [{ '列 3': 1, z: 'a', '列 5': 10 }],
      [[3, '列 3', '列 3'], [4, 'z', 'z'], [5, null, '列 5']],
    ),
    detected: 0,
    config: { headerRow: -1, ignoredRows: [] },
    columns: [
      ['列 3', ['列 3', 1]],
      ['列 4', ['z', 'a']],
      ['列 5', [null, 10]],
    ],
    notes: [],
  },
  // A sheet whose D1 reads "列 5" and E1 is empty: the import names E "列 5（空表头）".
  'a made-up name that would take a real header': {
    file: reply(
      'clash.xlsx',
      ['x', '列 5', '列 5（空表头）'],
      [{ x: 1, '列 5': 2, '列 5（空表头）': 3 }],
      [[3, 'x', 'x'], [4, '列 5', '列 5'], [5, null, '列 5（空表头）']],
    ),
    detected: 0,
    columns: [
      ['x', [1]],
      ['列 5', [2]],
      ['列 5（空表头）', [3]],
    ],
    notes: ['提示: 第 5 列的表头为空，该列显示为 "列 5（空表头）"；如需其他名称，请填写表头后重新导入'],
  },
  // a,,列 2 / 1,20,300 / 2,21,301 / 3,22,302: the empty header's column steps aside from the file's
  // own "列 2", which keeps its name and its values.
  'an empty CSV header beside a header that reads like its made-up name': {
    file: reply(
      'clash.csv',
      ['a', '列 2'],
      [{ a: 1, '列 2': 300 }, { a: 2, '列 2': 301 }, { a: 3, '列 2': 302 }],
      [[1, 'a', 'a'], [2, null, null, [20, 21, 22]], [3, '列 2', '列 2']],
      [emptyNote(2)],
    ),
    detected: 0,
    columns: [
      ['a', [1, 2, 3]],
      ['列 2（空表头）', [20, 21, 22]],
      ['列 2', [300, 301, 302]],
    ],
    notes: ['提示: 第 2 列的表头为空，该列显示为 "列 2（空表头）"；如需其他名称，请填写表头后重新导入'],
  },
  // "Study report," / id,value / 1,2.5 / 2,3.5: the user makes grid row 2 the header row and
  // skips the title.
  'a title row above the table': {
    file: reply(
      'titled.csv',
      ['Study report'],
      [{ 'Study report': 'id' }, { 'Study report': 1 }, { 'Study report': 2 }],
      [[1, 'Study report', 'Study report'], [2, null, null, ['value', 2.5, 3.5]]],
      [emptyNote(2)],
    ),
    detected: 0,
    config: { headerRow: 1, ignoredRows: [0] },
    columns: [
      ['id', [1, 2]],
      ['value', [2.5, 3.5]],
    ],
    notes: [],
  },
  // x,x / 1,2 / , / 3,4: the blank line is no row of the file's data, nor of the later column's cells.
  'a blank line under a repeated header': {
    file: reply('blank.csv', ['x', 'x'], [{ x: 1 }, { x: 3 }], [[1, 'x', 'x'], [2, 'x', null, [2, 4]]], [repeatNote(1, 2, 'x')]),
    detected: 0,
    columns: [
      ['x', [1, 3]],
      ['x（第 2 列）', [2, 4]],
    ],
    notes: ['提示: 第 1 列和第 2 列的表头都是 "x"（表头重复），各列都已读取，后面的列按列号区分显示，如 "x（第 2 列）"；如需其他名称，请改成不同的表头后重新导入'],
  },
  'distinct headers': {
    file: reply('plain.csv', ['id', 'v'], [{ id: 1, v: 2.5 }, { id: 2, v: null }], null),
    detected: 0,
    columns: [
      ['id', [1, 2]],
      ['v', [2.5, null]],
    ],
    notes: [],
  },
}

describe('every column of an imported file on the t-test page', () => {
  it.each(Object.entries(CASES))('%s', async (_case, c) => {
    const file = await throughReader(c.file)
    const detected = detectRowConfiguration(file)
    expect(detected.headerRow).toBe(c.detected)
    const table = effectiveTable(file, c.config ?? detected)
    expect(table.columns).toEqual(c.columns.map(([name]) => name))
    const values = table.columns.map((name) => table.rowPositions.map((_p, k) => table.column(name)!(k) ?? null))
    expect(values).toEqual(c.columns.map(([, v]) => v))
    expect(tableNotes(file.validation, table)).toEqual(c.notes)
  })

  it('names the columns of a later header row apart by their file column', async () => {
    // A sheet from column B: B1..E1 the header texts, row 2 "n", blank, "n", "m".
    const file = await throughReader(
      reply(
        'later.xlsx',
        ['a', 'b', 'c', 'd'],
        [{ a: 'n', b: ' ', c: 'n', d: 'm' }, { a: 1, b: 2, c: 3, d: 4 }],
        [[2, 'a', 'a'], [3, 'b', 'b'], [4, 'c', 'c'], [5, 'd', 'd']],
      ),
    )
    const table = effectiveTable(file, { headerRow: 1, ignoredRows: [] })
    expect(table.columns).toEqual(['n', '列 3', 'n（第 4 列）', 'm'])
    expect(table.column('n（第 4 列）')!(1)).toBe(3)
    expect(tableNotes(file.validation, table)).toEqual([
      '提示: 第 2 列和第 4 列的表头都是 "n"（表头重复），各列都已读取，后面的列按列号区分显示，如 "n（第 4 列）"；如需其他名称，请改成不同的表头后重新导入',
      '提示: 第 3 列的表头为空，该列显示为 "列 3"；如需其他名称，请填写表头后重新导入',
    ])
  })
})

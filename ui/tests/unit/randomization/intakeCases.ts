// Import results of the subject lists users bring, in the shape the import answers with (rows keyed
// by header text, holding the first column of a repeated header; `columns` for every column the
// rows cannot give), each with the columns and values the randomisation page must show.
import type { FileImportResult, ImportColumn, ImportRow } from '../../../src/api/contract'
import { importResult } from '../support/importResult'

const IVPT_CHECK = ['表头数量不足: 期望至少 5 列,实际 4 列', "第 1 列表头错误: 期望 'donor',实际 'cell_id'"]

const keyed = (column: number, header: string): ImportColumn => ({ column, header, key: header, cells: null })

function file(name: string, headers: string[], data: ImportRow[], columns: ImportColumn[] | undefined, headerErrors: string[]): FileImportResult {
  const result = importResult(name, data, headers, { header_valid: false, header_errors: [...headerErrors, ...IVPT_CHECK] })
  return columns ? { ...result, columns } : result
}

export interface IntakeCase {
  what: string
  file: () => FileImportResult
  /** The column names the page shows, in file order. */
  names: string[]
  /** Each data row's values in that order. */
  rows: unknown[][]
  /** The page's notes (the import's notes on repeated or empty headers replaced). */
  notes: string[]
}

/** cell_id,donor,weight,weight: the two weight columns differ in every row; the first has an empty cell. */
export const repeatedWeight = (): FileImportResult =>
  file(
    'weights.csv',
    ['cell_id', 'donor', 'weight', 'weight'],
    [
      { cell_id: 'C1', donor: 'D1', weight: 30.5 },
      { cell_id: 'C2', donor: 'D1', weight: 31 },
      { cell_id: 'C3', donor: 'D2', weight: null },
      { cell_id: 'C4', donor: 'D2', weight: 33.25 },
    ],
    [keyed(1, 'cell_id'), keyed(2, 'donor'), keyed(3, 'weight'), { column: 4, header: 'weight', key: null, cells: [61, 62.5, 63, 64] }],
    ['提示: 第 3 列和第 4 列的表头都是 "weight"（表头重复），只读取了第 3 列；如需读取其他列，请改成不同的表头后重新导入'],
  )

export const REPEATED_WEIGHT_NOTE =
  '提示: 第 3 列和第 4 列的表头都是 "weight"（表头重复），各列都已读取，后面的列按列号区分显示，如 "weight（第 4 列）"；如需其他名称，请改成不同的表头后重新导入'

export const INTAKE_CASES: IntakeCase[] = [
  {
    what: 'a plain list',
    file: () => file('plain.csv', ['cell_id', 'donor'], [{ cell_id: 'C1', donor: 'D1' }, { cell_id: 'C2', donor: null }], undefined, []),
    names: ['cell_id', 'donor'],
    rows: [['C1', 'D1'], ['C2', null]],
    notes: [],
  },
  {
    what: 'a repeated header (cell_id,donor,weight,weight)',
    file: repeatedWeight,
    names: ['cell_id', 'donor', 'weight', 'weight（第 4 列）'],
    rows: [
      ['C1', 'D1', 30.5, 61],
      ['C2', 'D1', 31, 62.5],
      ['C3', 'D2', null, 63],
      ['C4', 'D2', 33.25, 64],
    ],
    notes: [REPEATED_WEIGHT_NOTE],
  },
  {
    what: 'an empty CSV header field (cell_id,,weight)',
    file: () =>
      file(
        'empty.csv',
        ['cell_id', 'weight'],
        [{ cell_id: 'C1', weight: 30 }, { cell_id: 'C2', weight: 31 }],
        [keyed(1, 'cell_id'), { column: 2, header: null, key: null, cells: ['left', null] }, keyed(3, 'weight')],
        ['提示: 第 2 列的表头为空，未读取该列；如需读取，请填写表头后重新导入'],
      ),
    names: ['cell_id', '列 2', 'weight'],
    rows: [['C1', 'left', 30], ['C2', null, 31]],
    notes: ['提示: 第 2 列的表头为空，该列显示为 "列 2"；如需其他名称，请填写表头后重新导入'],
  },
  {
    // The field under the empty header would be "列 2", which is the third column's header: it is
    // named "列 2（空表头）", as the same sheet's empty header cell is, and the third column keeps its
    // name and its values.
    what: 'an empty CSV header field beside a header that reads like its made-up name (cell_id,,列 2)',
    file: () =>
      file(
        'clash.csv',
        ['cell_id', '列 2'],
        [{ cell_id: 'C1', '列 2': 'real 1' }, { cell_id: 'C2', '列 2': 'real 2' }],
        [keyed(1, 'cell_id'), { column: 2, header: null, key: null, cells: ['blank 1', 'blank 2'] }, keyed(3, '列 2')],
        ['提示: 第 2 列的表头为空，未读取该列；如需读取，请填写表头后重新导入'],
      ),
    names: ['cell_id', '列 2（空表头）', '列 2'],
    rows: [['C1', 'blank 1', 'real 1'], ['C2', 'blank 2', 'real 2']],
    notes: ['提示: 第 2 列的表头为空，该列显示为 "列 2（空表头）"；如需其他名称，请填写表头后重新导入'],
  },
  {
    // Sheet A1 cell_id, B1 empty, C1 "列 2": the import names B "列 2（空表头）" so that it never takes C's key.
    what: 'a sheet with an empty header cell whose made-up name is a real header',
    file: () =>
      file(
        'sheet.xlsx',
        ['cell_id', '列 2（空表头）', '列 2'],
        [{ cell_id: 'C1', '列 2（空表头）': 'x', '列 2': 1 }, { cell_id: 'C2', '列 2（空表头）': null, '列 2': 2 }],
        [keyed(1, 'cell_id'), { column: 2, header: null, key: '列 2（空表头）', cells: null }, keyed(3, '列 2')],
        [],
      ),
    names: ['cell_id', '列 2（空表头）', '列 2'],
    rows: [['C1', 'x', 1], ['C2', null, 2]],
    notes: ['提示: 第 2 列的表头为空，该列显示为 "列 2（空表头）"；如需其他名称，请填写表头后重新导入'],
  },
  {
    // A1 holds a title, the real header row follows: it is the first data row, every column shown.
    what: 'a sheet with a title row',
    file: () =>
      file(
        'titled.xlsx',
        ['Study 7 list', '列 2', '列 3'],
        [
          { 'Study 7 list': 'cell_id', '列 2': 'donor', '列 3': 'weight' },
          { 'Study 7 list': 'C1', '列 2': 'D1', '列 3': 30 },
        ],
        [keyed(1, 'Study 7 list'), { column: 2, header: null, key: '列 2', cells: null }, { column: 3, header: null, key: '列 3', cells: null }],
        [],
      ),
    names: ['Study 7 list', '列 2', '列 3'],
    rows: [['cell_id', 'donor', 'weight'], ['C1', 'D1', 30]],
    notes: ['提示: 第 2 列和第 3 列的表头为空，这些列按列号显示，如 "列 2"；如需其他名称，请填写表头后重新导入'],
  },
  {
    // A sheet id,id with an empty row between the two data rows: the empty row is skipped, not
    // a subject, and the cells of the second column follow the kept rows.
    what: 'a repeated header and a blank line',
    file: () => {
      const result = file(
        'blank.xlsx',
        ['id', 'id'],
        [{ id: 'S1' }, { id: 'S2' }],
        [keyed(1, 'id'), { column: 2, header: 'id', key: null, cells: ['S9', 'S8'] }],
        ['提示: 第 1 列和第 2 列的表头都是 "id"（表头重复），只读取了第 1 列；如需读取其他列，请改成不同的表头后重新导入'],
      )
      const status = (row_index: number, s: 'header' | 'valid' | 'skipped') => ({ row_index, status: s, errors: [] })
      result.validation = {
        ...result.validation,
        row_validations: [status(1, 'header'), status(2, 'valid'), status(3, 'skipped'), status(4, 'valid')],
        total_rows: 4,
        skipped_rows: 1,
      }
      return result
    },
    names: ['id', 'id（第 2 列）'],
    rows: [['S1', 'S9'], ['S2', 'S8']],
    notes: ['提示: 第 1 列和第 2 列的表头都是 "id"（表头重复），各列都已读取，后面的列按列号区分显示，如 "id（第 2 列）"；如需其他名称，请改成不同的表头后重新导入'],
  },
]

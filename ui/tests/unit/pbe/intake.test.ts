// Reading PBE files on both roads (every sheet through read_workbook_sheets, or the first sheet
// through read_excel_files) with the files users bring: every column is kept in file order with
// its own values under a name that tells repeated headers apart, columns are counted as the sheet
// counts them, and the notes on the header row are bounded.
import { describe, expect, it, vi } from 'vitest'
import type { FileImportResult, WorkbookSheet } from '../../../src/api/command-bridge'
import type { ImportColumn } from '../../../src/api/importTypes'
import { toPbeInput } from '../../../src/pages/PBE/input'
import { readPbeFiles } from '../../../src/pages/PBE/readFiles'
import { FALLBACK_NOTE, type PbeImportedFile } from '../../../src/pages/PBE/workbook'
import { importResult } from '../support/importResult'

type Cell = string | number | null

/** A table as read_workbook_sheets gives it: header row and data rows, from `firstColumn`. */
const sheet = (rows: Cell[][], extra: Partial<WorkbookSheet> = {}): WorkbookSheet[] => [{ name: 'Sheet1', rows: rows as WorkbookSheet['rows'], ...extra }]

/**
 * The same table as read_excel_files answers it in its new shape: rows keyed by header text (of
 * two equal texts the first column's value), a header cell without a header named "列 {c}", and
 * the column list whenever the keyed rows cannot give every column. `skipped`: row numbers
 * (counted from the header row as 1) of empty lines in the table.
 */
function imported(rows: Cell[][], firstColumn = 1, notes: string[] = [], skipped: number[] = []): FileImportResult {
  const [head, ...body] = rows
  const header = head.map((h) => (typeof h === 'string' && h.trim() !== '' ? h : h === null || typeof h === 'string' ? null : String(h)))
  const keys: Array<string | null> = []
  const seen = new Set<string>()
  header.forEach((h, c) => {
    const key = h ?? `列 ${firstColumn + c}`
    keys.push(seen.has(key) ? null : key)
    seen.add(key)
  })
  const data = body.map((r) => Object.fromEntries(keys.flatMap((k, c) => (k === null ? [] : [[k, r[c] ?? null]]))))
  const columns: ImportColumn[] = header.map((h, c) => ({
    column: firstColumn + c,
    header: h,
    key: keys[c],
    cells: keys[c] === null ? body.map((r) => r[c] ?? null) : null,
  }))
  const plain = firstColumn === 1 && header.every((h, c) => h !== null && keys[c] !== null)
  const validations = [{ row_index: 1, status: 'header' as const, errors: [] }]
  for (let n = 2, k = 0; k < body.length; n++) {
    if (skipped.includes(n)) validations.push({ row_index: n, status: 'skipped' as never, errors: [] })
    else validations.push({ row_index: n, status: 'valid' as never, errors: [] }), k++
  }
  const result = importResult('f.xlsx', data, keys.map((k, c) => k ?? header[c] ?? `列 ${firstColumn + c}`), {
    header_errors: notes,
    row_validations: validations as never,
    total_rows: validations.length,
  })
  return plain ? result : { ...result, columns }
}

/** Reads the file through the page's reader: all sheets, or (when given an import result) the fallback. */
async function read(file: WorkbookSheet[] | FileImportResult): Promise<PbeImportedFile> {
  vi.spyOn(console, 'warn').mockImplementation(() => {})
  const fallback = !Array.isArray(file)
  const out = await readPbeFiles(['/d/f.xlsx'], {
    readSheets: async () => (fallback ? Promise.reject(new Error('unsupported')) : file),
    readFirstSheet: async () => (fallback ? [file] : []),
  })
  expect(out.failures).toEqual([])
  const [record] = out.files
  if (fallback) expect(record.validation.headerErrors.slice(0, 2)).toEqual([FALLBACK_NOTE, '未能读取全部工作表的原因: unsupported'])
  return record
}

/** The header messages other than the fallback's own two. */
const notesOf = (file: PbeImportedFile) =>
  file.validation.headerErrors.filter((m) => m !== FALLBACK_NOTE && !m.startsWith('未能读取全部工作表的原因'))

const FIVE = ['Batches', 'Container', 'Stage', 'Product', 'Measurement']
const REPEATED: Cell[][] = [
  [...FIVE, 'Measurement'],
  ['B1', 1, 'B', 'REF', 1.11, 9.91],
  ['B1', 1, 'B', 'TEST', 2.22, 8.88],
]
const REPEATED_NOTE =
  '提示: 第 5 列和第 6 列的表头都是 "Measurement"（表头重复），各列都已读取，后面的列按列号区分显示，如 "Measurement（第 6 列）"；如需其他名称，请改成不同的表头后重新导入'
const WITH_EMPTY: Cell[][] = [
  ['Batches', 'Container', null, 'Stage', 'Product', 'Measurement'],
  ['B1', 1, 'memo', 'B', 'REF', 2.5],
  ['B1', 1, null, 'B', 'TEST', 2.6],
]
const BLANKS: Cell[][] = [
  ['Batches', ' ', 'Container', '\u00a0', 'Stage', '\u3000', 'Product', '\t', 'Measurement'],
  ['B1', 'a', 1, 'b', 'B', 'c', 'REF', 'd', 2.5],
  ['B1', 'a', 1, 'b', 'B', 'c', 'TEST', 'd', 2.6],
]
const FROM_C: Cell[][] = [
  ['Batch', 'Container', 'donor', 'Product', 'Value', 'X'],
  ['B1', 1, 'B', 'REF', 2.5, 'x'],
  ['B1', 1, 'B', 'TEST', 2.6, 'y'],
]
const TITLED: Cell[][] = [['PBE 稳定性研究 2024'], [null], [...FIVE], ['B1', 1, 'B', 'REF', 2.5]]
const BLANK_LINE: Cell[][] = [[...FIVE], ['B1', 1, 'B', 'REF', 2.5], ['B1', 1, 'B', 'TEST', 2.6]]
// Five fields, then 8,192 pairs of columns under one header each: 16,384 extra columns.
const PAIRS = 8192
const MANY: Cell[][] = [
  [...FIVE, ...Array.from({ length: PAIRS * 2 }, (_, i) => `m${i >> 1}`)],
  ['B1', 1, 'B', 'REF', 2.5, ...Array.from({ length: PAIRS * 2 }, (_, i) => i)],
]
const MANY_NOTES = [
  "提示: 检测到 16384 个额外列将被忽略: 第 6 列 'm0', 第 7 列 'm0', 第 8 列 'm1', 第 9 列 'm1', 第 10 列 'm2' 等 16384 列",
  ...Array.from(
    { length: 20 },
    (_, g) =>
      `提示: 第 ${6 + 2 * g} 列和第 ${7 + 2 * g} 列的表头都是 "m${g}"（表头重复），各列都已读取，后面的列按列号区分显示，如 "m${g}（第 ${7 + 2 * g} 列）"；如需其他名称，请改成不同的表头后重新导入`,
  ),
  '提示: 另有 8172 组表头重复，各列都已读取，后面的列按列号区分显示；如需其他名称，请改成不同的表头后重新导入',
]

interface Expected {
  headers: string[]
  first: Record<string, unknown>
  notes: string[]
  valid?: boolean
  rowNumbers?: number[]
}

const cases: Array<[string, WorkbookSheet[] | FileImportResult, Expected]> = []
const both = (name: string, rows: Cell[][], expected: Expected, opts: { firstColumn?: number; importNotes?: string[]; skipped?: number[] } = {}) => {
  // An empty line at file row n stands before the row that was at n.
  const sheetRows = opts.skipped ? rows.flatMap((r, i) => (opts.skipped!.includes(i + 1) ? [[], r] : [r])) : rows
  cases.push([`${name} (all sheets)`, sheet(sheetRows, { firstColumn: opts.firstColumn }), expected])
  cases.push([`${name} (first sheet)`, imported(rows, opts.firstColumn, opts.importNotes, opts.skipped), expected])
}

both(
  'a repeated Measurement: each column its own values, the second told apart',
  REPEATED,
  {
    headers: [...FIVE, 'Measurement（第 6 列）'],
    first: { Batches: 'B1', Container: 1, Stage: 'B', Product: 'REF', Measurement: 1.11, 'Measurement（第 6 列）': 9.91 },
    notes: ["提示: 检测到 1 个额外列将被忽略: 第 6 列 'Measurement'", REPEATED_NOTE],
  },
  {
    importNotes: [
      '提示: 第 5 列和第 6 列的表头都是 "Measurement"（表头重复），只读取了第 5 列；如需读取其他列，请改成不同的表头后重新导入',
      "提示: 检测到 1 个额外列将被忽略: 第 6 列 'Measurement'",
      "第 1 列表头错误: 期望 'donor',实际 'Batches'",
    ],
  },
)
both('an empty header: the column shown by its number, the fields by the headers', WITH_EMPTY, {
  headers: ['Batches', 'Container', '列 3', 'Stage', 'Product', 'Measurement'],
  first: { Batches: 'B1', Container: 1, '列 3': 'memo', Stage: 'B', Product: 'REF', Measurement: 2.5 },
  notes: ['提示: 第 3 列的表头为空，该列显示为 "列 3"；如需其他名称，请填写表头后重新导入'],
})
both('headers of blanks only (blank, NBSP, ideographic space, tab) are empty headers', BLANKS, {
  headers: ['Batches', '列 2', 'Container', '列 4', 'Stage', '列 6', 'Product', '列 8', 'Measurement'],
  first: { Batches: 'B1', '列 2': 'a', Container: 1, '列 4': 'b', Stage: 'B', '列 6': 'c', Product: 'REF', '列 8': 'd', Measurement: 2.5 },
  notes: ['提示: 第 2 列、第 4 列、第 6 列和第 8 列的表头为空，这些列按列号显示，如 "列 2"；如需其他名称，请填写表头后重新导入'],
})
both(
  'a table from column C: columns counted from A',
  FROM_C,
  {
    headers: ['Batch', 'Container', 'donor', 'Product', 'Value', 'X'],
    first: { Batch: 'B1', Container: 1, donor: 'B', Product: 'REF', Value: 2.5, X: 'x' },
    notes: ["第 5 列 'donor' 将作为 Stage 处理", "提示: 检测到 1 个额外列将被忽略: 第 8 列 'X'"],
  },
  { firstColumn: 3 },
)
both(
  'a blank line between rows: rows keep their numbers',
  BLANK_LINE,
  { headers: FIVE, first: { Batches: 'B1', Container: 1, Stage: 'B', Product: 'REF', Measurement: 2.5 }, notes: [], rowNumbers: [2, 4] },
  { skipped: [3] },
)
both('8,192 repeated pairs: a bounded number of notes', MANY, {
  headers: [...FIVE, ...Array.from({ length: PAIRS * 2 }, (_, i) => (i % 2 ? `m${i >> 1}（第 ${6 + i} 列）` : `m${i >> 1}`))],
  first: { Batches: 'B1', Container: 1, Stage: 'B', Product: 'REF', Measurement: 2.5, m0: 0, 'm0（第 7 列）': 1 },
  notes: MANY_NOTES,
})
// The title row is the header row: refused with that message alone, no notes on the empty
// header cells beside the title.
const REFUSED: Expected = {
  headers: ['PBE 稳定性研究 2024', '列 2', '列 3', '列 4', '列 5'],
  first: { 'PBE 稳定性研究 2024': 'Batches', '列 2': 'Container' },
  notes: ['表头数量不足: 期望至少 5 列,实际 1 列'],
  valid: false,
}
cases.push(['a title row above the table (all sheets)', sheet(TITLED), REFUSED])
cases.push(['a title row above the table (first sheet)', imported(TITLED.map((r) => [...r, ...Array(5 - r.length).fill(null)])), REFUSED])

describe('reading a PBE file, on both roads', () => {
  it.each(cases)('%s', async (_name, file, expected) => {
    const record = await read(file)
    expect(record.headers).toEqual(expected.headers)
    expect(record.data[0]).toMatchObject(expected.first)
    expect(notesOf(record)).toEqual(expected.notes)
    expect(record.validation.headerValid).toBe(expected.valid ?? true)
    if (expected.rowNumbers) expect(record.rowNumbers).toEqual(expected.rowNumbers)
    expect(record.validation.headerErrors.join('').length).toBeLessThan(4000)
  })

  it.each([
    ['all sheets', sheet(REPEATED)],
    ['first sheet', imported(REPEATED)],
  ])('calculates with the first of two Measurement columns (%s)', async (_name, file) => {
    const input = toPbeInput(await read(file))
    expect([input.referenceData[0].measurement, input.testData[0].measurement]).toEqual([1.11, 2.22])
  })

  it('quotes a header in a note on one line, cut without splitting a character', async () => {
    const long = `${'x'.repeat(59)}👩‍👩‍👧y`
    const record = await read(sheet([[...FIVE, '备注\n说明', '备注\n说明', long], ['B1', 1, 'B', 'REF', 2.5, 'a', 'b', 'c']]))
    expect(notesOf(record)).toEqual([
      `提示: 检测到 3 个额外列将被忽略: 第 6 列 '备注↵说明', 第 7 列 '备注↵说明', 第 8 列 '${'x'.repeat(59)}👩‍👩‍👧…'`,
      '提示: 第 6 列和第 7 列的表头都是 "备注↵说明"（表头重复），各列都已读取，后面的列按列号区分显示，如 "备注↵说明（第 7 列）"；如需其他名称，请改成不同的表头后重新导入',
    ])
  })
})

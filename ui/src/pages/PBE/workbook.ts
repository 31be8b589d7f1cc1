// One PBE file as the page keeps it: every data sheet of a workbook (or the one sheet of a CSV
// file) merged into one list of row objects, with the header hints and the row checks.
//
// The five fields are taken by position among the columns that have a header (columns.ts); every
// column is kept and shown with its own values. Each row object holds a row's cells under the
// names of the file's columns, which are the first data sheet's. A later sheet is read by its own
// header row: each of its columns goes to the file's column of the same header text, so a sheet
// whose columns stand in another order reads as if they stood in the first sheet's order. A later
// sheet whose header row lacks one of the texts the five fields are looked up by is not read at
// all, and the file says so.
import { columnPlace } from '../../components/analysis/fileColumns'
import { NOTED_COLUMNS, columnNameNotes, quotedHeader } from '../../components/analysis/importNotes'
import {
  EXPECTED_HEADERS,
  fieldKeys,
  headedColumns,
  namedColumns,
  sheetColumns,
  validatePbeHeaders,
  type PbeColumn,
} from './columns'
import { cellHasValue, cellNumber, cellText, memoized, normalizeProduct, putRowCell, rowCell, type PbeCell } from './codes'
import { SLICE_ROWS, runInSlices, runToEnd, type Steps } from './slices'

/** One sheet as the reader gives it: rows of cells in sheet order, empty rows as empty arrays. */
export interface PbeSheet {
  name: string
  /** The sheet's number of the first row in `rows` (1 when absent): the table may begin lower down. */
  firstRow?: number
  /** The sheet's number of the column of each row's first cell (1 = column A when absent). */
  firstColumn?: number
  rows: ReadonlyArray<ReadonlyArray<PbeCell>>
}

export type PbeWorkbook = readonly PbeSheet[]

/** A cell value kept in a row object; empty cells are absent from the object. */
export type PbeValue = string | number | boolean
export type PbeRow = Record<string, PbeValue>

export interface PbeRowError {
  /** The row's number on its sheet (a first-sheet read: the import's row number). */
  row: number
  /** The name of the column. */
  column: string
  /** What is wrong; on a sheet read with the sheet's name in brackets in front. */
  message: string
  value: string
  /** The sheet the row stands on, when known. */
  sheet?: string
  /** Set when the file merges several sheets: the row is named with its sheet. */
  merged?: true
}

export interface PbeValidation {
  headerValid: boolean
  headerErrors: string[]
  expectedHeaders: string[]
  actualHeaders: string[]
  rowErrors: PbeRowError[]
  totalRows: number
  validRows: number
  invalidRows: number
}

/** Where the rows of one sheet begin in a merged file's `data`. */
export interface PbeSheetStart {
  name: string
  /** The index in `data` of the sheet's first kept row. */
  first: number
}

/** A later data sheet that was not read: its header row lacks some of the first sheet's header
 *  texts that the five fields are looked up by. */
export interface PbeUnreadSheet {
  name: string
  /** Those header texts that its header row lacks, in the first sheet's order. */
  missing: string[]
  /** Its rows below the header row that hold a value. */
  rows: number
}

/** The page's record of one read file. `path` is set when the file was read with all its sheets. */
export interface PbeImportedFile {
  name: string
  data: PbeRow[]
  /** The names of the file's columns, in file order (the keys of the rows). */
  headers: string[]
  validation: PbeValidation
  path?: string
  /** Every column of the file, in file order; `headers` are their names. */
  columns?: PbeColumn[]
  /** The row on its sheet of each row of `data` (the row numbers of the row checks). */
  rowNumbers?: number[]
  /** When the file merges several sheets: where each sheet's rows begin, in order. */
  sheets?: PbeSheetStart[]
  /** Later data sheets that were not read, in sheet order; absent when every data sheet was read. */
  unreadSheets?: PbeUnreadSheet[]
}

/** Sheet names (compared whole, trimmed and lower-cased) that hold instructions, not data. */
export const INSTRUCTION_SHEET_WORDS: readonly string[] = ['使用说明', '说明', 'help', 'instructions', 'readme', 'info']

export const FALLBACK_NOTE = '提示: 使用降级模式读取,仅读取了第一个工作表'

/** A failure of parsePbeWorkbook; its message is shown to the user. */
export class PbeWorkbookError extends Error {
  override name = 'PbeWorkbookError'
}

export function isInstructionSheet(name: string): boolean {
  const key = name.trim().toLowerCase()
  return INSTRUCTION_SHEET_WORDS.some((word) => word.toLowerCase() === key)
}

/** The file's columns; a record without the list has one column per header, in order. */
export function columnsOf(file: Pick<PbeImportedFile, 'columns' | 'headers'>): PbeColumn[] {
  return file.columns ?? file.headers.map((h, i) => ({ column: i + 1, header: h, name: h }))
}

/** The sheet of row `index` of a merged file, or undefined. */
export function sheetOfRow(file: Pick<PbeImportedFile, 'sheets'>, index: number): string | undefined {
  const sheets = file.sheets
  if (!sheets || sheets.length === 0) return undefined
  let lo = 0
  let hi = sheets.length - 1
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1
    if (sheets[mid].first <= index) lo = mid
    else hi = mid - 1
  }
  return sheets[lo].name
}

// ------------------------------------------------------------------ rows

/** What is wrong with a product cell, with the value to show: a row with such a finding is left
 *  out of the calculation. */
export function productProblems(product: PbeCell, code: (text: string) => string = normalizeProduct): Array<{ message: string; value: string }> {
  const out: Array<{ message: string; value: string }> = []
  if (cellText(product).trim() === '') out.push({ message: '产品类型不能为空', value: '' })
  if (product !== undefined) {
    const c = code(cellText(product))
    if (c !== 'REF' && c !== 'TEST') out.push({ message: '产品类型必须是 REF 或 TEST', value: cellText(product) })
  }
  return out
}

/** What is wrong with a measurement cell: a row with such a finding is left out of the calculation. */
export function measurementProblem(measurement: PbeCell): string | null {
  const v = cellNumber(measurement)
  return Number.isNaN(v) || v <= 0 ? '测量值必须为正数' : null
}

/**
 * Why a row is left out of the calculation: its first finding (the product before the
 * measurement), as the row check words it, with the column and the value; null for a row the
 * calculation uses.
 */
export function leftOutFinding(
  row: PbeRow,
  productKey: string,
  measurementKey: string,
  code: (text: string) => string = normalizeProduct,
): { column: string; message: string; value: string } | null {
  const [product] = productProblems(rowCell(row, productKey), code)
  if (product) return { column: productKey, ...product }
  const measurement = rowCell(row, measurementKey)
  const problem = measurementProblem(measurement)
  return problem === null ? null : { column: measurementKey, message: problem, value: cellText(measurement) }
}

/** The sheet of row `index` for naming the row, when the file merges several sheets. */
export function mergedPlace(file: Pick<PbeImportedFile, 'sheets'>, index: number): Pick<PbeRowError, 'sheet' | 'merged'> {
  const sheet = sheetOfRow(file, index)
  return sheet === undefined ? {} : { sheet, merged: true }
}

/** A row of cells as a row object under the column names; null for a row without a value. */
function rowObject(cells: ReadonlyArray<PbeCell>, names: readonly string[]): PbeRow | null {
  let row: PbeRow | null = null
  const n = Math.min(cells.length, names.length)
  for (let c = 0; c < n; c++) {
    const v = cells[c]
    if (!cellHasValue(v)) continue
    putRowCell((row ??= {}), names[c], v as PbeValue)
  }
  return row
}

export interface PbeRowCheck {
  rows: PbeRow[]
  /** The row number of each kept row. */
  rowNumbers: number[]
  rowErrors: PbeRowError[]
  validRows: number
  invalidRows: number
}

/** Rows of cells to check: `count` rows, the k-th with its cells and its number in the file. */
export interface RowSource {
  count: number
  cells(k: number): ReadonlyArray<PbeCell>
  number(k: number): number
  /** The sheet, named in brackets in front of each message. */
  sheet?: string
  merged?: boolean
}

/**
 * The data rows and their checks, the five fields read as fieldKeys says. Rows without a value
 * under any header are left out; rows that fail a check stay in.
 */
function* rowCheckSteps(source: RowSource, columns: readonly PbeColumn[]): Steps<PbeRowCheck> {
  const out: PbeRowCheck = { rows: [], rowNumbers: [], rowErrors: [], validRows: 0, invalidRows: 0 }
  const names = columns.map((c) => c.name)
  const headed = headedColumns(columns).map((c) => c.name)
  const [batchKey, containerKey, stageKey, productKey, measurementKey] = fieldKeys(columns)
  const tag = source.sheet !== undefined ? `[${source.sheet}] ` : ''
  const productCode = memoized(normalizeProduct)
  for (let k = 0; k < source.count; k++) {
    if (k > 0 && k % SLICE_ROWS === 0) yield
    const row = rowObject(source.cells(k), names)
    if (row === null || !headed.some((name) => Object.hasOwn(row, name))) continue
    const rowNumber = source.number(k)
    const before = out.rowErrors.length
    const fail = (column: string, message: string, value: string) => {
      const e: PbeRowError = { row: rowNumber, column, message: `${tag}${message}`, value }
      if (source.sheet !== undefined) e.sheet = source.sheet
      if (source.merged) e.merged = true
      out.rowErrors.push(e)
    }

    if (cellText(rowCell(row, batchKey)).trim() === '') fail(batchKey, '批次不能为空', '')
    const container = cellNumber(rowCell(row, containerKey))
    if (Number.isNaN(container) || container <= 0 || !Number.isInteger(container)) {
      fail(containerKey, '容器编号必须是正整数', cellText(rowCell(row, containerKey)))
    }
    if (cellText(rowCell(row, stageKey)).trim() === '') fail(stageKey, '阶段不能为空', '')
    const product = rowCell(row, productKey)
    for (const p of productProblems(product, productCode)) fail(productKey, p.message, p.value)
    const measurementIssue = measurementProblem(rowCell(row, measurementKey))
    if (measurementIssue) fail(measurementKey, measurementIssue, cellText(rowCell(row, measurementKey)))

    out.rows.push(row)
    out.rowNumbers.push(rowNumber)
    if (out.rowErrors.length > before) out.invalidRows++
    else out.validRows++
  }
  return out
}

/**
 * The rows below a sheet's header row, numbered as the sheet numbers them. `from` gives, for each
 * of the file's columns, the sheet's column (index in a row) that holds its cell, or -1; absent,
 * the sheet's columns are the file's, in order.
 */
function sheetRows(sheet: PbeSheet, merged = false, from?: readonly number[]): RowSource {
  const first = Number.isInteger(sheet.firstRow) && (sheet.firstRow as number) > 1 ? (sheet.firstRow as number) : 1
  return {
    count: Math.max(0, sheet.rows.length - 1),
    cells: from ? (k) => from.map((c) => (c < 0 ? undefined : sheet.rows[k + 1][c])) : (k) => sheet.rows[k + 1],
    number: (k) => first + k + 1,
    sheet: sheet.name,
    merged,
  }
}

/**
 * The data rows of one sheet and their checks, read by position into the file's `columns`. Rows
 * are numbered as the sheet numbers them.
 */
export function validatePbeRows(sheet: PbeSheet, columns: readonly PbeColumn[]): PbeRowCheck {
  return runToEnd(rowCheckSteps(sheetRows(sheet), columns))
}

// ------------------------------------------------------------------ the whole file

/** One table of a file: its rows and the notes on its own header row. */
export interface PbeTablePart {
  rows: RowSource
  notes: string[]
  /** Rows of the table counted with its header row and its empty rows. */
  totalRows: number
}

/**
 * The file record from its columns (those of its first table) and its tables: the header check,
 * the notes, the row checks. The notes on repeated and empty headers are left out when the header
 * row is refused: they would only describe the title row read as one. Throws a PbeWorkbookError
 * when no row holds a value.
 */
export function* fileSteps(
  fileName: string,
  columns: readonly PbeColumn[],
  parts: readonly PbeTablePart[],
  lead: readonly string[] = [],
): Steps<PbeImportedFile> {
  const names = columns.map((c) => c.name)
  const headerCheck = validatePbeHeaders(columns)
  const validation: PbeValidation = {
    headerValid: headerCheck.valid,
    headerErrors: [...lead, ...headerCheck.messages],
    expectedHeaders: [...EXPECTED_HEADERS],
    actualHeaders: names,
    rowErrors: [],
    totalRows: 0,
    validRows: 0,
    invalidRows: 0,
  }
  const data: PbeRow[] = []
  const rowNumbers: number[] = []
  const starts: PbeSheetStart[] = []
  for (const part of parts) {
    validation.totalRows += part.totalRows
    if (headerCheck.valid) validation.headerErrors.push(...part.notes)
    const check = yield* rowCheckSteps(part.rows, columns)
    starts.push({ name: part.rows.sheet ?? '', first: data.length })
    for (const row of check.rows) data.push(row)
    for (const n of check.rowNumbers) rowNumbers.push(n)
    for (const e of check.rowErrors) validation.rowErrors.push(e)
    validation.validRows += check.validRows
    validation.invalidRows += check.invalidRows
  }
  if (data.length === 0) throw new PbeWorkbookError(`文件 ${fileName} 没有有效数据行`)
  const file: PbeImportedFile = { name: fileName, data, headers: names, validation, columns: [...columns], rowNumbers }
  if (parts.length > 1) file.sheets = starts
  return file
}

/**
 * Merges every data sheet of a workbook into one file record (without `path`). Sheets named as
 * instructions are left out and named in the header messages; the first data sheet gives the
 * columns, and every later sheet is read by its own header row. Throws a PbeWorkbookError when the
 * workbook holds nothing to calculate with.
 */
export function parsePbeWorkbook(workbook: PbeWorkbook, fileName: string): PbeImportedFile {
  return runToEnd(parseSteps(workbook, fileName))
}

/** parsePbeWorkbook with the page's thread given back every few thousand rows. */
export function parsePbeWorkbookInSlices(workbook: PbeWorkbook, fileName: string): Promise<PbeImportedFile> {
  return runInSlices(parseSteps(workbook, fileName))
}

const firstColumnOf = (sheet: PbeSheet) => (Number.isInteger(sheet.firstColumn) && (sheet.firstColumn as number) > 1 ? (sheet.firstColumn as number) : 1)

/** The header texts the five fields are looked up by in every sheet: the first five the first
 *  sheet gives, each once. */
export function fieldHeaders(columns: readonly PbeColumn[]): string[] {
  return [...new Set(headedColumns(columns).slice(0, EXPECTED_HEADERS.length).map((c) => c.header!))]
}

/**
 * Where each column of a later sheet goes among the file's columns (an index, or -1 for none): a
 * column under a header text to the file's column under the same text, the k-th under a text to
 * the k-th; a column without a header to the file's column at the same place when that one has no
 * header either.
 */
export function placeColumns(fileColumns: readonly PbeColumn[], own: readonly PbeColumn[]): number[] {
  const byHeader = new Map<string, number[]>()
  fileColumns.forEach((c, j) => {
    if (c.header === null) return
    const list = byHeader.get(c.header)
    if (list) list.push(j)
    else byHeader.set(c.header, [j])
  })
  const seen = new Map<string, number>()
  return own.map((c, i) => {
    if (c.header === null) return i < fileColumns.length && fileColumns[i].header === null ? i : -1
    const k = seen.get(c.header) ?? 0
    seen.set(c.header, k + 1)
    return byHeader.get(c.header)?.[k] ?? -1
  })
}

/** Rows below a sheet's header row that hold a value. */
function* rowsWithValue(sheet: PbeSheet): Steps<number> {
  let n = 0
  for (let r = 1; r < sheet.rows.length; r++) {
    if (r % SLICE_ROWS === 0) yield
    if (sheet.rows[r].some((v) => cellHasValue(v))) n++
  }
  return n
}

/** Of the given columns (indexes in a row), those that hold a value in a row below the header. */
function* columnsWithValue(sheet: PbeSheet, columns: readonly number[]): Steps<Set<number>> {
  const found = new Set<number>()
  for (let r = 1; r < sheet.rows.length && found.size < columns.length; r++) {
    if (r % SLICE_ROWS === 0) yield
    const cells = sheet.rows[r]
    for (const c of columns) if (c < cells.length && cellHasValue(cells[c])) found.add(c)
  }
  return found
}

/** Header texts as a message lists them: "Batches"、"Container". */
export const quotedHeaders = (texts: readonly string[]) => texts.map(quotedHeader).join('、')

/** The header message on a later sheet that was not read. */
export function unreadSheetNote(sheet: PbeUnreadSheet, firstSheet: string): string {
  const rows = sheet.rows > 0 ? `该工作表的 ${sheet.rows} 行未读取，不参与计算` : '该工作表未读取（它没有数据行）'
  return (
    `工作表 "${sheet.name}" 的表头行缺少第一个数据工作表 "${firstSheet}" 的表头 ${quotedHeaders(sheet.missing)}，${rows}。` +
    '如果它是数据工作表，请给它与第一个数据工作表相同的表头行后重新导入；如果它是备注或说明，请把它移出工作簿，或将工作表命名为 "说明"。'
  )
}

/** The note on columns of a later sheet that have no column of the file to go to. */
function unplacedNote(columns: readonly PbeColumn[], firstSheet: string): string {
  const named = columns
    .slice(0, NOTED_COLUMNS)
    .map((c) => (c.header !== null ? `${columnPlace(c.column)} ${quotedHeader(c.header)}` : `${columnPlace(c.column)}（表头为空）`))
    .join('、')
  const more = columns.length > NOTED_COLUMNS ? `等 ${columns.length} 列` : ''
  return (
    `提示: ${named}${more} 在第一个数据工作表 "${firstSheet}" 中没有表头相同的列，未读取${columns.length === 1 ? '该列' : '这些列'}；` +
    '如需读取，请让各数据工作表使用相同的表头后重新导入'
  )
}

/** How a data sheet after the first is read. */
type LaterSheet =
  | { read: false; unread: PbeUnreadSheet }
  | { read: true; sheet: PbeSheet; own: PbeColumn[] }

function* parseSteps(workbook: PbeWorkbook, fileName: string): Steps<PbeImportedFile> {
  const dataSheets = workbook.filter((s) => !isInstructionSheet(s.name))
  const leftOut = workbook.filter((s) => isInstructionSheet(s.name)).map((s) => s.name)
  if (dataSheets.length === 0) throw new PbeWorkbookError(`文件 ${fileName} 中没有数据工作表`)
  const first = dataSheets[0]
  if (first.rows.length === 0) throw new PbeWorkbookError(`文件 ${fileName} 没有数据`)
  const firstOwn = sheetColumns(first.rows, firstColumnOf(first))
  if (headedColumns(firstOwn).length === 0) throw new PbeWorkbookError(`文件 ${fileName} 没有列标题`)

  // A later sheet is read when its header row has every text the fields are looked up by, or when
  // it holds nothing at all; otherwise its rows would be read under columns they do not stand in.
  const fields = fieldHeaders(firstOwn)
  const later: LaterSheet[] = []
  let unreadTotal = 0
  for (const sheet of dataSheets.slice(1)) {
    const own = sheetColumns(sheet.rows, firstColumnOf(sheet))
    const missing = fields.filter((t) => !own.some((c) => c.header === t))
    if (missing.length === 0) {
      later.push({ read: true, sheet, own })
      continue
    }
    const rows = yield* rowsWithValue(sheet)
    if (rows === 0 && headedColumns(own).length === 0) later.push({ read: true, sheet, own })
    else {
      later.push({ read: false, unread: { name: sheet.name, missing, rows } })
      unreadTotal += sheet.rows.length
    }
  }
  const read = later.filter((s) => s.read)
  const unread = later.flatMap((s) => (s.read ? [] : [s.unread]))

  // The first sheet's columns, and as many more (without a header) as a later sheet has columns
  // without a header past them.
  let width = firstOwn.length
  for (const { own } of read) own.forEach((c, i) => (c.header === null && i >= width ? (width = i + 1) : undefined))
  const fileColumns =
    width === firstOwn.length
      ? firstOwn
      : namedColumns([
          ...firstOwn.map(({ column, header }) => ({ column, header })),
          ...Array.from({ length: width - firstOwn.length }, (_, i) => ({ column: firstColumnOf(first) + firstOwn.length + i, header: null })),
        ])

  const merged = read.length > 0
  const parts: PbeTablePart[] = [
    {
      rows: sheetRows(first, merged),
      notes: columnNameNotes(firstOwn).map((note) => (merged ? `[${first.name}] ${note}` : note)),
      totalRows: first.rows.length,
    },
  ]
  for (const { sheet, own } of read) {
    const to = placeColumns(fileColumns, own)
    const tag = (note: string) => `[${sheet.name}] ${note}`
    if (to.every((j, i) => j === i)) {
      // The first sheet's columns in the first sheet's order: read as they stand.
      parts.push({ rows: sheetRows(sheet, true), notes: columnNameNotes(own).map(tag), totalRows: sheet.rows.length })
      continue
    }
    const from = fileColumns.map(() => -1)
    to.forEach((j, i) => (j >= 0 ? (from[j] = i) : undefined))
    // Columns placed among the file's are shown by the file column's name; a column with no place is
    // named as not read when it has a header or a value.
    const placed = own.flatMap((c, i) => (to[i] >= 0 ? [{ column: c.column, header: c.header, name: fileColumns[to[i]].name }] : []))
    const blank = own.flatMap((c, i) => (to[i] < 0 && c.header === null ? [i] : []))
    const filled = blank.length > 0 ? yield* columnsWithValue(sheet, blank) : new Set<number>()
    const unplaced = own.filter((c, i) => to[i] < 0 && (c.header !== null || filled.has(i)))
    const notes = columnNameNotes(placed).map(tag)
    if (unplaced.length > 0) notes.push(tag(unplacedNote(unplaced, first.name)))
    parts.push({ rows: sheetRows(sheet, true, from), notes, totalRows: sheet.rows.length })
  }
  const file = yield* fileSteps(fileName, fileColumns, parts)
  // The rows of a sheet that is not read are counted with the file's rows, as every data sheet's are.
  file.validation.totalRows += unreadTotal
  const messages = file.validation.headerErrors
  if (merged) {
    const names = [first, ...read.map((s) => s.sheet)].map((s) => s.name).join(', ')
    messages.unshift(`已合并 ${read.length + 1} 个工作表: ${names} (共 ${file.data.length} 行)`)
  }
  if (unread.length > 0) {
    file.unreadSheets = unread
    if (file.validation.headerValid) for (const u of unread) messages.push(unreadSheetNote(u, first.name))
  }
  if (leftOut.length > 0) messages.push(`提示: 已跳过 ${leftOut.length} 个说明工作表: ${leftOut.join(', ')}`)
  return file
}

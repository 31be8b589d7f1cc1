// One PBE file as the page keeps it: every data sheet of a workbook (or the one sheet of a CSV
// file) merged into one list of row objects, with the header hints and the row checks.
//
// The five fields are taken by position among the columns that have a header (columns.ts); every
// column is kept and shown with its own values. Each row object holds a row's cells under the
// names of the file's columns; later sheets are read by position into the first sheet's columns.
import { columnNameNotes } from '../../components/analysis/importNotes'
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

/** The rows below a sheet's header row, numbered as the sheet numbers them. */
function sheetRows(sheet: PbeSheet, merged = false): RowSource {
  const first = Number.isInteger(sheet.firstRow) && (sheet.firstRow as number) > 1 ? (sheet.firstRow as number) : 1
  return {
    count: Math.max(0, sheet.rows.length - 1),
    cells: (k) => sheet.rows[k + 1],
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
 * columns, and every sheet is read by position. Throws a PbeWorkbookError when the workbook holds
 * nothing to calculate with.
 */
export function parsePbeWorkbook(workbook: PbeWorkbook, fileName: string): PbeImportedFile {
  return runToEnd(parseSteps(workbook, fileName))
}

/** parsePbeWorkbook with the page's thread given back every few thousand rows. */
export function parsePbeWorkbookInSlices(workbook: PbeWorkbook, fileName: string): Promise<PbeImportedFile> {
  return runInSlices(parseSteps(workbook, fileName))
}

const firstColumnOf = (sheet: PbeSheet) => (Number.isInteger(sheet.firstColumn) && (sheet.firstColumn as number) > 1 ? (sheet.firstColumn as number) : 1)

function* parseSteps(workbook: PbeWorkbook, fileName: string): Steps<PbeImportedFile> {
  const dataSheets = workbook.filter((s) => !isInstructionSheet(s.name))
  const leftOut = workbook.filter((s) => isInstructionSheet(s.name)).map((s) => s.name)
  if (dataSheets.length === 0) throw new PbeWorkbookError(`文件 ${fileName} 中没有数据工作表`)
  const first = dataSheets[0]
  if (first.rows.length === 0) throw new PbeWorkbookError(`文件 ${fileName} 没有数据`)
  const own = dataSheets.map((s) => sheetColumns(s.rows, firstColumnOf(s)))
  if (headedColumns(own[0]).length === 0) throw new PbeWorkbookError(`文件 ${fileName} 没有列标题`)

  // The first sheet's columns, and as many more as a later sheet is wider (without a header).
  const width = Math.max(...own.map((c) => c.length))
  const fileColumns =
    width === own[0].length
      ? own[0]
      : namedColumns([
          ...own[0].map(({ column, header }) => ({ column, header })),
          ...Array.from({ length: width - own[0].length }, (_, i) => ({ column: firstColumnOf(first) + own[0].length + i, header: null })),
        ])

  const merged = dataSheets.length > 1
  const parts: PbeTablePart[] = dataSheets.map((sheet, i) => ({
    rows: sheetRows(sheet, merged),
    notes: columnNameNotes(own[i]).map((note) => (merged ? `[${sheet.name}] ${note}` : note)),
    totalRows: sheet.rows.length,
  }))
  const file = yield* fileSteps(fileName, fileColumns, parts)
  const messages = file.validation.headerErrors
  if (merged) {
    const names = dataSheets.map((s) => s.name).join(', ')
    messages.unshift(`已合并 ${dataSheets.length} 个工作表: ${names} (共 ${file.data.length} 行)`)
  }
  if (leftOut.length > 0) messages.push(`提示: 已跳过 ${leftOut.length} 个说明工作表: ${leftOut.join(', ')}`)
  return file
}

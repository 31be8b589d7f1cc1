// One PBE file as the page keeps it: every data sheet of a workbook (or the one sheet of a CSV
// file) merged into one list of row objects, with the header hints and the row checks.
//
// A PBE file has five columns, by position: batch, container, life stage, product, measurement.
// The header texts of the first data sheet name them; they key the row objects and give hints.
import { cellHasValue, cellNumber, cellText, memoized, normalizeProduct, putRowCell, rowCell, type PbeCell } from './codes'
import { SLICE_ROWS, runInSlices, runToEnd, type Steps } from './slices'

/** One sheet as the reader gives it: rows of cells in sheet order, empty rows as empty arrays. */
export interface PbeSheet {
  name: string
  /** The sheet's number of the first row in `rows` (1 when absent): the table may begin lower down. */
  firstRow?: number
  rows: ReadonlyArray<ReadonlyArray<PbeCell>>
}

export type PbeWorkbook = readonly PbeSheet[]

/** A cell value kept in a row object; empty cells are absent from the object. */
export type PbeValue = string | number | boolean
export type PbeRow = Record<string, PbeValue>

export interface PbeRowError {
  row: number
  column: string
  message: string
  value: string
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

/** The page's record of one read file. `path` is set when the file was read with all its sheets. */
export interface PbeImportedFile {
  name: string
  data: PbeRow[]
  headers: string[]
  validation: PbeValidation
  path?: string
}

export const EXPECTED_HEADERS: readonly string[] = ['Batches', 'Container', 'Stage', 'Product', 'Measurement']

/** Sheet names (compared whole, trimmed and lower-cased) that hold instructions, not data. */
export const INSTRUCTION_SHEET_WORDS: readonly string[] = ['使用说明', '说明', 'help', 'instructions', 'readme', 'info']

export const FALLBACK_NOTE = '提示: 使用降级模式读取,仅读取了第一个工作表'

const COLUMN_ALIASES: ReadonlyArray<{ name: string; aliases: readonly string[] }> = [
  { name: 'Batches', aliases: ['batches', 'batch', '批次', '批号'] },
  { name: 'Container', aliases: ['container', 'bottle', '容器', '瓶号', '编号'] },
  { name: 'Stage', aliases: ['stage', '阶段', '生命阶段', 'life stage'] },
  { name: 'Product', aliases: ['product', '产品', '制剂类型', 'treatment'] },
  { name: 'Measurement', aliases: ['measurement', 'in vitro measurement', 'value', '测量值', '检测值'] },
]

/** A failure of parsePbeWorkbook; its message is shown to the user. */
export class PbeWorkbookError extends Error {
  override name = 'PbeWorkbookError'
}

export function isInstructionSheet(name: string): boolean {
  const key = name.trim().toLowerCase()
  return INSTRUCTION_SHEET_WORDS.some((word) => word.toLowerCase() === key)
}

// ------------------------------------------------------------------ headers

/** The first row's non-empty cells as trimmed texts, in order (empty cells are skipped). */
export function headerTexts(firstRow: ReadonlyArray<PbeCell>): string[] {
  const out: string[] = []
  for (const cell of firstRow) if (cellHasValue(cell)) out.push(String(cell).trim())
  return out
}

/** Whether the header row is usable (five columns or more) and the hints about it. */
export function validatePbeHeaders(headers: readonly string[]): { valid: boolean; messages: string[] } {
  const n = headers.length
  if (n < 5) return { valid: false, messages: [`表头数量不足: 期望至少 5 列,实际 ${n} 列`] }
  const messages: string[] = []
  const lowered = headers.map((h) => h.trim().toLowerCase())
  COLUMN_ALIASES.forEach(({ name, aliases }, column) => {
    const named = lowered.some((h) => aliases.some((alias) => h.includes(alias.toLowerCase())))
    if (!named) messages.push(`第 ${column + 1} 列 '${headers[column]}' 将作为 ${name} 处理`)
  })
  if (n > 5) {
    const extra = headers
      .slice(5)
      .map((h) => `'${h}'`)
      .join(', ')
    messages.push(`提示: 检测到 ${n - 5} 个额外列将被忽略: ${extra}`)
  }
  return { valid: true, messages }
}

/** The five column keys: the header texts by position, the expected names where headers are missing. */
export function columnKeys(headers: readonly string[]): string[] {
  return EXPECTED_HEADERS.map((name, i) => headers[i] ?? name)
}

// ------------------------------------------------------------------ rows

/**
 * The keys of a sheet's row objects for `width` columns: its own first-row texts, trimmed. An empty
 * header cell, or a text met a second time, gets a key of its own ("__EMPTY", "__EMPTY_1",
 * "Name_1"), so no cell is lost.
 */
export function rowObjectKeys(firstRow: ReadonlyArray<PbeCell>, width = firstRow.length): string[] {
  const used = new Set<string>()
  const counts = new Map<string, number>()
  const keys: string[] = []
  for (let c = 0; c < width; c++) {
    const base = cellHasValue(firstRow[c]) ? String(firstRow[c]).trim() : '__EMPTY'
    let key = base
    let count = counts.get(base) ?? 0
    while (used.has(key)) key = `${base}_${++count}`
    counts.set(base, count)
    used.add(key)
    keys.push(key)
  }
  return keys
}

function rowObject(cells: ReadonlyArray<PbeCell>, keys: readonly string[]): PbeRow | null {
  let row: PbeRow | null = null
  for (let c = 0; c < cells.length; c++) {
    const v = cells[c]
    if (v === undefined || v === null || v === '') continue
    putRowCell((row ??= {}), keys[c], v)
  }
  return row
}

function anyValue(row: PbeRow, headers: readonly string[]): boolean {
  for (const h of headers) if (cellHasValue(rowCell(row, h))) return true
  return false
}

export interface PbeRowCheck {
  rows: PbeRow[]
  rowErrors: PbeRowError[]
  validRows: number
  invalidRows: number
}

/**
 * The data rows of one sheet and their checks. Rows are numbered through the merged file: the
 * sheet's first data row has the number `firstRowNumber`, the rows below it count on from there
 * (empty rows included, so every number names the row's place in the file). Rows without a value
 * in any of the file's header columns are left out; rows that fail a check stay in.
 */
export function validatePbeRows(sheet: PbeSheet, headers: readonly string[], sheetName: string, firstRowNumber: number): PbeRowCheck {
  return runToEnd(rowCheckSteps(sheet, headers, sheetName, firstRowNumber))
}

function* rowCheckSteps(sheet: PbeSheet, headers: readonly string[], sheetName: string, firstRowNumber: number): Steps<PbeRowCheck> {
  const out: PbeRowCheck = { rows: [], rowErrors: [], validRows: 0, invalidRows: 0 }
  if (sheet.rows.length === 0) return out
  let width = 0
  for (const cells of sheet.rows) if (cells.length > width) width = cells.length
  const keys = rowObjectKeys(sheet.rows[0], width)
  const [batchKey, containerKey, stageKey, productKey, measurementKey] = columnKeys(headers)
  const tag = `[${sheetName}]`
  const productCode = memoized(normalizeProduct)
  for (let r = 1; r < sheet.rows.length; r++) {
    if (r % SLICE_ROWS === 0) yield
    const row = rowObject(sheet.rows[r], keys)
    if (row === null || !anyValue(row, headers)) continue
    const rowNumber = firstRowNumber + r - 1
    const before = out.rowErrors.length
    const fail = (column: string, message: string, value: string) => {
      out.rowErrors.push({ row: rowNumber, column, message: `${tag} ${message}`, value })
    }

    if (cellText(rowCell(row, batchKey)).trim() === '') fail(batchKey, '批次不能为空', '')
    const container = cellNumber(rowCell(row, containerKey))
    if (Number.isNaN(container) || container <= 0 || !Number.isInteger(container)) {
      fail(containerKey, '容器编号必须是正整数', cellText(rowCell(row, containerKey)))
    }
    if (cellText(rowCell(row, stageKey)).trim() === '') fail(stageKey, '阶段不能为空', '')
    const product = rowCell(row, productKey)
    if (cellText(product).trim() === '') fail(productKey, '产品类型不能为空', '')
    if (product !== undefined) {
      const code = productCode(cellText(product))
      if (code !== 'REF' && code !== 'TEST') fail(productKey, '产品类型必须是 REF 或 TEST', cellText(product))
    }
    const measurement = cellNumber(rowCell(row, measurementKey))
    if (Number.isNaN(measurement) || measurement <= 0) fail(measurementKey, '测量值必须为正数', cellText(rowCell(row, measurementKey)))

    out.rows.push(row)
    if (out.rowErrors.length > before) out.invalidRows++
    else out.validRows++
  }
  return out
}

// ------------------------------------------------------------------ the whole workbook

/** The empty rows of a sheet above its first read row. */
function rowsAbove(sheet: PbeSheet): number {
  const first = sheet.firstRow ?? 1
  return Number.isInteger(first) && first > 1 ? first - 1 : 0
}

/**
 * Merges every data sheet of a workbook into one file record (without `path`). Sheets named as
 * instructions are left out and named in the header messages; the first data sheet gives the
 * headers. Throws a PbeWorkbookError when the workbook holds nothing to calculate with.
 */
export function parsePbeWorkbook(workbook: PbeWorkbook, fileName: string): PbeImportedFile {
  return runToEnd(parseSteps(workbook, fileName))
}

/** parsePbeWorkbook with the page's thread given back every few thousand rows. */
export function parsePbeWorkbookInSlices(workbook: PbeWorkbook, fileName: string): Promise<PbeImportedFile> {
  return runInSlices(parseSteps(workbook, fileName))
}

function* parseSteps(workbook: PbeWorkbook, fileName: string): Steps<PbeImportedFile> {
  const dataSheets = workbook.filter((s) => !isInstructionSheet(s.name))
  const leftOut = workbook.filter((s) => isInstructionSheet(s.name)).map((s) => s.name)
  if (dataSheets.length === 0) throw new PbeWorkbookError(`文件 ${fileName} 中没有数据工作表`)
  const first = dataSheets[0]
  if (first.rows.length === 0) throw new PbeWorkbookError(`文件 ${fileName} 没有数据`)
  const headers = headerTexts(first.rows[0])
  if (headers.length === 0) throw new PbeWorkbookError(`文件 ${fileName} 没有列标题`)

  const headerCheck = validatePbeHeaders(headers)
  const validation: PbeValidation = {
    headerValid: headerCheck.valid,
    headerErrors: headerCheck.messages,
    expectedHeaders: [...EXPECTED_HEADERS],
    actualHeaders: headers,
    rowErrors: [],
    totalRows: 0,
    validRows: 0,
    invalidRows: 0,
  }
  const data: PbeRow[] = []
  // Row numbers run on through the sheets as if they stood one under the other; on each sheet a
  // row's number is its own row number plus the rows of the sheets before it.
  let before = 0
  for (const sheet of dataSheets) {
    validation.totalRows += sheet.rows.length
    const above = rowsAbove(sheet)
    const check = yield* rowCheckSteps(sheet, headers, sheet.name, before + above + 2)
    before += above + sheet.rows.length
    for (const row of check.rows) data.push(row)
    for (const e of check.rowErrors) validation.rowErrors.push(e)
    validation.validRows += check.validRows
    validation.invalidRows += check.invalidRows
  }
  if (data.length === 0) throw new PbeWorkbookError(`文件 ${fileName} 没有有效数据行`)

  if (dataSheets.length > 1) {
    const names = dataSheets.map((s) => s.name).join(', ')
    validation.headerErrors.unshift(`已合并 ${dataSheets.length} 个工作表: ${names} (共 ${data.length} 行)`)
  }
  if (leftOut.length > 0) validation.headerErrors.push(`提示: 已跳过 ${leftOut.length} 个说明工作表: ${leftOut.join(', ')}`)
  return { name: fileName, data, headers, validation }
}

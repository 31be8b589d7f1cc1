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
  /** The sheet's number of the column of each row's first cell (1 = column A when absent). */
  firstColumn?: number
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
  /** The sheet the row stands on. */
  sheet?: string
  /** The row's own number on its sheet, set when the file merges several sheets (`row` then runs
   *  on through them). */
  sheetRow?: number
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
  /** The row in the file of each row of `data` (the row numbers of the row checks). */
  rowNumbers?: number[]
  /** Per header, the row key its values are read under; null for a repeated header's column that
   *  is not read. Absent: the headers themselves. */
  headerKeys?: Array<string | null>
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

/** "第 3 列", "第 4 列和第 5 列", "第 2 列、第 4 列和第 5 列"; past five columns the first five and the count. */
export function columnList(columns: readonly number[]): string {
  const named = columns.map((c) => `第 ${c} 列`)
  if (named.length > 5) return `${named.slice(0, 5).join('、')}等 ${named.length} 列`
  if (named.length === 1) return named[0]
  return `${named.slice(0, -1).join('、')}和${named[named.length - 1]}`
}

/** The note for columns that share one header text, of which only `read` is read. */
export function repeatedHeaderNote(header: string, columns: readonly number[], read: number): string {
  return `提示: ${columnList(columns)}的表头都是 "${header}"（表头重复），只读取了第 ${read} 列；如需读取其他列，请改成不同的表头后重新导入`
}

/** The note for columns that hold data under an empty header cell and are therefore not read. */
export function emptyHeaderNote(columns: readonly number[]): string {
  return `提示: ${columnList(columns)}的表头为空，未读取${columns.length === 1 ? '该列' : '这些列'}；如需读取，请填写表头后重新导入`
}

/**
 * The notes on a sheet's header row: texts given to several columns (a row keeps them all, but a
 * header text reads the first of them) and columns holding data under an empty header cell (no
 * header text reads them). Columns are numbered as the sheet numbers them.
 */
function* headerNoteSteps(sheet: PbeSheet): Steps<string[]> {
  const rows = sheet.rows
  if (rows.length === 0) return []
  const first = rows[0]
  const base = Number.isInteger(sheet.firstColumn) && (sheet.firstColumn as number) > 1 ? (sheet.firstColumn as number) : 1
  const byText = new Map<string, number[]>()
  for (let c = 0; c < first.length; c++) {
    if (!cellHasValue(first[c])) continue
    const text = String(first[c]).trim()
    const columns = byText.get(text)
    if (columns) columns.push(c)
    else byText.set(text, [c])
  }
  const notes: string[] = []
  for (const [text, columns] of byText) {
    if (columns.length > 1) notes.push(repeatedHeaderNote(text, columns.map((c) => c + base), columns[0] + base))
  }
  // Columns without a header cell that hold a value in some row below it.
  const unheaded = new Set<number>()
  let width = 0
  for (const cells of rows) if (cells.length > width) width = cells.length
  const open: number[] = []
  for (let c = 0; c < width; c++) if (!cellHasValue(first[c])) open.push(c)
  for (let r = 1; r < rows.length && unheaded.size < open.length; r++) {
    if (r % SLICE_ROWS === 0) yield
    const cells = rows[r]
    for (const c of open) if (c < cells.length && cellHasValue(cells[c])) unheaded.add(c)
  }
  if (unheaded.size > 0) notes.push(emptyHeaderNote(open.filter((c) => unheaded.has(c)).map((c) => c + base)))
  return notes
}

/** What to do about a header row of fewer than five columns (a title above the table is read as one). */
export const HEADER_ROW_ADVICE =
  '表格最上面有内容的一行被当作表头读取：请确认这一行是批次、容器、阶段、产品、测量值 5 列的表头；如表头上方有标题或说明行，请删除后重新导入。'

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
  /** The row number of each kept row. */
  rowNumbers: number[]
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

/** `sheetOffset`: when the file merges several sheets, the row number minus the sheet's own row. */
function* rowCheckSteps(
  sheet: PbeSheet,
  headers: readonly string[],
  sheetName: string,
  firstRowNumber: number,
  sheetOffset?: number,
): Steps<PbeRowCheck> {
  const out: PbeRowCheck = { rows: [], rowNumbers: [], rowErrors: [], validRows: 0, invalidRows: 0 }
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
      const e: PbeRowError = { row: rowNumber, column, message: `${tag} ${message}`, value, sheet: sheetName }
      if (sheetOffset !== undefined) e.sheetRow = rowNumber - sheetOffset
      out.rowErrors.push(e)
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
    out.rowNumbers.push(rowNumber)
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
  const rowNumbers: number[] = []
  const merged = dataSheets.length > 1
  // Row numbers run on through the sheets as if they stood one under the other; on each sheet a
  // row's number is its own row number plus the rows of the sheets before it.
  let before = 0
  for (const sheet of dataSheets) {
    validation.totalRows += sheet.rows.length
    const above = rowsAbove(sheet)
    for (const note of yield* headerNoteSteps(sheet)) validation.headerErrors.push(merged ? `[${sheet.name}] ${note}` : note)
    const check = yield* rowCheckSteps(sheet, headers, sheet.name, before + above + 2, merged ? before : undefined)
    before += above + sheet.rows.length
    for (const row of check.rows) data.push(row)
    for (const n of check.rowNumbers) rowNumbers.push(n)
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
  // A repeated header text reads its first column; the preview shows the others empty.
  const seen = new Set<string>()
  const headerKeys = headers.map((h) => (seen.has(h) ? null : (seen.add(h), h)))
  return { name: fileName, data, headers, validation, rowNumbers, headerKeys }
}

// The tables of the t-test page: the raw grid of an imported file, the choice of its header row and
// skipped rows, the effective table that results from them, and which cells hold numbers.
// Pure functions; the imported files are never changed.
//
// The grid holds every column of the file in file order, each with its own values, read by
// position (fileColumns): two columns under one header text, or a column under an empty header,
// are columns of their own. The tables copy no cells: a table reads each cell from the imported
// rows when asked, so a file of 100,000 rows costs the list of its row positions, whatever its
// header row.

import type { ImportColumn, ValidationSummary } from '../../api/importTypes'
import { columnNames, isBlankText } from '../../components/analysis/columnNames'
import { fileColumns, positionalRow, type FileColumn } from '../../components/analysis/fileColumns'
import { positionalNotes } from '../../components/analysis/importNotes'

/** One imported file as the page keeps it (only these members are read). */
export interface TableFile {
  name: string
  headers: readonly string[]
  data: ReadonlyArray<Record<string, unknown>>
  columns?: readonly ImportColumn[]
  path?: string
}

/** Which grid row names the columns (−1: none) and which grid rows are skipped. */
export interface RowConfiguration {
  headerRow: number
  ignoredRows: number[]
}

export type Cell = unknown

/** The cells of one column by data row (0 … number of data rows − 1). */
export type ColumnCells = (k: number) => Cell

/** The columns and data rows of a file under a row configuration. */
export interface EffectiveTable {
  /** One name per file column, in file order; no two alike. */
  columns: string[]
  /**
   * The file's columns as the table names them: `name` as in `columns`, `header` the header row's
   * cell as text (null when it gives none). Null without a header row.
   */
  headerColumns: FileColumn[] | null
  /** The grid positions of the data rows, in grid order. */
  rowPositions: number[]
  /** The cells of the column of that name, or null when the table has none. */
  column(name: string): ColumnCells | null
}

const isBlank = (text: string) => text.trim() === ''

/**
 * The number a text stands for: a decimal number (sign, digits, point, exponent) or a 0x, 0o or 0b
 * integer literal, surrounding white space ignored. Blank texts and anything that is not a finite
 * number give null.
 */
export function textNumber(text: string): number | null {
  if (isBlank(text)) return null
  const x = Number(text)
  return Number.isFinite(x) ? x : null
}

/**
 * The number a cell holds, or null when it holds none: a finite number is itself, true is 1 and
 * false 0, a text holds the number it spells; null, missing cells, blank texts and texts that are
 * no number hold nothing.
 */
export function cellNumber(cell: Cell): number | null {
  if (typeof cell === 'number') return Number.isFinite(cell) ? cell : null
  if (typeof cell === 'boolean') return cell ? 1 : 0
  if (typeof cell === 'string') return textNumber(cell)
  return null
}

export const holdsValue = (cell: Cell): boolean => cellNumber(cell) !== null

/** A cell as text: numbers in shortest form, null and missing cells as the empty text. */
export function cellText(cell: Cell): string {
  if (cell === null || cell === undefined) return ''
  return String(cell)
}

// A file's columns are made once: the preview asks for a few rows at a time, each by position.
const positional = new WeakMap<object, FileColumn[]>()

/** Every column of the file in file order, each with its own values (see fileColumns). */
export function columnsOf(file: TableFile): FileColumn[] {
  let columns = positional.get(file)
  if (!columns) positional.set(file, (columns = fileColumns(file)))
  return columns
}

/** Number of rows of a file's raw grid (the header cells and the data rows). */
export const gridLength = (file: TableFile) => file.data.length + 1

/**
 * One row of a file's raw grid, made when asked for (the preview draws a few at a time): row 0
 * holds each column's header cell (its text, or null when it gives none), rows 1 … k the data
 * rows, one cell per column of the file.
 */
export function gridRow(file: TableFile, position: number): Cell[] {
  const columns = columnsOf(file)
  if (position === 0) return columns.map((c) => c.header)
  return position >= 1 && position <= file.data.length ? positionalRow(columns, position - 1) : []
}

// A cell of the first data row counts as a number only when its text does (so a boolean does not).
const numericFirstRowCell = (cell: Cell) => cell !== null && cell !== undefined && textNumber(String(cell)) !== null
const numericHeader = (text: string | null) => text !== null && textNumber(text) !== null
const givesText = (text: string | null): text is string => text !== null && !isBlankText(text)

/**
 * The detected row configuration: the header cells name the columns (header row 0) unless they
 * look like data: every header cell that holds a text is a number, or the first data row has
 * numbers and each of those sits under a numeric header text. Then there is no header row (−1).
 * An empty header cell decides nothing: in a first row that is data it is a missing value.
 */
export function detectRowConfiguration(file: TableFile): RowConfiguration {
  const columns = columnsOf(file)
  const headers = columns.map((c) => c.header)
  let looksLikeData = false
  if (file.data.length > 0) {
    const first = positionalRow(columns, 0)
    const numericColumns = first.map((cell, i) => (numericFirstRowCell(cell) ? i : -1)).filter((i) => i >= 0)
    looksLikeData = numericColumns.length > 0 && numericColumns.every((i) => numericHeader(headers[i]))
  }
  if (!looksLikeData) {
    const texts = headers.filter(givesText)
    looksLikeData = texts.length > 0 && texts.every(numericHeader)
  }
  return { headerRow: looksLikeData ? -1 : 0, ignoredRows: [] }
}

/**
 * The column names under a header row: its cells' texts named as every page names columns
 * (columnNames: a blank cell gives no header, so in row 0 a column without a header has the
 * import's name for it). Without a header row every column is "列 {column}".
 */
function namesUnder(file: TableFile, columns: readonly FileColumn[], headerRow: number): { names: string[]; headers: Array<string | null> } {
  const hasRow = headerRow >= 0 && headerRow < gridLength(file)
  const cells = hasRow ? gridRow(file, headerRow) : []
  const headers = columns.map((_, i) => {
    const text = hasRow ? cellText(cells[i]) : ''
    return isBlankText(text) ? null : text
  })
  return { names: columnNames(columns.map((c, i) => ({ column: c.column, header: headers[i] }))), headers }
}

/** The effective table of a file under a row configuration. */
export function effectiveTable(file: TableFile, config: RowConfiguration): EffectiveTable {
  const columns = columnsOf(file)
  const { names, headers } = namesUnder(file, columns, config.headerRow)
  const hasHeaderRow = config.headerRow >= 0 && config.headerRow < gridLength(file)
  const headerColumns = hasHeaderRow ? columns.map((c, i) => ({ ...c, header: headers[i], name: names[i] })) : null

  const ignored = new Set(config.ignoredRows)
  const rowPositions: number[] = []
  for (let position = 0; position <= file.data.length; position++) {
    if (position !== config.headerRow && !ignored.has(position)) rowPositions.push(position)
  }

  const byName = new Map(names.map((name, i) => [name, i]))
  const column = (name: string): ColumnCells | null => {
    const i = byName.get(name)
    if (i === undefined) return null
    const c = columns[i]
    return (k) => {
      const position = rowPositions[k]
      if (position === undefined) return null
      return position === 0 ? c.header : c.cell(position - 1)
    }
  }
  return { columns: names, headerColumns, rowPositions, column }
}

/**
 * The notes shown above the preview: the import's notes on repeated and empty headers describe
 * its rows keyed by header text, so they give way to notes that name the columns as the table
 * does (under the chosen header row); a file read without a header row gets none about its first
 * row, which is data.
 */
export const tableNotes = (validation: Partial<Pick<ValidationSummary, 'header_errors'>> | null | undefined, table: EffectiveTable) =>
  positionalNotes(validation, table.headerColumns)

/** The table of no file. */
export const NO_TABLE: EffectiveTable = { columns: [], headerColumns: null, rowPositions: [], column: () => null }

/** The cells of a column of the table; a column the table does not have has empty cells. */
export const cellsOf = (table: EffectiveTable, column: string): ColumnCells => table.column(column) ?? (() => null)

/** Whether at least one cell of the column holds a number. */
export function columnHoldsValue(table: EffectiveTable, column: string): boolean {
  const cell = table.column(column)
  if (!cell) return false
  for (let k = 0; k < table.rowPositions.length; k++) if (holdsValue(cell(k))) return true
  return false
}

/** The column names (column order) with at least one cell that holds a number. */
export function numericColumns(table: EffectiveTable): string[] {
  return table.columns.filter((name) => columnHoldsValue(table, name))
}

/** The distinct texts of a column, null and empty cells left out, sorted by character code. */
export function groupValues(table: EffectiveTable, column: string): string[] {
  if (!column) return []
  const cell = cellsOf(table, column)
  const values = new Set<string>()
  for (let k = 0; k < table.rowPositions.length; k++) {
    const text = cellText(cell(k))
    if (text !== '') values.add(text)
  }
  return [...values].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))
}

// ------------------------------------------------------------------ row roles

export type RowRole = 'header' | 'ignored' | 'data'

export function rowRole(config: RowConfiguration, position: number): RowRole {
  if (position === config.headerRow) return 'header'
  return config.ignoredRows.includes(position) ? 'ignored' : 'data'
}

/** The configuration with `position` as the header row (no longer ignored). */
export function withHeaderRow(config: RowConfiguration, position: number): RowConfiguration {
  return { headerRow: position, ignoredRows: config.ignoredRows.filter((p) => p !== position) }
}

/** The configuration with `position` ignored or no longer ignored; the header row stays as it is. */
export function withIgnoreToggled(config: RowConfiguration, position: number): RowConfiguration {
  if (position === config.headerRow) return config
  const ignored = config.ignoredRows.includes(position)
    ? config.ignoredRows.filter((p) => p !== position)
    : [...config.ignoredRows, position]
  return { headerRow: config.headerRow, ignoredRows: ignored.sort((a, b) => a - b) }
}

/** The stored configurations after the file at `removed` left the list: later ones move down. */
export function shiftConfigurations(configs: ReadonlyMap<number, RowConfiguration>, removed: number): Map<number, RowConfiguration> {
  const shifted = new Map<number, RowConfiguration>()
  for (const [position, config] of configs) {
    if (position < removed) shifted.set(position, config)
    else if (position > removed) shifted.set(position - 1, config)
  }
  return shifted
}

/** " 表头行： " text: "第 {n} 行" or "无". */
export const headerRowText = (config: RowConfiguration) => (config.headerRow >= 0 ? `第 ${config.headerRow + 1} 行` : '无')

/** " 跳过行： " text: the 1-based ignored rows in ascending order, or "无". */
export function ignoredRowsText(config: RowConfiguration): string {
  if (config.ignoredRows.length === 0) return '无'
  const rows = [...config.ignoredRows].sort((a, b) => a - b).map((p) => p + 1)
  return `第 ${rows.join('、')} 行`
}

// The tables of the t-test page: the raw grid of an imported file, the choice of its header row and
// skipped rows, the effective table that results from them, and which cells hold numbers.
// Pure functions; the imported files are never changed.

import { defineOwn } from '../../utils/ownProperty'

/** One imported file as the page keeps it (only these members are read). */
export interface TableFile {
  name: string
  headers: readonly string[]
  data: ReadonlyArray<Record<string, unknown>>
  path?: string
}

/** Which grid row names the columns (−1: none) and which grid rows are skipped. */
export interface RowConfiguration {
  headerRow: number
  ignoredRows: number[]
}

export type Cell = unknown

/** The columns and data rows of a file under a row configuration. */
export interface EffectiveTable {
  columns: string[]
  /** The grid positions of the data rows, in grid order. */
  rowPositions: number[]
  records: Array<Record<string, Cell>>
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

const own = (row: Record<string, unknown>, key: string): Cell =>
  Object.prototype.hasOwnProperty.call(row, key) ? row[key] ?? null : null

/** Row 0: the header texts; rows 1 … k: the data rows in header order, a missing cell as null. */
export function rawGrid(file: TableFile): Cell[][] {
  const header: Cell[] = [...file.headers]
  const rows = file.data.map((row) => file.headers.map((h) => own(row, h)))
  return [header, ...rows]
}

/** Number of rows of a file's raw grid (the header texts and the data rows). */
export const gridLength = (file: TableFile) => file.data.length + 1

/** One row of a file's raw grid, made when asked for (the preview draws a few at a time). */
export function gridRow(file: TableFile, position: number): Cell[] {
  if (position === 0) return [...file.headers]
  const row = file.data[position - 1]
  return row ? file.headers.map((h) => own(row, h)) : []
}

// A cell of the first data row counts as a number only when its text does (so a boolean does not).
const numericFirstRowCell = (cell: Cell) => cell !== null && cell !== undefined && textNumber(String(cell)) !== null
const numericHeader = (text: string) => textNumber(text) !== null

/**
 * The detected row configuration: the header texts name the columns (header row 0) unless they
 * look like data: every header text is a number, or the first data row has numbers and each of
 * those sits under a numeric header text. Then there is no header row (−1).
 */
export function detectRowConfiguration(file: TableFile): RowConfiguration {
  const headers = file.headers
  if (headers.length === 0) return { headerRow: 0, ignoredRows: [] }
  const first = file.data.length > 0 ? rawGrid({ ...file, data: [file.data[0]] })[1] : null
  let looksLikeData = false
  if (first) {
    const numericColumns = first.map((cell, i) => (numericFirstRowCell(cell) ? i : -1)).filter((i) => i >= 0)
    looksLikeData = numericColumns.length > 0 && numericColumns.every((i) => numericHeader(headers[i]))
  }
  if (!looksLikeData) looksLikeData = headers.every(numericHeader)
  return { headerRow: looksLikeData ? -1 : 0, ignoredRows: [] }
}

const generatedName = (i: number) => `列 ${i + 1}`

/** Column names, data rows and records of a grid under a row configuration. */
export function effectiveTable(grid: readonly Cell[][], config: RowConfiguration): EffectiveTable {
  const width = grid.length > 0 ? grid[0].length : 0
  const header = config.headerRow >= 0 && config.headerRow < grid.length ? grid[config.headerRow] : null
  const columns = header
    ? header.map((cell, i) => {
        const text = cellText(cell)
        return isBlank(text) ? generatedName(i) : text
      })
    : Array.from({ length: width }, (_, i) => generatedName(i))
  const ignored = new Set(config.ignoredRows)
  const rowPositions: number[] = []
  const records: Array<Record<string, Cell>> = []
  grid.forEach((row, position) => {
    if (position === config.headerRow || ignored.has(position)) return
    rowPositions.push(position)
    const record: Record<string, Cell> = {}
    columns.forEach((name, i) => {
      // An own cell under every name; an assignment to "__proto__" would set the prototype instead.
      defineOwn(record, name, row[i] ?? null)
    })
    records.push(record)
  })
  return { columns, rowPositions, records }
}

// The header texts name the columns as they are: none blank, none twice, none a name that every
// object answers to (so that a row's own cells are all a record needs).
function headersAreNames(headers: readonly string[]): boolean {
  const seen = new Set<string>()
  for (const h of headers) {
    if (isBlank(h) || seen.has(h) || h in Object.prototype) return false
    seen.add(h)
  }
  return true
}

/**
 * The effective table of a file. With the header texts as column names (the usual case) the
 * imported rows serve as the records themselves, with nothing copied; a missing cell then reads as
 * undefined, which every reader of the table takes as it takes null. Otherwise as effectiveTable
 * of the raw grid.
 */
export function fileTable(file: TableFile, config: RowConfiguration): EffectiveTable {
  if (config.headerRow !== 0 || !headersAreNames(file.headers)) return effectiveTable(rawGrid(file), config)
  const ignored = new Set(config.ignoredRows)
  const rowPositions: number[] = []
  const records: Array<Record<string, Cell>> = []
  file.data.forEach((row, k) => {
    if (ignored.has(k + 1)) return
    rowPositions.push(k + 1)
    records.push(row)
  })
  return { columns: [...file.headers], rowPositions, records }
}

/** The column names (column order, duplicates kept) with at least one cell that holds a number. */
export function numericColumns(table: EffectiveTable): string[] {
  return table.columns.filter((name) => table.records.some((record) => holdsValue(record[name])))
}

/** The distinct texts of a column, null and empty cells left out, sorted by character code. */
export function groupValues(table: EffectiveTable, column: string): string[] {
  if (!column) return []
  const values = new Set<string>()
  for (const record of table.records) {
    const cell = record[column]
    if (cell === null || cell === undefined) continue
    const text = cellText(cell)
    if (text !== '') values.add(text)
  }
  return [...values].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0))
}

/** The numbers a column holds, in record order. */
export function columnValues(table: EffectiveTable, column: string): number[] {
  const values: number[] = []
  for (const record of table.records) {
    const x = cellNumber(record[column])
    if (x !== null) values.push(x)
  }
  return values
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

// From one imported table to the diffusion cells that calculate_ivrt takes.
//
// Two layouts are read. Long: one line per cell and time point (columns cell_id, treat, time,
// release). Wide: one line per cell and one column per time point, the header of such a column
// being the time ("0.5", "1h"). The header names are recognised trimmed and in any letter case;
// of several columns under such a name the first one in the file is read.
//
// Columns are taken by their place in the file (fileColumns), each with its own values: a wide
// file may repeat a time ("1" over two columns holding two measurements), and every such column is
// a time point of its own, in file order among equal times.
//
// A time or release cell that is empty or not a number rejects the whole file with the place of
// the first such cell: reading it as 0 would put a made-up point into the regression, so the user
// writes 0 where 0 is meant. The same holds for the optional area (it divides every release) and
// for an empty or logical cell number (it would form a cell 0 or 1 of its own). Lines whose cell
// number is a text that is not a number (notes, summary lines) are left out.
import type { IvrtRawRow } from '../../api/command-bridge'
import type { ImportColumn, RowValidation } from '../../api/importTypes'
import { fileColumns, type FileColumn } from '../../components/analysis/fileColumns'

/** The parts of an import result that the mapping reads. */
export interface IvrtSourceFile {
  name: string
  headers: string[]
  /** rows keyed by header text; cell values as the import gives them (number, text, boolean or null) */
  data: ReadonlyArray<Record<string, unknown>>
  /** every column of the file with its own values, when the keyed rows cannot give them */
  columns?: readonly ImportColumn[]
  validation?: { row_validations?: readonly RowValidation[] } | { [key: string]: unknown }
}

export type IvrtLayout = 'long' | 'wide'

export type IvrtMapping = { ok: true; layout: IvrtLayout; rows: IvrtRawRow[] } | { ok: false; message: string }

const CELL_NAMES = ['cell_id', 'cellid', 'cell']
const TREAT_NAMES = ['treat', 'treatment']
const AREA_NAMES = ['area']
const TIME_NAMES = ['time', 'timepoint', 'time_point']
const RELEASE_NAMES = ['release', 'cumulative_release', 'cumulative', 'amount']

const INT32_MIN = -2147483648
const INT32_MAX = 2147483647

// ------------------------------------------------------------------ cell readings

const DECIMAL = /^[+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?$/
const LEADING_DECIMAL = /^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?)/

/**
 * A cell read as a number: numbers as they are; a text by its decimal reading (blanks around it
 * allowed). Empty cells and blank texts are `empty`; booleans and other texts are not numbers.
 */
export type NumberReading = { kind: 'number'; value: number } | { kind: 'empty' } | { kind: 'not-a-number' }

export function readNumber(cell: unknown): NumberReading {
  if (cell === null || cell === undefined) return { kind: 'empty' }
  if (typeof cell === 'number') return Number.isFinite(cell) ? { kind: 'number', value: cell } : { kind: 'not-a-number' }
  if (typeof cell === 'string') {
    const text = cell.trim()
    if (text === '') return { kind: 'empty' }
    if (!DECIMAL.test(text)) return { kind: 'not-a-number' }
    const value = Number(text)
    return Number.isFinite(value) ? { kind: 'number', value } : { kind: 'not-a-number' }
  }
  return { kind: 'not-a-number' }
}

/** A cell read as text; an empty cell gives "null". */
export function readText(cell: unknown): string {
  if (cell === null || cell === undefined) return 'null'
  return String(cell)
}

/** The time a wide-layout header stands for: the number its text begins with ("0.5h" → 0.5, " 2" → 2). */
export function headerTime(header: string): number | null {
  const m = LEADING_DECIMAL.exec(header)
  if (!m) return null
  const value = Number(m[1])
  return Number.isFinite(value) ? value : null
}

// ------------------------------------------------------------------ columns

/** The places (0-based, in the given header list) of the columns with a meaning of their own. */
export interface IvrtColumns {
  cell?: number
  treat?: number
  area?: number
  time?: number
  release?: number
}

/** The first header whose trimmed, lower-cased text is one of the names; null headers match none. */
function findHeader(headers: ReadonlyArray<string | null>, names: readonly string[]): number | undefined {
  const at = headers.findIndex((h) => h !== null && names.includes(h.trim().toLowerCase()))
  return at < 0 ? undefined : at
}

export function findIvrtColumns(headers: ReadonlyArray<string | null>): IvrtColumns {
  return {
    cell: findHeader(headers, CELL_NAMES),
    treat: findHeader(headers, TREAT_NAMES),
    area: findHeader(headers, AREA_NAMES),
    time: findHeader(headers, TIME_NAMES),
    release: findHeader(headers, RELEASE_NAMES),
  }
}

export interface TimeColumn {
  /** place in the given header list */
  at: number
  time: number
}

/**
 * The time columns of a wide table, sorted by time (equal times in file order): every column other
 * than the cell, label and area columns whose header begins with a number.
 */
export function wideTimeColumns(headers: ReadonlyArray<string | null>, cols: IvrtColumns): TimeColumn[] {
  const own = new Set([cols.cell, cols.treat, cols.area])
  const found: TimeColumn[] = []
  headers.forEach((h, at) => {
    const time = own.has(at) || h === null ? null : headerTime(h)
    if (time !== null) found.push({ at, time })
  })
  return found.sort((a, b) => a.time - b.time || a.at - b.at)
}

type Found<K extends keyof IvrtColumns> = IvrtColumns & Required<Pick<IvrtColumns, K>>

/** What the mapping reads of a file: its columns in file order and the places of those it uses. */
export type IvrtReading =
  | { ok: false; message: string }
  | { ok: true; columns: FileColumn[]; cols: Found<'cell' | 'treat' | 'time' | 'release'>; layout: 'long' }
  | { ok: true; columns: FileColumn[]; cols: Found<'cell' | 'treat'>; layout: 'wide'; times: TimeColumn[] }

/**
 * The columns the mapping reads: the cell, label and area columns (and, in the long layout, the time
 * and release columns) are the first of their names; in the wide layout every other column headed
 * by a number is a time point.
 */
export function readIvrtColumns(file: IvrtSourceFile): IvrtReading {
  const columns = fileColumns(file)
  const headers = columns.map((c) => c.header)
  const found = findIvrtColumns(headers)
  const { cell, treat } = found
  if (cell === undefined || treat === undefined) {
    return { ok: false, message: `文件 ${file.name} 缺少必需列: cell_id, treat` }
  }
  const cols = { ...found, cell, treat }
  const { time, release } = found
  if (time !== undefined && release !== undefined) return { ok: true, columns, cols: { ...cols, time, release }, layout: 'long' }
  return { ok: true, columns, cols, layout: 'wide', times: wideTimeColumns(headers, cols) }
}

// ------------------------------------------------------------------ messages

/** The 1-based file row of each data row (the header is row 1), from the import's row checks. */
export function fileRowNumbers(file: IvrtSourceFile): number[] {
  const list = (file.validation as { row_validations?: unknown } | undefined)?.row_validations
  const checks = Array.isArray(list) ? (list as RowValidation[]) : []
  const kept = checks.filter((v) => v.status === 'valid' || v.status === 'invalid')
  return file.data.map((_, k) => kept[k]?.row_index ?? k + 2)
}

const shown = (cell: unknown) => (typeof cell === 'string' ? cell : String(cell))

class MappingFault extends Error {}

function numberFault(file: string, row: number, header: string, what: string, cell: unknown, reading: NumberReading): never {
  if (reading.kind === 'empty') {
    throw new MappingFault(`文件 ${file} 第 ${row} 行“${header}”列的${what}为空，请填写数值（确为 0 时请填写 0）`)
  }
  throw new MappingFault(`文件 ${file} 第 ${row} 行“${header}”列的${what}不是数字（${shown(cell)}），请改为数值`)
}

/** A time or release cell: a number, or the file is rejected with the cell's place. */
function requiredNumber(file: string, row: number, header: string, what: string, cell: unknown): number {
  const reading = readNumber(cell)
  if (reading.kind !== 'number') numberFault(file, row, header, what, cell, reading)
  return reading.value
}

/** The area of a cell: absent without an area column, else a number greater than 0. */
function areaOf(file: string, row: number, header: string | undefined, cell: unknown): number | undefined {
  if (header === undefined) return undefined
  const reading = readNumber(cell)
  if (reading.kind !== 'number') {
    const text = reading.kind === 'empty' ? '为空' : `不是数字（${shown(cell)}）`
    throw new MappingFault(`文件 ${file} 第 ${row} 行“${header}”列的扩散面积${text}，请填写大于 0 的面积，或删除该列（默认面积为 1.0）`)
  }
  if (!(reading.value > 0)) {
    throw new MappingFault(`文件 ${file} 第 ${row} 行“${header}”列的扩散面积为 ${reading.value}，面积必须大于 0，请更正`)
  }
  return reading.value
}

/**
 * The cell number of a line, or null when the line is to be left out (its cell is a text that is
 * not a number). A logical cell (TRUE, FALSE) is no note line but a wrong entry, so it rejects the
 * file like an empty or fractional cell number.
 */
function cellIdOf(file: string, row: number, header: string, cell: unknown): number | null {
  if (typeof cell === 'boolean') {
    throw new MappingFault(`文件 ${file} 第 ${row} 行“${header}”列的扩散池编号是逻辑值 ${cell ? 'TRUE' : 'FALSE'}，不是有效整数，请填写整数编号`)
  }
  const reading = readNumber(cell)
  if (reading.kind === 'not-a-number') return null
  if (reading.kind === 'empty') {
    throw new MappingFault(`文件 ${file} 第 ${row} 行“${header}”列的扩散池编号为空，请填写编号`)
  }
  const value = reading.value
  if (!Number.isInteger(value) || value < INT32_MIN || value > INT32_MAX) {
    throw new MappingFault(`文件 ${file} 第 ${row} 行“${header}”列的扩散池编号 ${value} 不是有效整数，请填写整数编号`)
  }
  return value
}

// ------------------------------------------------------------------ layouts

type Reading<L> = Extract<IvrtReading, { ok: true; layout: L }>

/** The area of line k: absent without an area column. */
const areaAt = (file: IvrtSourceFile, row: number, area: FileColumn | undefined, k: number) =>
  area === undefined ? undefined : areaOf(file.name, row, area.name, area.cell(k))

function mapLong(file: IvrtSourceFile, { columns, cols }: Reading<'long'>): IvrtRawRow[] {
  const cell = columns[cols.cell]
  const treatColumn = columns[cols.treat]
  const timeColumn = columns[cols.time]
  const releaseColumn = columns[cols.release]
  const area = cols.area === undefined ? undefined : columns[cols.area]
  const rowNumbers = fileRowNumbers(file)
  const groups = new Map<string, IvrtRawRow>()
  file.data.forEach((_, k) => {
    const row = rowNumbers[k]
    const cellId = cellIdOf(file.name, row, cell.name, cell.cell(k))
    if (cellId === null) return
    const treat = readText(treatColumn.cell(k)).toUpperCase()
    const time = requiredNumber(file.name, row, timeColumn.name, '时间', timeColumn.cell(k))
    const release = requiredNumber(file.name, row, releaseColumn.name, '释放量', releaseColumn.cell(k))
    const key = `${cellId}-${treat}`
    let group = groups.get(key)
    if (!group) {
      group = { cellId, treat, timePoints: [], cumulativeRelease: [] }
      const a = areaAt(file, row, area, k)
      if (a !== undefined) group.area = a
      groups.set(key, group)
    }
    group.timePoints.push(time)
    group.cumulativeRelease.push(release)
  })
  return [...groups.values()]
}

function mapWide(file: IvrtSourceFile, { columns, cols, times }: Reading<'wide'>): IvrtRawRow[] {
  if (times.length < 2) {
    throw new MappingFault(`文件 ${file.name} 未检测到足够的时间点列（至少需要2个数字列头）`)
  }
  const cell = columns[cols.cell]
  const treatColumn = columns[cols.treat]
  const area = cols.area === undefined ? undefined : columns[cols.area]
  const timeColumns = times.map((t) => columns[t.at])
  const timePoints = times.map((t) => t.time)

  const rowNumbers = fileRowNumbers(file)
  const rows: IvrtRawRow[] = []
  file.data.forEach((_, k) => {
    const row = rowNumbers[k]
    const cellId = cellIdOf(file.name, row, cell.name, cell.cell(k))
    if (cellId === null) return
    const treat = readText(treatColumn.cell(k)).toUpperCase()
    const cumulativeRelease = timeColumns.map((c) => requiredNumber(file.name, row, c.name, '释放量', c.cell(k)))
    const out: IvrtRawRow = { cellId, treat, timePoints: [...timePoints], cumulativeRelease }
    const a = areaAt(file, row, area, k)
    if (a !== undefined) out.area = a
    rows.push(out)
  })
  return rows
}

/**
 * The diffusion cells of one imported file, in the order in which they first appear, or the
 * message that says why the file cannot be read.
 */
export function mapIvrtRows(file: IvrtSourceFile): IvrtMapping {
  const reading = readIvrtColumns(file)
  if (!reading.ok) return reading
  try {
    if (reading.layout === 'long') return { ok: true, layout: 'long', rows: mapLong(file, reading) }
    return { ok: true, layout: 'wide', rows: mapWide(file, reading) }
  } catch (e) {
    if (e instanceof MappingFault) return { ok: false, message: e.message }
    throw e
  }
}

// From one imported table to the diffusion cells that calculate_ivrt takes.
//
// Two layouts are read. Long: one line per cell and time point (columns cell_id, treat, time,
// release). Wide: one line per cell and one column per time point, the header of such a column
// being the time ("0.5", "1h"). The header names are recognised trimmed and in any letter case.
//
// A time or release cell that is empty or not a number rejects the whole file with the place of
// the first such cell: reading it as 0 would put a made-up point into the regression, so the user
// writes 0 where 0 is meant. The same holds for the optional area (it divides every release) and
// for an empty or logical cell number (it would form a cell 0 or 1 of its own). Lines whose cell
// number is a text that is not a number (notes, summary lines) are left out.
import type { IvrtRawRow } from '../../api/command-bridge'
import type { RowValidation } from '../../api/importTypes'

/** The parts of an import result that the mapping reads. */
export interface IvrtSourceFile {
  name: string
  headers: string[]
  /** rows keyed by header text; cell values as the import gives them (number, text, boolean or null) */
  data: ReadonlyArray<Record<string, unknown>>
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

export interface IvrtColumns {
  cell?: string
  treat?: string
  area?: string
  time?: string
  release?: string
}

/** The first header whose trimmed, lower-cased text is one of the names. */
function findHeader(headers: readonly string[], names: readonly string[]): string | undefined {
  return headers.find((h) => names.includes(h.trim().toLowerCase()))
}

export function findIvrtColumns(headers: readonly string[]): IvrtColumns {
  return {
    cell: findHeader(headers, CELL_NAMES),
    treat: findHeader(headers, TREAT_NAMES),
    area: findHeader(headers, AREA_NAMES),
    time: findHeader(headers, TIME_NAMES),
    release: findHeader(headers, RELEASE_NAMES),
  }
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

function mapLong(file: IvrtSourceFile, cols: Required<Pick<IvrtColumns, 'cell' | 'treat' | 'time' | 'release'>> & IvrtColumns): IvrtRawRow[] {
  const rowNumbers = fileRowNumbers(file)
  const groups = new Map<string, IvrtRawRow>()
  file.data.forEach((line, k) => {
    const row = rowNumbers[k]
    const cellId = cellIdOf(file.name, row, cols.cell, line[cols.cell])
    if (cellId === null) return
    const treat = readText(line[cols.treat]).toUpperCase()
    const time = requiredNumber(file.name, row, cols.time, '时间', line[cols.time])
    const release = requiredNumber(file.name, row, cols.release, '释放量', line[cols.release])
    const key = `${cellId}-${treat}`
    let group = groups.get(key)
    if (!group) {
      group = { cellId, treat, timePoints: [], cumulativeRelease: [] }
      const area = areaOf(file.name, row, cols.area, cols.area === undefined ? undefined : line[cols.area])
      if (area !== undefined) group.area = area
      groups.set(key, group)
    }
    group.timePoints.push(time)
    group.cumulativeRelease.push(release)
  })
  return [...groups.values()]
}

function mapWide(file: IvrtSourceFile, cols: Required<Pick<IvrtColumns, 'cell' | 'treat'>> & IvrtColumns): IvrtRawRow[] {
  const own = new Set([cols.cell, cols.treat, cols.area])
  const timeColumns = file.headers
    .filter((h) => !own.has(h))
    .map((header, order) => ({ header, order, time: headerTime(header) }))
    .filter((c): c is { header: string; order: number; time: number } => c.time !== null)
  if (timeColumns.length < 2) {
    throw new MappingFault(`文件 ${file.name} 未检测到足够的时间点列（至少需要2个数字列头）`)
  }
  timeColumns.sort((a, b) => a.time - b.time || a.order - b.order)
  const times = timeColumns.map((c) => c.time)

  const rowNumbers = fileRowNumbers(file)
  const rows: IvrtRawRow[] = []
  file.data.forEach((line, k) => {
    const row = rowNumbers[k]
    const cellId = cellIdOf(file.name, row, cols.cell, line[cols.cell])
    if (cellId === null) return
    const treat = readText(line[cols.treat]).toUpperCase()
    const cumulativeRelease = timeColumns.map((c) => requiredNumber(file.name, row, c.header, '释放量', line[c.header]))
    const out: IvrtRawRow = { cellId, treat, timePoints: [...times], cumulativeRelease }
    const area = areaOf(file.name, row, cols.area, cols.area === undefined ? undefined : line[cols.area])
    if (area !== undefined) out.area = area
    rows.push(out)
  })
  return rows
}

/**
 * The diffusion cells of one imported file, in the order in which they first appear, or the
 * message that says why the file cannot be read.
 */
export function mapIvrtRows(file: IvrtSourceFile): IvrtMapping {
  const cols = findIvrtColumns(file.headers)
  const { cell, treat } = cols
  if (cell === undefined || treat === undefined) {
    return { ok: false, message: `文件 ${file.name} 缺少必需列: cell_id, treat` }
  }
  try {
    if (cols.time !== undefined && cols.release !== undefined) {
      return { ok: true, layout: 'long', rows: mapLong(file, { ...cols, cell, treat, time: cols.time, release: cols.release }) }
    }
    return { ok: true, layout: 'wide', rows: mapWide(file, { ...cols, cell, treat }) }
  } catch (e) {
    if (e instanceof MappingFault) return { ok: false, message: e.message }
    throw e
  }
}

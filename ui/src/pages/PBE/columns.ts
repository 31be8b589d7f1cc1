// The columns of a PBE file and what the page says about its header row.
//
// A PBE file has five fields, by position among the columns that have a header: batch, container,
// life stage, product, measurement. Every column of the file is kept in file order with its own
// values, under a name that no other column of the file has (two columns headed "Measurement" show
// as "Measurement" and "Measurement（第 6 列）", a column without a header as "列 3"). Columns are
// numbered as a spreadsheet user counts them: the sheet's column A is 1, a CSV file's first field
// is 1.
import { columnNames } from '../../components/analysis/columnNames'
import { columnPlace, type FileColumn } from '../../components/analysis/fileColumns'
import { NOTED_COLUMNS, quotedHeader } from '../../components/analysis/importNotes'
import { cellHasValue, type PbeCell } from './codes'

/** One column of a PBE file. */
export interface PbeColumn {
  /** Its place in the file: the sheet column (A = 1) or the CSV field (1-based). */
  column: number
  /** The header cell's text; null when the cell is empty or holds only blanks. */
  header: string | null
  /** The name the page shows it by and keys the rows with; distinct within the file. */
  name: string
}

export const EXPECTED_HEADERS: readonly string[] = ['Batches', 'Container', 'Stage', 'Product', 'Measurement']

const COLUMN_ALIASES: ReadonlyArray<{ name: string; aliases: readonly string[] }> = [
  { name: 'Batches', aliases: ['batches', 'batch', '批次', '批号'] },
  { name: 'Container', aliases: ['container', 'bottle', '容器', '瓶号', '编号'] },
  { name: 'Stage', aliases: ['stage', '阶段', '生命阶段', 'life stage'] },
  { name: 'Product', aliases: ['product', '产品', '制剂类型', 'treatment'] },
  { name: 'Measurement', aliases: ['measurement', 'in vitro measurement', 'value', '测量值', '检测值'] },
]

/** What to do about a header row of fewer than five columns (a title above the table is read as one). */
export const HEADER_ROW_ADVICE =
  '表格最上面有内容的一行被当作表头读取：请确认这一行是批次、容器、阶段、产品、测量值 5 列的表头；如表头上方有标题或说明行，请删除后重新导入。'

/** A header cell's text, trimmed; null for an empty cell or one of blanks only. */
export function headerOf(cell: PbeCell): string | null {
  if (!cellHasValue(cell)) return null
  const text = String(cell).trim()
  return text === '' ? null : text
}

/** Columns with their distinct names, as every page names columns (columnNames). */
export function namedColumns(list: ReadonlyArray<{ column: number; header: string | null }>): PbeColumn[] {
  const names = columnNames(list)
  return list.map((c, i) => ({ column: c.column, header: c.header, name: names[i] }))
}

/** The columns of an import result (fileColumns) as the page keeps them: a blank header is none. */
export function importedColumns(columns: readonly FileColumn[]): PbeColumn[] {
  return columns.map((c) => ({ column: c.column, header: c.header !== null && c.header.trim() !== '' ? c.header : null, name: c.name }))
}

/**
 * The columns of a sheet: its header row's cells and every column a row below reaches, numbered
 * from `firstColumn`.
 */
export function sheetColumns(rows: ReadonlyArray<ReadonlyArray<PbeCell>>, firstColumn = 1): PbeColumn[] {
  let width = 0
  for (const cells of rows) if (cells.length > width) width = cells.length
  const first = rows[0] ?? []
  const list: Array<{ column: number; header: string | null }> = []
  for (let c = 0; c < width; c++) list.push({ column: firstColumn + c, header: headerOf(first[c]) })
  return namedColumns(list)
}

/** The columns that have a header, in file order: the five fields are the first five of them. */
export const headedColumns = (columns: readonly PbeColumn[]) => columns.filter((c) => c.header !== null)

/**
 * The names of the columns the five fields are read from, by position among the columns that have
 * a header: the i-th field reads the first column under the i-th header text (a text repeated
 * further on reads its first column); the expected names where there are fewer than five.
 */
export function fieldKeys(columns: readonly PbeColumn[]): string[] {
  const headed = headedColumns(columns)
  const firstUnder = new Map<string, string>()
  for (const c of headed) if (!firstUnder.has(c.header!)) firstUnder.set(c.header!, c.name)
  return EXPECTED_HEADERS.map((name, i) => (i < headed.length ? firstUnder.get(headed[i].header!)! : name))
}

/** A column as a hint names it: its header cut as the notes cut it. */
const hinted = (c: PbeColumn) => `'${quotedHeader(c.header ?? c.name).slice(1, -1)}'`

/**
 * Whether the header row is usable (five headers or more) and the hints about it: a field that no
 * header names (the column read for it is named), the headers past the fifth.
 */
export function validatePbeHeaders(columns: readonly PbeColumn[]): { valid: boolean; messages: string[] } {
  const headed = headedColumns(columns)
  const n = headed.length
  if (n < 5) return { valid: false, messages: [`表头数量不足: 期望至少 5 列,实际 ${n} 列`] }
  const messages: string[] = []
  const lowered = headed.map((c) => c.header!.trim().toLowerCase())
  COLUMN_ALIASES.forEach(({ name, aliases }, i) => {
    const named = lowered.some((h) => aliases.some((alias) => h.includes(alias)))
    if (!named) messages.push(`${columnPlace(headed[i].column)} ${hinted(headed[i])} 将作为 ${name} 处理`)
  })
  const extra = headed.slice(5)
  if (extra.length > 0) {
    const listed = extra
      .slice(0, NOTED_COLUMNS)
      .map((c) => `${columnPlace(c.column)} ${hinted(c)}`)
      .join(', ')
    const more = extra.length > NOTED_COLUMNS ? ` 等 ${extra.length} 列` : ''
    messages.push(`提示: 检测到 ${extra.length} 个额外列将被忽略: ${listed}${more}`)
  }
  return { valid: true, messages }
}

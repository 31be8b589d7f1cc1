// The columns of an imported file by position, for the pages that show or use every column of the
// file (the t-test grid, the IVRT wide layout, the randomisation list, the PBE page after a
// first-sheet read). The import's rows are keyed by header text: of two columns under one text they
// hold the first one's values, and a CSV field under an empty header they do not hold at all; the
// reply's `columns` list gives every column with its own values. Here each column also gets its
// name (columnNames), distinct within the file, so that two columns under one header are told
// apart wherever the user sees them ("weight" and "weight（第 4 列）").
import type { ImportColumn, ImportValue } from '../../api/importTypes'
import { columnNames } from './columnNames'

/** The parts of an import result read here. */
export interface PositionalSource {
  headers: readonly string[]
  data: ReadonlyArray<Record<string, unknown>>
  columns?: readonly ImportColumn[]
}

export interface FileColumn {
  /** The column's place in the file: the sheet column (A = 1) or the CSV field (1-based). */
  column: number
  /** The header cell's text; null when it gives no header. */
  header: string | null
  /** The name the page shows and looks the column up by; no other column of the file has it. */
  name: string
  /** The key of the import's rows that holds this column's values, or null. */
  key: string | null
  /** The column's value in data row k (null when empty). */
  cell(k: number): ImportValue
}

const own = (row: Record<string, unknown> | undefined, key: string): ImportValue =>
  row && Object.prototype.hasOwnProperty.call(row, key) ? ((row[key] ?? null) as ImportValue) : null

/** "第 4 列". */
export const columnPlace = (column: number) => `第 ${column} 列`

/** Every column of the file in file order, each with its own values and a distinct name. */
export function fileColumns(file: PositionalSource): FileColumn[] {
  const listed: ReadonlyArray<ImportColumn> =
    file.columns ?? file.headers.map((h, i) => ({ column: i + 1, header: h, key: h, cells: null }))
  // A sheet column without a header is keyed by this same name.
  const names = columnNames(listed)
  return listed.map((c, i) => {
    const key = c.key
    const cells = c.cells
    return {
      column: c.column,
      header: c.header,
      name: names[i],
      key,
      cell: key !== null ? (k: number) => own(file.data[k] as Record<string, unknown> | undefined, key) : (k: number) => (cells?.[k] ?? null),
    }
  })
}

/** One data row of the file as cells in column order. */
export const positionalRow = (columns: readonly FileColumn[], k: number): ImportValue[] => columns.map((c) => c.cell(k))

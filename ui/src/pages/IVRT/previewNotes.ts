// The notes the IVRT preview shows for a file: the import's messages (without the IVPT column
// check), made to agree with what the run reads.
//
// The import's note on a header text over several columns says that only the first of them was
// read. That holds for the cell, label, area, time and release columns (the mapping reads the first
// column of such a name) and for columns the run does not read at all. In the wide layout, though,
// every column whose header is a time is a time point, a repeated one too: for those columns the
// import's note is replaced by the page's note, which says that each column is read and names them
// as the preview shows them.
import type { ValidationSummary } from '../../api/importTypes'
import type { FileColumn } from '../../components/analysis/fileColumns'
import { columnList, columnNameNotes, importNotes, REPEAT_NOTES } from '../../components/analysis/importNotes'
import { readIvrtColumns, type IvrtSourceFile } from './mapRows'

/** The import's note on the repeated texts past the ones it notes one by one. */
const MORE_REPEATS = /^(提示: 另有 )(\d+)( 组表头重复，每组只读取了第一列)/

/** The columns of each header text over several columns, in the order in which the texts first appear. */
function repeatedHeaders(columns: readonly FileColumn[]): FileColumn[][] {
  const byHeader = new Map<string, FileColumn[]>()
  for (const c of columns) {
    if (c.header === null) continue
    const group = byHeader.get(c.header)
    if (group) group.push(c)
    else byHeader.set(c.header, [c])
  }
  return [...byHeader.values()].filter((g) => g.length > 1)
}

export function ivrtPreviewNotes(file: IvrtSourceFile, validation: Partial<Pick<ValidationSummary, 'header_errors'>> | null | undefined): string[] {
  const notes = importNotes(validation)
  const reading = readIvrtColumns(file)
  if (!reading.ok || reading.layout !== 'wide') return notes

  // The repeated texts whose columns are all read: the time columns. The import notes the first
  // REPEAT_NOTES repeated texts one by one and counts the others in one note.
  const timeColumns = new Set(reading.times.map((t) => reading.columns[t.at]))
  const read: FileColumn[][] = []
  let counted = 0
  repeatedHeaders(reading.columns).forEach((group, i) => {
    if (!timeColumns.has(group[0])) return
    read.push(group)
    if (i >= REPEAT_NOTES) counted++
  })
  if (read.length === 0) return notes

  const replaced = read.map((group) => `提示: ${columnList(group.map((c) => c.column))}的表头都是 `)
  const kept = notes.flatMap((m) => {
    if (replaced.some((start) => m.startsWith(start))) return []
    const more = counted > 0 ? MORE_REPEATS.exec(m) : null
    if (!more) return [m]
    const left = Number(more[2]) - counted
    return left > 0 ? [m.replace(MORE_REPEATS, `$1${left}$3`)] : []
  })
  return [...kept, ...columnNameNotes(read.flat())]
}

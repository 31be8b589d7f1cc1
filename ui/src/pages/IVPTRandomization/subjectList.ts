// The imported subject list as the page shows, randomises and exports it: every column of the file
// in file order, each under a name no other column has ("weight", "weight（第 4 列）", "列 2" for a
// column without a header), and one row object per data row keyed by those names. The
// configuration (subject column, strata, bins) and the workbook look columns up by these names, so
// two columns under one header never share a value.
import type { FileImportResult } from '../../api/command-bridge'
import { fileColumns, type FileColumn } from '../../components/analysis/fileColumns'
import { positionalNotes } from '../../components/analysis/importNotes'
import type { ImportRowValues } from './randomization'

export interface SubjectList {
  name: string
  /** The column names in file order, distinct within the file. */
  headers: string[]
  /** One object per data row (valid and invalid rows alike), holding every column under its name. */
  rows: ImportRowValues[]
  /** What the user should know about the file's columns and sheets, in Chinese. */
  notes: string[]
}

/**
 * The list of an import result. The result's row objects are taken over, not copied (a copy of a
 * 100,000-row list would cost the page a noticeable pause and twice the memory): a column whose
 * values the rows do not hold under its name (a later column under a repeated header, a CSV field
 * under an empty header) is added to every row under its name.
 */
export function subjectList(file: Pick<FileImportResult, 'name' | 'headers' | 'data' | 'validation' | 'columns'>): SubjectList {
  const columns = fileColumns(file)
  const rows = file.data as ImportRowValues[]
  const added = columns.filter((c) => c.key !== c.name)
  if (added.length > 0) addByName(rows, added)
  return {
    name: file.name,
    headers: columns.map((c) => c.name),
    rows,
    notes: positionalNotes(file.validation, columns),
  }
}

function addByName(rows: ImportRowValues[], added: readonly FileColumn[]) {
  // The names never take a header the file gives, so no name is another column's key; still, all of
  // a row's values are read before any is written, so that none could be overwritten.
  const values: unknown[] = new Array(added.length)
  for (let k = 0; k < rows.length; k++) {
    for (let i = 0; i < added.length; i++) values[i] = added[i].cell(k)
    const row = rows[k]
    for (let i = 0; i < added.length; i++) row[added[i].name] = values[i]
  }
}

// The one naming of a table's columns that every page shows. The import names a sheet's columns
// without a header the same way (its keys for them are these names), and both sides are checked
// against one table of cases (tests/native/import/data/column-names.json).
//
// A header is given when it is not blank. In file order:
// - a given header not named yet is the column's name, exactly as written;
// - a given header named before (a repeated header) becomes "{header}（第 {column} 列）", then
//   "{header}（第 {column} 列 2）", "… 3）", … while that is a given header or a name already made;
// - a column without a given header is "列 {column}", then "列 {column}（空表头）",
//   "列 {column}（空表头 2）", … while that is a given header or a name already made.
// So a made-up name never equals a header that the file gives any column.

/**
 * Unicode White_Space, the characters the import trims: not JavaScript's trim(), which also takes
 * U+FEFF and leaves U+0085.
 */
const BLANK = /^[\t\n\v\f\r \u0085\u00a0\u1680\u2000-\u200a\u2028\u2029\u202f\u205f\u3000]*$/

/** Whether a text is empty or holds nothing but Unicode white space. */
export const isBlankText = (text: string) => BLANK.test(text)

/** A column as its header row gives it. */
export interface ColumnHead {
  /** Its place in the file: the sheet column (A = 1) or the CSV field (1-based). */
  column: number
  /** The header cell's text; null when the cell gives none. */
  header: string | null
}

const given = (c: ColumnHead): c is ColumnHead & { header: string } => c.header !== null && !isBlankText(c.header)

/** The k-th name tried for a column that cannot have its header (k = 0, 1, 2, …). */
function madeUp(c: ColumnHead, k: number): string {
  if (given(c)) return `${c.header}（第 ${c.column} 列${k === 0 ? '' : ` ${k + 1}`}）`
  if (k === 0) return `列 ${c.column}`
  return `列 ${c.column}（空表头${k === 1 ? '' : ` ${k}`}）`
}

/** One name per column, in the order given; no two alike. */
export function columnNames(columns: readonly ColumnHead[]): string[] {
  const taken = new Set<string>()
  for (const c of columns) if (given(c)) taken.add(c.header)
  const named = new Set<string>()
  return columns.map((c) => {
    if (given(c) && !named.has(c.header)) {
      named.add(c.header)
      return c.header
    }
    let name = madeUp(c, 0)
    for (let k = 1; taken.has(name); k++) name = madeUp(c, k)
    taken.add(name)
    return name
  })
}

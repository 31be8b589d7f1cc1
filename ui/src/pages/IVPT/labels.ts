// Rows whose treat label makes them neither test nor reference. The calculation keeps such rows:
// they count in the number of records and donors, and in an unbalanced design they enter the
// regression with 0 in the treatment column, exactly like reference rows (and so change df and
// every estimate). A single "R " with a trailing blank is enough to turn a balanced study into an
// unbalanced one, so the preview names these rows before the run, and every result computed with
// them names them again, also when it is reopened from the history.
import type { IvptDataRow, IvptResult } from '../../api/command-bridge'
import { designOf, isBalanced } from './display'
import { mapImportToIvptData, productOfLabel, validRowNumbers, type IvptImport } from './mapping'

/** One named row: its row in the file and its label (cut to `LABEL_SHOWN` characters). */
export interface UnassignedLabelRow {
  row: number
  label: string
  /** the label was longer and is cut */
  cut?: true
}

/** How many rows carry such a label, and the first few of them; kept with a result. */
export interface UnassignedLabels {
  count: number
  first: UnassignedLabelRow[]
}

/** How many rows are named one by one. */
export const LABELS_NAMED = 5
/** A label is shown with at most this many characters (a cell may hold megabytes of text). */
export const LABEL_SHOWN = 32

const isFiniteNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

/** A log value is there when supplied and finite, or computable from a positive finite value. */
const hasLog = (log: number | null | undefined, value: number) => isFiniteNumber(log) || (isFiniteNumber(value) && value > 0)

/** Whether the calculation keeps the row: both log values there, supplied or computed. */
export const calculationKeeps = (row: IvptDataRow) => hasLog(row.lamt, row.amt) && hasLog(row.ljmax, row.jmax)

function shownLabel(label: string, row: number): UnassignedLabelRow {
  const chars = Array.from(label)
  return chars.length > LABEL_SHOWN ? { row, label: chars.slice(0, LABEL_SHOWN).join(''), cut: true } : { row, label }
}

/**
 * The rows the calculation keeps whose label is neither T nor R; `numbers[k]` is the file's row
 * number of `rows[k]`.
 */
export function unassignedLabelsOf(rows: readonly IvptDataRow[], numbers: readonly number[], named = LABELS_NAMED): UnassignedLabels {
  const out: UnassignedLabels = { count: 0, first: [] }
  rows.forEach((row, k) => {
    if (productOfLabel(row.treat) !== null || !calculationKeeps(row)) return
    if (out.first.length < named) out.first.push(shownLabel(row.treat, numbers[k] ?? k + 2))
    out.count++
  })
  return out
}

/**
 * The design the calculation will find: balanced when every donor's number of test rows and of
 * reference rows is one and the same count (rows of other labels are not counted).
 */
export function balancedByLabels(rows: readonly IvptDataRow[]): boolean {
  const test = new Map<number, number>()
  const reference = new Map<number, number>()
  for (const row of rows) {
    if (!calculationKeeps(row)) continue
    const product = productOfLabel(row.treat)
    if (product === null) continue
    const counts = product === 'T' ? test : reference
    counts.set(row.donor, (counts.get(row.donor) ?? 0) + 1)
  }
  return new Set([...test.values(), ...reference.values()]).size === 1
}

/** What the preview names for a file: the rows and the design they end up in; null when none. */
export function unassignedLabelsOfFile(file: IvptImport): { found: UnassignedLabels; balanced: boolean } | null {
  let rows: IvptDataRow[]
  try {
    rows = mapImportToIvptData(file)
  } catch {
    // no treat column, or no valid row: nothing will be calculated
    return null
  }
  const found = unassignedLabelsOf(rows, validRowNumbers(file.data, file.validation))
  return found.count > 0 ? { found, balanced: balancedByLabels(rows) } : null
}

/** A label in quotes, as JSON writes it, so that blanks stay visible and control characters show. */
const quoted = (r: UnassignedLabelRow) => {
  const text = JSON.stringify(r.label)
  return r.cut ? `${text.slice(0, -1)}…"` : text
}

/**
 * The notice: how many rows, the first few with their row in the file and quoted label, what
 * happens to them in the design at hand, and what to do.
 */
export function unassignedLabelText(found: UnassignedLabels, balanced: boolean): string {
  const listed = found.first.map((r) => `第 ${r.row} 行 ${quoted(r)}`).join('、')
  const more = found.count > found.first.length ? ' 等' : ''
  const effect = balanced
    ? '这些行计入总例数和供体数，但不计入受试制剂或参比制剂的均值、变异和置信区间'
    : '这些行按参比制剂计入例数、自由度和回归，数据按不平衡设计计算，所有结果都会因此改变'
  const rows = listed === '' ? '' : `（${listed}${more}）`
  return `有 ${found.count} 行的制剂标签既不是 T 也不是 R${rows}，${effect}；如非有意，请在文件中改为 T 或 R 后重新计算`
}

/**
 * The notice of a result, or null: none when the result was calculated without such rows, or was
 * stored before the rows were kept with it. The design is the one the calculation found.
 */
export function resultLabelNotice(result: {
  unassignedLabels?: unknown
  details: { jmax?: Pick<IvptResult, 'dataType'>; amt?: Pick<IvptResult, 'dataType'> }
}): string | null {
  const kept = result.unassignedLabels as Partial<UnassignedLabels> | null | undefined
  if (!kept || typeof kept.count !== 'number' || kept.count <= 0 || !Array.isArray(kept.first)) return null
  // a stored record is read back from local storage: only well-formed entries are named
  const first = kept.first.filter((r): r is UnassignedLabelRow => typeof r?.row === 'number' && typeof r?.label === 'string')
  return unassignedLabelText({ count: kept.count, first }, isBalanced(designOf(result.details.jmax, result.details.amt)))
}

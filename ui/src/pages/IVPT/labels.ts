// Rows whose treat label makes them neither test nor reference. The calculation keeps such rows:
// they count in the number of records and donors and stand in the raw data; in a balanced design
// nothing else sees them, in an unbalanced design they enter the regression with 0 in the
// treatment column and so every estimate drawn from it. They never count as test or reference
// rows, so N_test, N_ref and the within-reference deviation SWR leave them out (a donor that holds
// only such rows still counts in the degrees of freedom of SWR in an unbalanced design). A single
// "R " with a trailing blank is enough to turn a balanced study into an unbalanced one, so the
// preview names these rows before the run, and every result computed with them names them again,
// also when it is reopened from the history.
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

/**
 * Whether some donor holds only rows of other labels: it counts in N_donors through them alone,
 * and in an unbalanced design in the degrees of freedom of SWR (N_ref − N_donors).
 */
export function hasOwnDonors(rows: readonly Pick<IvptDataRow, 'donor' | 'treat'>[]): boolean {
  const assigned = new Set<number>()
  const others = new Set<number>()
  for (const row of rows) (productOfLabel(row.treat) === null ? others : assigned).add(row.donor)
  for (const donor of others) if (!assigned.has(donor)) return true
  return false
}

/** What decides the effect of these rows: the design, and whether a donor holds only such rows. */
export interface LabelContext {
  balanced: boolean
  ownDonors: boolean
}

/** What the preview names for a file: the rows and what they meet; null when none. */
export function unassignedLabelsOfFile(file: IvptImport): { found: UnassignedLabels; context: LabelContext } | null {
  let rows: IvptDataRow[]
  try {
    rows = mapImportToIvptData(file)
  } catch {
    // no treat column, or no valid row: nothing will be calculated
    return null
  }
  const found = unassignedLabelsOf(rows, validRowNumbers(file.data, file.validation))
  if (found.count === 0) return null
  return { found, context: { balanced: balancedByLabels(rows), ownDonors: hasOwnDonors(rows.filter(calculationKeeps)) } }
}

/** The figures of a result that the notice names, with the result keys that hold them. */
export const LABEL_FIGURES = {
  nTotal: { name: '总例数 N_total', keys: ['nTotal'] },
  nDonors: { name: '供体数 N_donors', keys: ['nDonors'] },
  rawData: { name: '原始数据', keys: ['rawData'] },
  nTest: { name: 'N_test', keys: ['nTest'] },
  nRef: { name: 'N_ref', keys: ['nRef', 'rStar'] },
  swr: { name: 'SWR', keys: ['swr', 'swr2'] },
  means: { name: '均值', keys: ['testMean', 'refMean'] },
  pointEst: { name: '点估计', keys: ['ihat', 'pointEst', 'lPointEst'] },
  se: { name: 'SE', keys: ['se'] },
  df: { name: 'df', keys: ['df', 'tValue90', 'tValue95'] },
  intervals: { name: '置信区间', keys: ['ci90Lower', 'ci90Upper', 'ci95Lower', 'ci95Upper'] },
  ub: { name: '上界', keys: ['ub'] },
  conclusion: { name: '结论', keys: ['beConclusion'] },
} as const satisfies Record<string, { name: string; keys: readonly (keyof IvptResult)[] }>

export type LabelFigure = keyof typeof LABEL_FIGURES

/** What these rows do to the figures of a result. */
export interface LabelEffect {
  /** figures that count them */
  counted: LabelFigure[]
  /** figures drawn from the regression that they enter (unbalanced design) */
  regression: LabelFigure[]
  /** SWR is computed from the R rows alone, but donors holding only such rows count in its degrees of freedom */
  swrDegrees: boolean
  /** figures that are what they would be without these rows */
  unchanged: LabelFigure[]
}

const ESTIMATES: LabelFigure[] = ['means', 'pointEst', 'se', 'df', 'intervals', 'ub', 'conclusion']

/**
 * What the calculation does with these rows. Balanced: the means, the donor differences, SWR and
 * its degrees of freedom use the T and R rows only. Unbalanced: the regression takes every row;
 * SWR uses the R rows, over N_ref − N_donors degrees of freedom.
 */
export function labelEffect({ balanced, ownDonors }: LabelContext): LabelEffect {
  const counted: LabelFigure[] = ['nTotal', 'nDonors', 'rawData']
  if (balanced) return { counted, regression: [], swrDegrees: false, unchanged: ['nTest', 'nRef', 'swr', ...ESTIMATES] }
  return { counted, regression: ESTIMATES, swrDegrees: ownDonors, unchanged: ownDonors ? ['nTest', 'nRef'] : ['nTest', 'nRef', 'swr'] }
}

const LATIN_END = /[\w)]$/
const LATIN_START = /^[\w(]/
/** Joins two pieces of a sentence, with a blank where Latin text meets Chinese. */
const glue = (a: string, b: string) => (LATIN_END.test(a) || LATIN_START.test(b) ? `${a} ${b}` : a + b)

/** "A、B 和 C" */
function figureList(figures: readonly LabelFigure[]): string {
  const names = figures.map((f) => LABEL_FIGURES[f].name)
  if (names.length < 2) return names.join('')
  return glue(glue(names.slice(0, -1).join('、'), '和'), names[names.length - 1])
}

function effectText(context: LabelContext): string {
  const e = labelEffect(context)
  let counted = glue(`${context.balanced ? '平衡' : '非平衡'}设计下，它们计入`, figureList(e.counted))
  if (e.regression.length > 0) counted += `，并以处理列取 0 进入回归，${glue(figureList(e.regression), '都由这一回归得出')}`
  const parts = [counted, glue('不影响', figureList(e.unchanged))]
  if (e.swrDegrees) parts.push('SWR 只由 R 行计算，但只有这些行的供体也计入其自由度 N_ref − N_donors')
  return parts.join('；')
}

/** Characters a reader cannot see (controls, format characters, line separators), written as escapes. */
const INVISIBLE = /[\p{Cc}\p{Cf}\p{Zl}\p{Zp}]/gu
const ESCAPES: Record<string, string> = { '\t': '\\t', '\n': '\\n', '\r': '\\r' }
const visible = (label: string) => label.replace(INVISIBLE, (c) => ESCAPES[c] ?? `\\u${c.codePointAt(0)!.toString(16).padStart(4, '0')}`)

/** A label in quotes as the file writes it (blanks and quote marks too); only invisible characters are escaped. */
const quoted = (r: UnassignedLabelRow) => `"${visible(r.label)}${r.cut ? '…' : ''}"`

/** "第 15 行" with no-break spaces, so that a line never breaks inside a row reference. */
const rowRef = (row: number) => `第\u00a0${row}\u00a0行`

/**
 * The notice: how many rows, the first few with their row in the file and quoted label, which
 * figures they enter and which they leave unchanged in the design at hand, and what to do.
 */
export function unassignedLabelText(found: UnassignedLabels, context: LabelContext): string {
  const listed = found.first.map((r) => `${rowRef(r.row)} ${quoted(r)}`).join('、')
  const more = found.count > found.first.length ? ' 等' : ''
  const rows = listed === '' ? '' : `（${listed}${more}）`
  return (
    `有 ${found.count} 行的制剂标签既不是 T 也不是 R${rows}，既不属于受试制剂也不属于参比制剂：` +
    `${effectText(context)}；如非有意，请在文件中改为 T 或 R 后重新计算`
  )
}

/**
 * The notice of a result, or null: none when the result was calculated without such rows, or was
 * stored before the rows were kept with it. The design is the one the calculation found; whether
 * a donor holds only such rows is read from the result's raw data (when that is missing, the
 * notice claims nothing about SWR).
 */
export function resultLabelNotice(result: {
  unassignedLabels?: unknown
  details: { jmax?: Pick<IvptResult, 'dataType' | 'rawData'>; amt?: Pick<IvptResult, 'dataType' | 'rawData'> }
}): string | null {
  const kept = result.unassignedLabels as Partial<UnassignedLabels> | null | undefined
  if (!kept || typeof kept.count !== 'number' || kept.count <= 0 || !Array.isArray(kept.first)) return null
  // a stored record is read back from local storage: only well-formed entries are named
  const first = kept.first.filter((r): r is UnassignedLabelRow => typeof r?.row === 'number' && typeof r?.label === 'string')
  const { jmax, amt } = result.details
  const raw = jmax?.rawData ?? amt?.rawData
  const ownDonors = Array.isArray(raw) ? hasOwnDonors(raw.filter((r) => typeof r?.treat === 'string')) : true
  return unassignedLabelText({ count: kept.count, first }, { balanced: isBalanced(designOf(jmax, amt)), ownDonors })
}

// Number texts of the IVRT views. Values that the calculation could not give arrive as null.
import type { IvrtStage } from '../../api/command-bridge'
import { decidingPlaces, meetsRange, type AcceptanceRange } from '../../utils/acceptanceLimits'

type MaybeNumber = number | null | undefined

const isFiniteNumber = (v: MaybeNumber): v is number => typeof v === 'number' && Number.isFinite(v)

/** v with d decimals; "N/A" when v is missing or not finite. */
export function fixed(v: MaybeNumber, d = 4): string {
  return isFiniteNumber(v) ? v.toFixed(d) : 'N/A'
}

/**
 * v rounded to 5 significant digits in its shortest form (12.3457 → "12.346", 140.0000 → "140");
 * a text is read as a number first; "-" when missing or not a number.
 */
export function significant(v: MaybeNumber | string): string {
  if (v === null || v === undefined) return '-'
  if (typeof v === 'string' && v.trim() === '') return '-'
  const x = typeof v === 'string' ? Number(v) : v
  if (!Number.isFinite(x)) return '-'
  return String(Number(x.toPrecision(5)))
}

const RATIO_RANGE = { lower: 0.75, upper: 1.3333 }
const PERCENT_RANGE = { lower: 75, upper: 133.33 }

/** The equivalence range of one ratio (0.75 to 1.3333, both included, up to rounding as the verdict). */
export const ratioInRange = (ratio: MaybeNumber): boolean => meetsRange(ratio, RATIO_RANGE)

/** The equivalence range of a value in per cent (75 to 133.33, both included, up to rounding as the verdict). */
export const percentInRange = (pct: MaybeNumber): boolean => meetsRange(pct, PERCENT_RANGE)

type IntervalEnd = 'lower' | 'upper'
type Ends = Pick<IvrtStage, 'ci90Lower' | 'ci90Upper'>

/** The limit each end of the interval is judged against, for a ratio and for its per cent. */
const END_RANGES: Record<'ratio' | 'percent', Record<IntervalEnd, AcceptanceRange>> = {
  ratio: { lower: { lower: RATIO_RANGE.lower }, upper: { upper: RATIO_RANGE.upper } },
  percent: { lower: { lower: PERCENT_RANGE.lower }, upper: { upper: PERCENT_RANGE.upper } },
}

/**
 * An end of the 90% interval in per cent, as it is shown beside the verdict: `places` decimals
 * (2 unless stated) and "%", more where those would read as the other side of its limit than the
 * verdict (74.999 % is written "74.999%", not "75.00%"); "N/A" when missing.
 */
export function intervalEndText(pct: MaybeNumber, end: IntervalEnd, places = 2): string {
  if (!isFiniteNumber(pct)) return 'N/A'
  return `${pct.toFixed(decidingPlaces(pct, places, END_RANGES.percent[end]))}%`
}

/**
 * The ends of the 90% interval that a ratio is: the sorted ratio at the lower or the upper rank,
 * or any ratio equal to it (a tie with an end is the same figure and is written the same way).
 */
export function intervalEndsOf(ratio: MaybeNumber, stage: Ends): IntervalEnd[] {
  if (!isFiniteNumber(ratio)) return []
  const ends: IntervalEnd[] = []
  if (ratio === stage.ci90Lower) ends.push('lower')
  if (ratio === stage.ci90Upper) ends.push('upper')
  return ends
}

/**
 * The decimals of a ratio (`scale` "ratio") or of its per cent ("percent") among the ratios: the
 * fixed `places`, and for a ratio that is an end of the interval, more where those would read as
 * the other side of the end's limit than the verdict (as the interval itself is written).
 */
function ratioPlaces(value: number, ratio: number, places: number, stage: Ends, scale: 'ratio' | 'percent'): number {
  return Math.max(places, ...intervalEndsOf(ratio, stage).map((end) => decidingPlaces(value, places, END_RANGES[scale][end])))
}

/** A ratio with `places` decimals (an interval end with the digits that decide it); "N/A" when missing. */
export function ratioText(ratio: MaybeNumber, places: number, stage: Ends): string {
  return isFiniteNumber(ratio) ? ratio.toFixed(ratioPlaces(ratio, ratio, places, stage, 'ratio')) : 'N/A'
}

/**
 * A ratio in per cent with `places` decimals (2 unless stated) and "%", an interval end with the
 * digits that decide it (74.996 % is written "74.996%", not "75.00%"); "N/A" when missing.
 */
export function ratioPercentText(ratio: MaybeNumber, stage: Ends, places = 2): string {
  if (!isFiniteNumber(ratio)) return 'N/A'
  const pct = ratio * 100
  return `${pct.toFixed(ratioPlaces(pct, ratio, places, stage, 'percent'))}%`
}

/** Test mean ÷ reference mean × 100 with 2 decimals and "%"; "N/A" when the reference mean is 0 or missing. */
export function meanRatioText(testMean: MaybeNumber, refMean: MaybeNumber): string {
  if (!isFiniteNumber(testMean) || !isFiniteNumber(refMean) || refMean === 0) return 'N/A'
  return `${((testMean / refMean) * 100).toFixed(2)}%`
}

/** Arithmetic mean, summed in order; null when the list is empty or holds a missing value. */
export function meanOf(values: readonly MaybeNumber[]): number | null {
  let sum = 0
  for (const v of values) {
    if (!isFiniteNumber(v)) return null
    sum += v
  }
  return values.length > 0 ? sum / values.length : null
}

export { isFiniteNumber }

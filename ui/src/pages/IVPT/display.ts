// The display rules shared by every IVPT view, chart and report: which method an endpoint uses,
// which design a file has, and the range checks of the shown numbers. The conclusion itself is
// always the calculation's `beConclusion`; these checks only mark the numbers.
import type { IvptResult } from '../../api/command-bridge'
import { decidingPlaces, meetsRange, thresholdPlaces, type AcceptanceRange } from '../../utils/acceptanceLimits'

export const SWR_THRESHOLD = 0.294
export const LOWER_LIMIT = 0.8
export const UPPER_LIMIT = 1.25

export type Method = 'SABE' | 'ABE'

const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

/** SABE when swr ≥ 0.294; a missing swr counts as below. */
export function methodOf(r: Pick<IvptResult, 'swr'>): Method {
  return isNumber(r.swr) && r.swr >= SWR_THRESHOLD ? 'SABE' : 'ABE'
}

export const isSabe = (r: Pick<IvptResult, 'swr'>) => methodOf(r) === 'SABE'

/** The file's design: the Jmax record's, else the AMT record's, else "Unknown". */
export function designOf(jmax: Pick<IvptResult, 'dataType'> | undefined, amt: Pick<IvptResult, 'dataType'> | undefined): string {
  return jmax?.dataType || amt?.dataType || 'Unknown'
}

export const isBalanced = (dataType: string) => dataType === 'Balanced'

/** The limits each figure is judged against: the point estimate both, each interval end its own. */
export const POINT_RANGE: AcceptanceRange = { lower: LOWER_LIMIT, upper: UPPER_LIMIT }
export const CI_LOWER_RANGE: AcceptanceRange = { lower: LOWER_LIMIT }
export const CI_UPPER_RANGE: AcceptanceRange = { upper: UPPER_LIMIT }

// Both bounds included; a figure within rounding of a limit counts as on it, as in the conclusion.
export const pointInRange = (r: Pick<IvptResult, 'pointEst'>) => meetsRange(r.pointEst, POINT_RANGE)

export const intervalInRange = (r: Pick<IvptResult, 'ci90Lower' | 'ci90Upper'>) =>
  meetsRange(r.ci90Lower, CI_LOWER_RANGE) && meetsRange(r.ci90Upper, CI_UPPER_RANGE)

/**
 * The reference-scaled bound passes at 0 or below, compared exactly (the tolerance of a limit of 0
 * is 0): a bound of 1e-9 fails and must not read 0.
 */
const BOUND_RANGE: AcceptanceRange = { upper: 0 }

/**
 * The decimals of sWR wherever it is shown (it always stands beside the method it chooses): the
 * setting's `places`, or more where those would make it read as the other side of 0.294 than the
 * method (0.29399995 reads 0.294 beside ABE; it is written 0.29399995).
 */
export const swrPlaces = (swr: number | null | undefined, places: number) => thresholdPlaces(swr, places, SWR_THRESHOLD)

/**
 * The decimals of sWR, the point estimate, the interval ends and the reference-scaled bound where
 * they stand beside their marks: the setting's `places`, or more where those would make a figure
 * read as the other side of its limit or threshold than its mark (a point estimate of 0.7999 with
 * 2 decimals reads 0.8 beside ✗; it is written 0.7999).
 */
export function figurePlaces(r: Pick<IvptResult, 'pointEst' | 'ci90Lower' | 'ci90Upper'> & Partial<Pick<IvptResult, 'ub' | 'swr'>>, places: number) {
  return {
    swr: swrPlaces(r.swr, places),
    pointEst: decidingPlaces(r.pointEst, places, POINT_RANGE),
    ci90Lower: decidingPlaces(r.ci90Lower, places, CI_LOWER_RANGE),
    ci90Upper: decidingPlaces(r.ci90Upper, places, CI_UPPER_RANGE),
    ub: decidingPlaces(r.ub, places, BOUND_RANGE),
  }
}

export const boundPasses = (r: Pick<IvptResult, 'ub'>) => isNumber(r.ub) && r.ub <= 0

const zeroOrMissing = (v: number | null | undefined) => v === 0 || v === null || v === undefined

/**
 * Whether the calculation formed an estimate and interval. Without one (fewer than two donors with
 * both products) the interval limits are missing and df and SE are 0; the record's point estimate
 * 1 and its zero means, difference and t values are then stand-ins, not results. (A record that
 * went through `shownResult` has df and SE missing instead, and is recognised too; the
 * calculation itself never leaves df missing.)
 */
export const estimateFormed = (r: Pick<IvptResult, 'ci90Lower' | 'ci90Upper' | 'df' | 'se'>) =>
  !(r.ci90Lower == null && r.ci90Upper == null && zeroOrMissing(r.df) && zeroOrMissing(r.se))

export const NO_ESTIMATE_TEXT = '无法估计处理效应'
export const NO_ESTIMATE_REASON = `${NO_ESTIMATE_TEXT}：同时有受试制剂 (T) 和参比制剂 (R) 数据的供体少于 2 个，请补充数据后重新计算`

const STAND_IN_KEYS = ['ihat', 'lPointEst', 'pointEst', 'testMean', 'refMean', 'df', 'se', 'tValue90', 'tValue95'] as const

/**
 * The record as views and reports show it: without an estimate, the stand-in values become
 * missing (shown "N/A"); everything else is the record unchanged.
 */
export function shownResult<T extends IvptResult>(r: T): T {
  if (estimateFormed(r)) return r
  const out = { ...r }
  for (const key of STAND_IN_KEYS) (out as Record<string, unknown>)[key] = null
  return out
}

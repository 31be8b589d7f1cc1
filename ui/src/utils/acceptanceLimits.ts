// The rule by which the calculations hold a figure against an acceptance limit (the IVRT interval
// in per cent against 75 and 133.33, the IVPT point estimate and 90% interval against 0.8 and
// 1.25), repeated here so that the marks beside the shown figures agree with the calculation's
// verdict. The rule and its reasons live in src/stats/acceptance_limits.hpp; the two must not
// drift apart: a figure within 1e-12 (relative) of a limit counts as on it, the limits are
// inclusive, and a missing or undefined figure never meets a limit. Thresholds that choose a
// method (the IVPT sWR of 0.294) have no tolerance; `thresholdPlaces` writes the figures beside them.

/** Relative distance from a limit that is taken as rounding (as in acceptance_limits.hpp). */
export const LIMIT_ROUNDING_TOLERANCE = 1e-12

type MaybeNumber = number | null | undefined

const isFiniteNumber = (v: MaybeNumber): v is number => typeof v === 'number' && Number.isFinite(v)

/** value ≥ lower, a value below the (positive) limit by rounding only counting as on it. */
export const meetsLowerLimit = (value: MaybeNumber, lower: number): boolean =>
  isFiniteNumber(value) && (value >= lower || lower - value <= LIMIT_ROUNDING_TOLERANCE * lower)

/** value ≤ upper, a value above the (positive) limit by rounding only counting as on it. */
export const meetsUpperLimit = (value: MaybeNumber, upper: number): boolean =>
  isFiniteNumber(value) && (value <= upper || value - upper <= LIMIT_ROUNDING_TOLERANCE * upper)

/** The limits one figure is judged against: both for a point estimate, one for an interval end. */
export interface AcceptanceRange {
  lower?: number
  upper?: number
}

/** Whether a figure meets every limit of its range. */
export const meetsRange = (value: MaybeNumber, range: AcceptanceRange): boolean =>
  (range.lower === undefined || meetsLowerLimit(value, range.lower)) && (range.upper === undefined || meetsUpperLimit(value, range.upper))

// toFixed allows up to 100 decimals. A figure outside its limit by more than rounding differs from
// it within 14 significant digits; a figure beside an exact threshold of at least 0.1 reads as
// itself with 17 decimals (17 significant digits tell every double apart). So 20 decimals always
// suffice for the limits and thresholds used here.
const MOST_PLACES = 20

/**
 * The fewest decimals from `places` on at which the figure, rounded to them, `reads` as `side`;
 * `places` when none up to MOST_PLACES does.
 */
function placesReading(value: number, places: number, reads: (shown: number) => boolean, side: boolean): number {
  for (let d = places; d <= MOST_PLACES; d++) if (reads(Number(value.toFixed(d))) === side) return d
  return places
}

/**
 * The decimals to write a figure with beside its verdict: `places`, or, where the figure rounded to
 * `places` would read as lying on the other side of its limit than its verdict (a lower interval
 * end of 74.999 % written 75.00 % beside FAIL), the fewest decimals at which it reads right
 * (74.999 %). A figure on the limit up to rounding reads as the limit and keeps `places`.
 */
export function decidingPlaces(value: MaybeNumber, places: number, range: AcceptanceRange): number {
  if (!isFiniteNumber(value)) return places
  const readsMeeting = (shown: number) => (range.lower === undefined || shown >= range.lower) && (range.upper === undefined || shown <= range.upper)
  return placesReading(value, places, readsMeeting, meetsRange(value, range))
}

/**
 * The decimals to write a figure with beside a threshold it is compared with exactly, at or above
 * being one side (the IVPT sWR against 0.294, which chooses the reference-scaled method): `places`,
 * or, where the figure rounded to `places` would read as the other side (an sWR of 0.29399995
 * written 0.294 beside the average method), the fewest decimals at which it reads right
 * (0.29399995). There is no tolerance: the double just below the threshold is below it and reads so.
 */
export function thresholdPlaces(value: MaybeNumber, places: number, threshold: number): number {
  if (!isFiniteNumber(value)) return places
  return placesReading(value, places, (shown) => shown >= threshold, value >= threshold)
}

// The rule by which the calculations hold a figure against an acceptance limit (the IVRT interval
// in per cent against 75 and 133.33, the IVPT point estimate and 90% interval against 0.8 and
// 1.25), repeated here so that the marks beside the shown figures agree with the calculation's
// verdict. The rule and its reasons live in src/stats/acceptance_limits.hpp; the two must not
// drift apart: a figure within 1e-12 (relative) of a limit counts as on it, the limits are
// inclusive, and a missing or undefined figure never meets a limit.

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

// toFixed allows up to 100 decimals; a figure outside its limit by more than rounding differs from
// it within 14 significant digits, so 20 decimals always suffice for the limits used here.
const MOST_PLACES = 20

/**
 * The decimals to write a figure with beside its verdict: `places`, or, where the figure rounded to
 * `places` would read as lying on the other side of its limit than its verdict (a lower interval
 * end of 74.999 % written 75.00 % beside FAIL), the fewest decimals at which it reads right
 * (74.999 %). A figure on the limit up to rounding reads as the limit and keeps `places`.
 */
export function decidingPlaces(value: MaybeNumber, places: number, range: AcceptanceRange): number {
  if (!isFiniteNumber(value)) return places
  const meets = meetsRange(value, range)
  for (let d = places; d <= MOST_PLACES; d++) {
    const shown = Number(value.toFixed(d))
    const readsMeeting = (range.lower === undefined || shown >= range.lower) && (range.upper === undefined || shown <= range.upper)
    if (readsMeeting === meets) return d
  }
  return places
}

// The little arithmetic the IVPT views and reports do on result numbers; a missing value stays
// missing (never 0).
const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)

export const squared = (x: number | null | undefined): number | null => (isNumber(x) ? x * x : null)

export const difference = (a: number | null | undefined, b: number | null | undefined): number | null =>
  isNumber(a) && isNumber(b) ? a - b : null

/** X = Î² − SE² of the SABE bound. */
export const sabeX = (ihat: number | null | undefined, se: number | null | undefined): number | null =>
  isNumber(ihat) && isNumber(se) ? ihat * ihat - se * se : null

/** Y = −θ · Swr² of the SABE bound. */
export const sabeY = (theta: number | null | undefined, swr2: number | null | undefined): number | null =>
  isNumber(theta) && isNumber(swr2) ? -theta * swr2 : null

/** X'β = (|Î| + t · SE)² of the SABE bound. */
export const sabeXBeta = (ihat: number | null | undefined, t: number | null | undefined, se: number | null | undefined): number | null =>
  isNumber(ihat) && isNumber(t) && isNumber(se) ? (Math.abs(ihat) + t * se) ** 2 : null

/** r* − n, or null when either count is missing. */
export const countDifference = (a: number | null | undefined, b: number | null | undefined): number | null =>
  isNumber(a) && isNumber(b) ? a - b : null

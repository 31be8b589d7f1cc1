// The five distribution functions of the t-test tool, all from jStat, and the two t-test quantities
// built on them.
import jStat from 'jstat'

/** Φ, the standard normal distribution function. */
export const normalCdf = (x: number): number => jStat.normal.cdf(x, 0, 1)
/** Φ⁻¹, the standard normal quantile. */
export const normalInv = (p: number): number => jStat.normal.inv(p, 0, 1)
/** T(x; ν); ν may be non-integer. */
export const studentCdf = (x: number, df: number): number => jStat.studentt.cdf(x, df)
/** T⁻¹(p; ν); jStat inverts the regularised incomplete beta, so a non-integer ν (Welch) is fine. */
export const studentInv = (p: number, df: number): number => jStat.studentt.inv(p, df)
/** F(x; d1, d2). */
export const fCdf = (x: number, df1: number, df2: number): number => jStat.centralF.cdf(x, df1, df2)

/**
 * Two-sided P value 2·(1 − T(|t|; ν)). The upper tail is taken as 1 − T, so P loses digits below
 * about 1e-16; every text prints such a P as "<0.001". Not a number when t is not finite (zero spread).
 */
export function twoSidedP(t: number, df: number): number {
  if (!Number.isFinite(t) || !(df > 0)) return NaN
  return 2 * (1 - studentCdf(Math.abs(t), df))
}

/** Critical value T⁻¹(1 − α/2; ν); not a number without degrees of freedom. */
export function criticalT(alpha: number, df: number): number {
  if (!(df > 0)) return NaN
  return studentInv(1 - alpha / 2, df)
}

// Shapiro-Wilk normality test: tabled coefficients up to n = 20, Blom scores above, Royston's P.
import { ascending, mean } from './descriptive'
import { normalCdf, normalInv } from './distributions'
import type { NormalityResult } from './types'

/** Shapiro and Wilk's published coefficients a1 … a⌊n/2⌋ for n = 3 … 20 (their 1965 table, four decimals). */
export const shapiroWilkCoefficients: Readonly<Record<number, readonly number[]>> = {
  3: [0.7071],
  4: [0.6872, 0.1677],
  5: [0.6646, 0.2413],
  6: [0.6431, 0.2806, 0.0875],
  7: [0.6233, 0.3031, 0.1401],
  8: [0.6052, 0.3164, 0.1743, 0.0561],
  9: [0.5888, 0.3244, 0.1976, 0.0947],
  10: [0.5739, 0.3291, 0.2141, 0.1224, 0.0399],
  11: [0.5601, 0.3315, 0.226, 0.1429, 0.0695],
  12: [0.5475, 0.3325, 0.2347, 0.1586, 0.0922, 0.0303],
  13: [0.5359, 0.3325, 0.2412, 0.1707, 0.1099, 0.0539],
  14: [0.5251, 0.3318, 0.246, 0.1802, 0.124, 0.0727, 0.024],
  15: [0.515, 0.3306, 0.2495, 0.1878, 0.1353, 0.088, 0.0433],
  16: [0.5056, 0.329, 0.2521, 0.1939, 0.1447, 0.1005, 0.0593, 0.0196],
  17: [0.4968, 0.3273, 0.254, 0.1988, 0.1524, 0.1109, 0.0725, 0.0359],
  18: [0.4886, 0.3253, 0.2553, 0.2027, 0.1587, 0.1197, 0.0837, 0.0496, 0.0163],
  19: [0.4808, 0.3232, 0.2561, 0.2059, 0.1641, 0.1271, 0.0932, 0.0612, 0.0303],
  20: [0.4734, 0.3211, 0.2565, 0.2085, 0.1686, 0.1334, 0.1013, 0.0711, 0.0422, 0.014],
}

function shapiroWilkWeights(n: number): number[] {
  const k = Math.floor(n / 2)
  if (n <= 20) return [...shapiroWilkCoefficients[n]]
  // Above the table: Blom's approximation Φ⁻¹((i − 3/8)/(n + 1/4)) of the expected normal order
  // statistics, normalised to unit length (the Shapiro-Francia weights).
  const m: number[] = []
  for (let i = 1; i <= n; i++) m.push(normalInv((i - 0.375) / (n + 0.25)))
  let sumSq = 0
  for (const v of m) sumSq += v * v
  const norm = Math.sqrt(sumSq)
  const a: number[] = []
  for (let i = 1; i <= k; i++) a.push(m[n - i] / norm)
  return a
}

/**
 * P value of W for a sample of n ≥ 3 by Royston's normalising transformation (Applied Statistics
 * algorithm R94, 1995): a log-log form for n ≤ 11, a log form in ln n from 12 on; clamped to [0, 1].
 */
export function shapiroWilkPValue(w: number, n: number): number {
  if (w >= 1) return 1
  let p: number
  if (n <= 11) {
    const gamma = 0.459 * n - 2.273
    const wt = -Math.log(gamma - Math.log(1 - w))
    const mu = 0.544 - 0.39978 * n + 0.025054 * n ** 2 - 0.0006714 * n ** 3
    const sigma = Math.exp(1.3822 - 0.77857 * n + 0.062767 * n ** 2 - 0.0020322 * n ** 3)
    p = 1 - normalCdf((wt - mu) / sigma)
  } else {
    const l = Math.log(n)
    const mu = -1.5861 - 0.31082 * l - 0.083751 * l ** 2 + 0.0038915 * l ** 3
    const sigma = Math.exp(-0.4803 - 0.082676 * l + 0.0030302 * l ** 2)
    p = 1 - normalCdf((Math.log(1 - w) - mu) / sigma)
  }
  return Math.min(1, Math.max(0, p))
}

/** Sums over the sorted copy in ascending order. */
export function shapiroWilkTest(values: readonly number[], alpha = 0.05): NormalityResult {
  const n = values.length
  const pass: NormalityResult = { method: 'Shapiro-Wilk', statistic: 1, pValue: 1, isNormal: true }
  if (n < 3) return pass
  const x = ascending(values)
  const m = mean(x)
  let ss = 0
  for (const v of x) ss += (v - m) * (v - m)
  if (ss === 0) return pass
  const a = shapiroWilkWeights(n)
  let b = 0
  for (let i = 0; i < a.length; i++) b += a[i] * (x[n - 1 - i] - x[i])
  // The four-decimal coefficients do not square-sum to exactly one half, so W can exceed 1 by a
  // rounding margin; such a sample is as normal as it gets.
  const w = Math.min(1, (b * b) / ss)
  const pValue = shapiroWilkPValue(w, n)
  return { method: 'Shapiro-Wilk', statistic: w, pValue, isNormal: pValue > alpha }
}

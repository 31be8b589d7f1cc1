// Descriptive statistics of one sample and the small sums they share with the tests.
import type { DescriptiveStatistics } from './types'

// One test asks for the sorted copy of the same list several times (quartiles, Shapiro-Wilk, Q-Q
// points, box plot); inside `sortingOnce` those calls share one copy, so a sample of 100,000 values
// is sorted once rather than five times. Outside it every call sorts afresh.
let sharedSorts: WeakMap<readonly number[], number[]> | null = null

/**
 * Sorted copy; the input list is never changed, and callers never change the copy. The numbers
 * are sorted as a Float64Array (numeric order without a comparison function, several times faster
 * on large samples); equal values are the same number, so the copy is the one a comparison sort
 * gives, except that −0 comes before 0 (no text or sum tells them apart) and a value that is not a
 * number comes last (the samples hold finite numbers only).
 */
export function ascending(xs: readonly number[]): number[] {
  const shared = sharedSorts?.get(xs)
  if (shared) return shared
  const typed = Float64Array.from(xs).sort()
  // A plain loop: Array.from walks a typed array through its iterator, several times slower.
  const sorted = new Array<number>(typed.length)
  for (let i = 0; i < typed.length; i++) sorted[i] = typed[i]
  sharedSorts?.set(xs, sorted)
  return sorted
}

/** Runs `work` with sorted copies shared by list; the lists must not change while it runs. */
export function sortingOnce<T>(work: () => T): T {
  if (sharedSorts) return work()
  sharedSorts = new WeakMap()
  try {
    return work()
  } finally {
    sharedSorts = null
  }
}

/** Plain left-to-right sum: the order of the additions is part of the result's last digit. */
export function sum(xs: readonly number[]): number {
  let s = 0
  for (const x of xs) s += x
  return s
}

export function mean(xs: readonly number[]): number {
  return sum(xs) / xs.length
}

/** Sample standard deviation (divisor n − 1), two passes: mean first, then squared deviations. */
export function sampleSd(xs: readonly number[]): number {
  const m = mean(xs)
  let ss = 0
  for (const x of xs) ss += (x - m) * (x - m)
  return Math.sqrt(ss / (xs.length - 1))
}

/** Linear interpolation between neighbouring order statistics at p·(n − 1) (R's type 7). */
export function interpolatedQuantile(sorted: readonly number[], p: number): number {
  const n = sorted.length
  if (n === 0) return 0
  if (n === 1) return sorted[0]
  const h = p * (n - 1)
  const lo = Math.floor(h)
  const hi = Math.ceil(h)
  const f = h - lo
  if (lo === hi) return sorted[lo]
  return sorted[lo] * (1 - f) + sorted[hi] * f
}

/** Values added in input order; spread measures need n ≥ 2 and come out not a number below. */
export function describeSample(values: readonly number[]): DescriptiveStatistics {
  const n = values.length
  const sorted = ascending(values)
  const m = mean(values)
  let ss = 0
  for (const x of values) ss += (x - m) * (x - m)
  const variance = ss / (n - 1)
  const std = Math.sqrt(variance)
  const q1 = interpolatedQuantile(sorted, 0.25)
  const q3 = interpolatedQuantile(sorted, 0.75)
  let s3 = 0
  let s4 = 0
  for (const x of values) {
    const z = (x - m) / std
    s3 += z * z * z
    s4 += z * z * z * z
  }
  // Adjusted (sample) skewness and excess kurtosis, as SPSS and Excel's SKEW/KURT give them; they
  // need three and four values, below that they are not a number.
  const skewness = n < 3 ? NaN : (n / ((n - 1) * (n - 2))) * s3
  const kurtosis =
    n < 4
      ? NaN
      : ((n * (n + 1)) / ((n - 1) * (n - 2) * (n - 3))) * s4 - (3 * (n - 1) ** 2) / ((n - 2) * (n - 3))
  return {
    n,
    mean: m,
    median: interpolatedQuantile(sorted, 0.5),
    std,
    variance,
    se: std / Math.sqrt(n),
    min: n > 0 ? sorted[0] : NaN,
    max: n > 0 ? sorted[n - 1] : NaN,
    q1,
    q3,
    iqr: q3 - q1,
    skewness,
    kurtosis,
    cv: std / m,
  }
}

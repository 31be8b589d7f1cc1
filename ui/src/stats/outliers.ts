// Tukey's IQR fences: the outlier list, the box-plot summary and the normal Q-Q points of a sample.
import { ascending, interpolatedQuantile, mean, sampleSd } from './descriptive'
import { normalInv } from './distributions'
import type { BoxPlotStats, OutlierResult, QQPoint } from './types'

/** Fences q1 − 1.5·IQR and q3 + 1.5·IQR, quartiles interpolated; a value on a fence is inside. */
function fences(sorted: readonly number[]): { q1: number; q3: number; lower: number; upper: number } {
  const q1 = interpolatedQuantile(sorted, 0.25)
  const q3 = interpolatedQuantile(sorted, 0.75)
  const iqr = q3 - q1
  return { q1, q3, lower: q1 - 1.5 * iqr, upper: q3 + 1.5 * iqr }
}

/** Outliers in input order, with their positions. */
export function detectOutliersIqr(values: readonly number[]): OutlierResult {
  const { lower, upper } = fences(ascending(values))
  const outliers: number[] = []
  const outlierIndices: number[] = []
  values.forEach((v, i) => {
    if (v < lower || v > upper) {
      outliers.push(v)
      outlierIndices.push(i)
    }
  })
  return { outliers, outlierIndices, lowerBound: lower, upperBound: upper, hasOutliers: outliers.length > 0 }
}

/** One point per value, ascending; plotting positions (i + 0.5)/n (Hazen), sample standardised. */
export function qqPlotPoints(values: readonly number[]): QQPoint[] {
  const x = ascending(values)
  const n = x.length
  const m = mean(x)
  const s = sampleSd(x)
  return x.map((v, i) => ({ theoretical: normalInv((i + 0.5) / n), sample: (v - m) / s }))
}

/** Whiskers end at the extreme inliers; outliers ascending. */
export function boxPlotSummary(values: readonly number[]): BoxPlotStats {
  const x = ascending(values)
  const { q1, q3, lower, upper } = fences(x)
  const outliers = x.filter((v) => v < lower || v > upper)
  const inliers = x.filter((v) => v >= lower && v <= upper)
  const min = x.length > 0 ? x[0] : NaN
  const max = x.length > 0 ? x[x.length - 1] : NaN
  return {
    min,
    q1,
    median: interpolatedQuantile(x, 0.5),
    q3,
    max,
    outliers,
    whiskerLow: inliers.length > 0 ? inliers[0] : min,
    whiskerHigh: inliers.length > 0 ? inliers[inliers.length - 1] : max,
  }
}

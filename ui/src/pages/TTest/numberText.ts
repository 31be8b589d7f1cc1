// Number texts of the t-test views and reports.
import { confidencePercent, fixed, shortest } from '../../stats/numberText'

export { confidencePercent, fixed, shortest }

const missing = (x: number | null | undefined): x is null | undefined => x === null || x === undefined || Number.isNaN(x)

/** A statistic on screen: four decimals, "N/A" when missing or not a number. */
export const viewStat = (x: number | null | undefined): string => (missing(x) ? 'N/A' : fixed(x, 4))

/** A P value on screen: "< 0.001" below 0.001, else four decimals. */
export const viewP = (p: number | null | undefined): string => (missing(p) ? 'N/A' : p < 0.001 ? '< 0.001' : fixed(p, 4))

/** Fences, outlier values and chart tooltip numbers. */
export const fixed3 = (x: number): string => fixed(x, 3)

/** 1 − α/2 of the critical-value label. */
export const upperQuantileLevel = (alpha: number): string => fixed(1 - alpha / 2, 3)

// Number texts of the PBE views and reports. Every number the page shows goes through one of these.

type Numberish = number | null | undefined

const finite = (v: Numberish): v is number => typeof v === 'number' && Number.isFinite(v)

/** Fixed notation with `digits` decimals; "-" (or `missing`) for null or a value that is not finite. */
export function formatFixed(v: Numberish, digits = 6, missing = '-'): string {
  return finite(v) ? v.toFixed(digits) : missing
}

/**
 * Six decimals, in exponential notation for a value other than 0 below 0.0001 in size (1.234568e-5),
 * else fixed; "-" (or `missing`) for null or a value that is not finite.
 */
export function formatAdaptive(v: Numberish, missing = '-'): string {
  if (!finite(v)) return missing
  return v !== 0 && Math.abs(v) < 1e-4 ? v.toExponential(6) : v.toFixed(6)
}

/** The list's texts: an item keeps its numbers as texts; these are read again and shown with six decimals. */
export function formatListValue(v: unknown): string {
  if (v === undefined || v === null || v === '') return '-'
  const n = typeof v === 'number' ? v : Number(v)
  return Number.isNaN(n) || !Number.isFinite(n) ? '-' : n.toFixed(6)
}

/** Report numbers: like the views, with "N/A" for a missing value. */
export const formatPbeReportNumber = (v: Numberish) => formatAdaptive(v, 'N/A')
export const formatPbeReportFixed = (v: Numberish) => formatFixed(v, 6, 'N/A')

/**
 * A step result as text: a number in the shortest form that reads back as the same number
 * (0.0123, 1.5e-7), null as "null", a text unchanged.
 */
export function stepValueText(v: unknown): string {
  if (v === null || v === undefined) return 'null'
  return String(v)
}

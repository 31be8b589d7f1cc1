// Number texts shared by the t-test sentences, views and reports.

/**
 * Fixed decimals: JavaScript's toFixed rounds the exact double value, a tie away from zero, and
 * keeps the minus sign of a negative value that rounds to zero (−0.00001 → "-0.0000").
 */
export const fixed = (x: number, d: number): string => x.toFixed(d)

/** Shortest text that reads back as the same number (exponent below 1e-6 and from 1e21 up). */
export const shortest = (x: number): string => String(x)

/** The confidence level {cl} as a whole percentage. */
export const confidencePercent = (alpha: number): string => fixed((1 - alpha) * 100, 0)

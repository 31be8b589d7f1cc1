// Equal-variance test of two groups on absolute deviations from the group medians (the
// Brown-Forsythe form, which the texts call Levene; robust against non-normal groups).
import { ascending, interpolatedQuantile, mean } from './descriptive'
import { fCdf } from './distributions'
import type { LeveneResult } from './types'

/** Deviations summed in input order, group 1 first. */
export function leveneMedianTest(group1: readonly number[], group2: readonly number[], alpha = 0.05): LeveneResult {
  const n1 = group1.length
  const n2 = group2.length
  const big = n1 + n2
  const med1 = interpolatedQuantile(ascending(group1), 0.5)
  const med2 = interpolatedQuantile(ascending(group2), 0.5)
  const z1 = group1.map((x) => Math.abs(x - med1))
  const z2 = group2.map((x) => Math.abs(x - med2))
  const m1 = mean(z1)
  const m2 = mean(z2)
  const all = mean([...z1, ...z2])
  const between = n1 * (m1 - all) ** 2 + n2 * (m2 - all) ** 2
  let within = 0
  for (const z of z1) within += (z - m1) ** 2
  for (const z of z2) within += (z - m2) ** 2
  const df1 = 1
  const df2 = big - 2
  const msb = between / df1
  const msw = within / df2
  // No spread of the deviations within the groups: nothing to compare, so F = 0 and P = 1.
  const f = msw > 0 ? msb / msw : 0
  const pValue = 1 - fCdf(f, df1, df2)
  return { fStatistic: f, pValue, df1, df2, isEqual: pValue > alpha }
}

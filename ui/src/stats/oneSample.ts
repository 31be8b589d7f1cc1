// One-sample t-test against μ₀.
import { oneSampleConclusion } from './conclusions'
import { describeSample, sortingOnce } from './descriptive'
import { criticalT, twoSidedP } from './distributions'
import { boxPlotSummary, detectOutliersIqr, qqPlotPoints } from './outliers'
import { shapiroWilkTest } from './shapiroWilk'
import type { OneSampleTTestResult } from './types'

export interface OneSampleInput {
  data: readonly number[]
  mu0: number
  alpha: number
  variableName?: string
}

export function oneSampleTTest(input: OneSampleInput): OneSampleTTestResult {
  return sortingOnce(() => oneSampleTest(input))
}

function oneSampleTest(input: OneSampleInput): OneSampleTTestResult {
  const data = [...input.data]
  const n = data.length
  if (n < 2) throw new Error('样本量必须至少为 2')
  const { mu0, alpha } = input
  const descriptive = describeSample(data)
  const df = n - 1
  const t = (descriptive.mean - mu0) / descriptive.se
  const pValue = twoSidedP(t, df)
  const tCritical = criticalT(alpha, df)
  const meanDifference = descriptive.mean - mu0
  const margin = tCritical * descriptive.se
  const meanCI = { lower: descriptive.mean - margin, upper: descriptive.mean + margin }
  const diffCI = { lower: meanDifference - margin, upper: meanDifference + margin }
  // A P value that is not a number (zero spread) compares false: not significant.
  const isSignificant = pValue < alpha
  return {
    variableName: input.variableName ?? '观测变量',
    mu0,
    alpha,
    descriptive,
    normalityTest: shapiroWilkTest(data, alpha),
    outlierDetection: detectOutliersIqr(data),
    qqPlotData: qqPlotPoints(data),
    boxPlotData: boxPlotSummary(data),
    tStatistic: t,
    df,
    pValue,
    meanDifference,
    meanCI,
    diffCI,
    confidenceLevel: 1 - alpha,
    tCritical,
    isSignificant,
    conclusion: oneSampleConclusion({
      alpha,
      mu0,
      mean: descriptive.mean,
      t,
      df,
      p: pValue,
      diff: meanDifference,
      ci: diffCI,
      significant: isSignificant,
    }),
    rawData: data,
  }
}

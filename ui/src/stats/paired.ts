// Paired t-test: a one-sample test of the differences first minus second against 0.
import { pairedConclusion } from './conclusions'
import { describeSample, sortingOnce } from './descriptive'
import { criticalT, twoSidedP } from './distributions'
import { boxPlotSummary, detectOutliersIqr, qqPlotPoints } from './outliers'
import { shapiroWilkTest } from './shapiroWilk'
import type { PairedTTestResult } from './types'

export interface PairedInput {
  data1: readonly number[]
  data2: readonly number[]
  alpha: number
  variable1Name?: string
  variable2Name?: string
  variableName?: string
}

export function pairedTTest(input: PairedInput): PairedTTestResult {
  return sortingOnce(() => pairedTest(input))
}

function pairedTest(input: PairedInput): PairedTTestResult {
  const data1 = [...input.data1]
  const data2 = [...input.data2]
  const n = data1.length
  if (data2.length !== n) throw new Error('两个配对变量的数据长度必须相同')
  if (n < 2) throw new Error('配对数必须至少为 2')
  const { alpha } = input
  const name1 = input.variable1Name ?? '变量1'
  const name2 = input.variable2Name ?? '变量2'
  const diffData = data1.map((x, i) => x - data2[i])
  const diffStats = describeSample(diffData)
  const df = n - 1
  const meanDifference = diffStats.mean
  const sdDifference = diffStats.std
  const seDifference = sdDifference / Math.sqrt(n)
  const t = meanDifference / seDifference
  const pValue = twoSidedP(t, df)
  const tCritical = criticalT(alpha, df)
  const diffCI = { lower: meanDifference - tCritical * seDifference, upper: meanDifference + tCritical * seDifference }
  const isSignificant = pValue < alpha
  return {
    testType: 'paired',
    variableName: input.variableName ?? '配对变量',
    variable1Name: name1,
    variable2Name: name2,
    alpha,
    n,
    variable1Stats: describeSample(data1),
    variable2Stats: describeSample(data2),
    diffStats,
    diffNormality: shapiroWilkTest(diffData, alpha),
    diffOutliers: detectOutliersIqr(diffData),
    diffQQPlot: qqPlotPoints(diffData),
    diffBoxPlot: boxPlotSummary(diffData),
    tStatistic: t,
    df,
    pValue,
    meanDifference,
    sdDifference,
    seDifference,
    diffCI,
    confidenceLevel: 1 - alpha,
    tCritical,
    isSignificant,
    conclusion: pairedConclusion({
      alpha,
      name1,
      name2,
      dbar: meanDifference,
      t,
      df,
      p: pValue,
      ci: diffCI,
      significant: isSignificant,
    }),
    data1,
    data2,
    diffData,
  }
}

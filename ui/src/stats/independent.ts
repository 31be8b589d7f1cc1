// Independent two-sample t-test: the pooled and the Welch variant, the Levene result choosing one.
import { independentConclusion } from './conclusions'
import { describeSample, sortingOnce } from './descriptive'
import { criticalT, twoSidedP } from './distributions'
import { leveneMedianTest } from './levene'
import { boxPlotSummary, detectOutliersIqr, qqPlotPoints } from './outliers'
import { shapiroWilkTest } from './shapiroWilk'
import type { IndependentTTestResult, RecommendedMethod, TwoSampleTTest } from './types'

export interface IndependentInput {
  group1: readonly number[]
  group2: readonly number[]
  alpha: number
  group1Name?: string
  group2Name?: string
  variableName?: string
}

function twoSampleVariant(
  u: number,
  se: number,
  df: number,
  alpha: number,
  pooledVariance?: number,
): TwoSampleTTest {
  const t = u / se
  const pValue = twoSidedP(t, df)
  const tCritical = criticalT(alpha, df)
  const diffCI = { lower: u - tCritical * se, upper: u + tCritical * se }
  const base = { tStatistic: t, df, pValue }
  const rest = { se, meanDifference: u, diffCI, tCritical, isSignificant: pValue < alpha }
  return pooledVariance === undefined ? { ...base, ...rest } : { ...base, pooledVariance, ...rest }
}

export function independentTTest(input: IndependentInput): IndependentTTestResult {
  return sortingOnce(() => independentTest(input))
}

function independentTest(input: IndependentInput): IndependentTTestResult {
  const group1Data = [...input.group1]
  const group2Data = [...input.group2]
  const n1 = group1Data.length
  const n2 = group2Data.length
  if (n1 < 2 || n2 < 2) throw new Error('每组样本量必须至少为 2')
  const { alpha } = input
  const g1 = input.group1Name ?? '组1'
  const g2 = input.group2Name ?? '组2'
  const group1Stats = describeSample(group1Data)
  const group2Stats = describeSample(group2Data)
  const leveneTest = leveneMedianTest(group1Data, group2Data, alpha)
  const u = group1Stats.mean - group2Stats.mean
  const s1 = group1Stats.variance
  const s2 = group2Stats.variance

  const pooledDf = n1 + n2 - 2
  const pooledVariance = ((n1 - 1) * s1 + (n2 - 1) * s2) / pooledDf
  const equalVar = twoSampleVariant(u, Math.sqrt(pooledVariance * (1 / n1 + 1 / n2)), pooledDf, alpha, pooledVariance)

  const v1 = s1 / n1
  const v2 = s2 / n2
  // Welch-Satterthwaite degrees of freedom, kept non-integer for the t distribution.
  const welchDf = (v1 + v2) ** 2 / (v1 ** 2 / (n1 - 1) + v2 ** 2 / (n2 - 1))
  const welch = twoSampleVariant(u, Math.sqrt(v1 + v2), welchDf, alpha)

  const recommendedMethod: RecommendedMethod = leveneTest.isEqual ? 'equalVar' : 'welch'
  const chosen = recommendedMethod === 'equalVar' ? equalVar : welch
  return {
    testType: 'independent',
    variableName: input.variableName ?? '观测变量',
    alpha,
    group1Name: g1,
    group2Name: g2,
    group1Stats,
    group2Stats,
    group1Normality: shapiroWilkTest(group1Data, alpha),
    group2Normality: shapiroWilkTest(group2Data, alpha),
    group1Outliers: detectOutliersIqr(group1Data),
    group2Outliers: detectOutliersIqr(group2Data),
    group1QQPlot: qqPlotPoints(group1Data),
    group2QQPlot: qqPlotPoints(group2Data),
    group1BoxPlot: boxPlotSummary(group1Data),
    group2BoxPlot: boxPlotSummary(group2Data),
    leveneTest,
    equalVar,
    welch,
    recommendedMethod,
    meanDifference: u,
    confidenceLevel: 1 - alpha,
    isSignificant: chosen.isSignificant,
    conclusion: independentConclusion({
      alpha,
      g1,
      g2,
      mean1: group1Stats.mean,
      mean2: group2Stats.mean,
      levene: leveneTest,
      method: recommendedMethod,
      test: chosen,
    }),
    group1Data,
    group2Data,
  }
}

// Statistics of the t-test tool: descriptive statistics, Shapiro-Wilk, IQR outliers, Q-Q points,
// box-plot summary, the median-based Levene test and the three t-tests with their conclusions.
// Pure functions on plain lists of numbers; the inputs are never changed.
import jStat from 'jstat'

// ---------------------------------------------------------------- records

export interface DescriptiveStatistics {
  n: number
  mean: number
  median: number
  std: number
  variance: number
  se: number
  min: number
  max: number
  q1: number
  q3: number
  iqr: number
  skewness: number
  kurtosis: number
  cv: number
}

export interface NormalityResult {
  method: 'Shapiro-Wilk'
  statistic: number
  pValue: number
  isNormal: boolean
}

export interface OutlierResult {
  outliers: number[]
  outlierIndices: number[]
  lowerBound: number
  upperBound: number
  hasOutliers: boolean
}

export interface QQPoint {
  theoretical: number
  sample: number
}

export interface BoxPlotStats {
  min: number
  q1: number
  median: number
  q3: number
  max: number
  outliers: number[]
  whiskerLow: number
  whiskerHigh: number
}

export interface ConfidenceInterval {
  lower: number
  upper: number
}

export interface LeveneResult {
  fStatistic: number
  pValue: number
  df1: number
  df2: number
  isEqual: boolean
}

export interface TwoSampleTTest {
  tStatistic: number
  df: number
  pValue: number
  pooledVariance?: number
  se: number
  meanDifference: number
  diffCI: ConfidenceInterval
  tCritical: number
  isSignificant: boolean
}

export interface OneSampleTTestResult {
  testType?: undefined
  variableName: string
  mu0: number
  alpha: number
  descriptive: DescriptiveStatistics
  normalityTest: NormalityResult
  outlierDetection: OutlierResult
  qqPlotData: QQPoint[]
  boxPlotData: BoxPlotStats
  tStatistic: number
  df: number
  pValue: number
  meanDifference: number
  meanCI: ConfidenceInterval
  diffCI: ConfidenceInterval
  confidenceLevel: number
  tCritical: number
  isSignificant: boolean
  conclusion: string
  rawData: number[]
}

export interface PairedTTestResult {
  testType: 'paired'
  variableName: string
  variable1Name: string
  variable2Name: string
  alpha: number
  n: number
  variable1Stats: DescriptiveStatistics
  variable2Stats: DescriptiveStatistics
  diffStats: DescriptiveStatistics
  diffNormality: NormalityResult
  diffOutliers: OutlierResult
  diffQQPlot: QQPoint[]
  diffBoxPlot: BoxPlotStats
  tStatistic: number
  df: number
  pValue: number
  meanDifference: number
  sdDifference: number
  seDifference: number
  diffCI: ConfidenceInterval
  confidenceLevel: number
  tCritical: number
  isSignificant: boolean
  conclusion: string
  data1: number[]
  data2: number[]
  diffData: number[]
}

export type RecommendedMethod = 'equalVar' | 'welch'

export interface IndependentTTestResult {
  testType: 'independent'
  variableName: string
  alpha: number
  group1Name: string
  group2Name: string
  group1Stats: DescriptiveStatistics
  group2Stats: DescriptiveStatistics
  group1Normality: NormalityResult
  group2Normality: NormalityResult
  group1Outliers: OutlierResult
  group2Outliers: OutlierResult
  group1QQPlot: QQPoint[]
  group2QQPlot: QQPoint[]
  group1BoxPlot: BoxPlotStats
  group2BoxPlot: BoxPlotStats
  leveneTest: LeveneResult
  equalVar: TwoSampleTTest
  welch: TwoSampleTTest
  recommendedMethod: RecommendedMethod
  meanDifference: number
  confidenceLevel: number
  isSignificant: boolean
  conclusion: string
  group1Data: number[]
  group2Data: number[]
}

export type TTestResultRecord = OneSampleTTestResult | PairedTTestResult | IndependentTTestResult

export function isIndependentResult(r: TTestResultRecord): r is IndependentTTestResult {
  return r.testType === 'independent'
}

export function isPairedResult(r: TTestResultRecord): r is PairedTTestResult {
  return r.testType === 'paired'
}

export function isOneSampleResult(r: TTestResultRecord): r is OneSampleTTestResult {
  return r.testType === undefined
}

// ---------------------------------------------------------------- distribution functions

const normalCdf = (x: number) => jStat.normal.cdf(x, 0, 1)
const normalInv = (p: number) => jStat.normal.inv(p, 0, 1)
const studentCdf = (x: number, df: number) => jStat.studentt.cdf(x, df)
const studentInv = (p: number, df: number) => jStat.studentt.inv(p, df)
const fCdf = (x: number, df1: number, df2: number) => jStat.centralF.cdf(x, df1, df2)

/** Two-sided P value of a t statistic; not a number when t is not finite (zero spread). */
function twoSidedP(t: number, df: number): number {
  if (!Number.isFinite(t) || !(df > 0)) return NaN
  return 2 * (1 - studentCdf(Math.abs(t), df))
}

function criticalT(alpha: number, df: number): number {
  if (!(df > 0)) return NaN
  return studentInv(1 - alpha / 2, df)
}

// ---------------------------------------------------------------- Shapiro-Wilk coefficients

/** Shapiro and Wilk's published coefficients a1 … a⌊n/2⌋ for n = 3 … 20, four decimals. */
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

// ---------------------------------------------------------------- helpers

const ascending = (xs: readonly number[]) => [...xs].sort((a, b) => a - b)

function sum(xs: readonly number[]): number {
  let s = 0
  for (const x of xs) s += x
  return s
}

function mean(xs: readonly number[]): number {
  return sum(xs) / xs.length
}

/** Sample standard deviation (divisor n − 1). */
function sampleSd(xs: readonly number[]): number {
  const m = mean(xs)
  let ss = 0
  for (const x of xs) ss += (x - m) * (x - m)
  return Math.sqrt(ss / (xs.length - 1))
}

// ---------------------------------------------------------------- descriptive statistics

/** Linear interpolation between neighbouring order statistics at p·(n − 1). */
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
  // Adjusted skewness needs three values and adjusted kurtosis four; below that they are undefined.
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

// ---------------------------------------------------------------- Shapiro-Wilk

function shapiroWilkWeights(n: number): number[] {
  const k = Math.floor(n / 2)
  if (n <= 20) return [...shapiroWilkCoefficients[n]]
  const m: number[] = []
  for (let i = 1; i <= n; i++) m.push(normalInv((i - 0.375) / (n + 0.25)))
  let sumSq = 0
  for (const v of m) sumSq += v * v
  const norm = Math.sqrt(sumSq)
  const a: number[] = []
  for (let i = 1; i <= k; i++) a.push(m[n - i] / norm)
  return a
}

/** Royston's approximation (AS R94) of the P value of W for a sample of n ≥ 3. */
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

// ---------------------------------------------------------------- outliers, Q-Q, box plot

function fences(sorted: readonly number[]): { q1: number; q3: number; lower: number; upper: number } {
  const q1 = interpolatedQuantile(sorted, 0.25)
  const q3 = interpolatedQuantile(sorted, 0.75)
  const iqr = q3 - q1
  return { q1, q3, lower: q1 - 1.5 * iqr, upper: q3 + 1.5 * iqr }
}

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

export function qqPlotPoints(values: readonly number[]): QQPoint[] {
  const x = ascending(values)
  const n = x.length
  const m = mean(x)
  const s = sampleSd(x)
  return x.map((v, i) => ({ theoretical: normalInv((i + 0.5) / n), sample: (v - m) / s }))
}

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

// ---------------------------------------------------------------- Levene (median-centred)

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
  const f = msw > 0 ? msb / msw : 0
  const pValue = 1 - fCdf(f, df1, df2)
  return { fStatistic: f, pValue, df1, df2, isEqual: pValue > alpha }
}

// ---------------------------------------------------------------- number texts of the sentences

/** Fixed decimals as the page writes them everywhere (JavaScript's toFixed). */
export const fixed = (x: number, d: number): string => x.toFixed(d)
/** Shortest text that reads back as the same number. */
export const shortest = (x: number): string => String(x)

const f4 = (x: number) => fixed(x, 4)
const pSignificant = (p: number) => (p < 0.001 ? '<0.001' : f4(p))
const confidencePercent = (alpha: number) => fixed((1 - alpha) * 100, 0)
const direction = (diff: number) => (diff > 0 ? '高于' : '低于')

function oneSampleConclusion(r: {
  alpha: number
  mu0: number
  mean: number
  t: number
  df: number
  p: number
  diff: number
  ci: ConfidenceInterval
  significant: boolean
}): string {
  const head = `在显著性水平 α=${shortest(r.alpha)} 下，样本均值 (${f4(r.mean)}) 与检验值 (${shortest(r.mu0)}) 之间的差异`
  const ci = `(${confidencePercent(r.alpha)}% CI: [${f4(r.ci.lower)}, ${f4(r.ci.upper)}])`
  if (r.significant) {
    return `${head}有统计学意义 (t=${f4(r.t)}, df=${r.df}, P=${pSignificant(r.p)})。样本均值${direction(r.diff)}检验值 ${f4(Math.abs(r.diff))} ${ci}。`
  }
  return `${head}无统计学意义 (t=${f4(r.t)}, df=${r.df}, P=${f4(r.p)})。均值差为 ${f4(r.diff)} ${ci}。`
}

function pairedConclusion(r: {
  alpha: number
  name1: string
  name2: string
  dbar: number
  t: number
  df: number
  p: number
  ci: ConfidenceInterval
  significant: boolean
}): string {
  const head = `在显著性水平 α=${shortest(r.alpha)} 下，${r.name1}与${r.name2}的配对差值均值 (d\u0304=${f4(r.dbar)}) 与 0 之间的差异`
  const ci = `(${confidencePercent(r.alpha)}% CI: [${f4(r.ci.lower)}, ${f4(r.ci.upper)}])`
  if (r.significant) {
    return `${head}有统计学意义 (t=${f4(r.t)}, df=${r.df}, P=${pSignificant(r.p)})。${r.name1}${direction(r.dbar)}${r.name2} ${f4(Math.abs(r.dbar))} ${ci}。`
  }
  return `${head}无统计学意义 (t=${f4(r.t)}, df=${r.df}, P=${f4(r.p)})。差值均值为 ${f4(r.dbar)} ${ci}。`
}

export const methodName = (m: RecommendedMethod) => (m === 'equalVar' ? '等方差 t 检验' : 'Welch 近似 t 检验')

function independentConclusion(r: {
  alpha: number
  g1: string
  g2: string
  mean1: number
  mean2: number
  levene: LeveneResult
  method: RecommendedMethod
  test: TwoSampleTTest
}): string {
  const lv = r.levene
  const levene = `Levene 方差齐性检验 F=${f4(lv.fStatistic)}, P=${pSignificant(lv.pValue)}，${lv.isEqual ? '方差齐' : '方差不齐'}，采用${methodName(r.method)}。`
  const t = r.test
  const diff = t.meanDifference
  const head = `${r.g1}均值 (${f4(r.mean1)}) 与${r.g2}均值 (${f4(r.mean2)}) 之间的差异`
  const ci = `(${confidencePercent(r.alpha)}% CI: [${f4(t.diffCI.lower)}, ${f4(t.diffCI.upper)}])`
  const body = t.isSignificant
    ? `${head}有统计学意义 (t=${f4(t.tStatistic)}, df=${fixed(t.df, 2)}, P=${pSignificant(t.pValue)})。${r.g1}${direction(diff)}${r.g2} ${f4(Math.abs(diff))} ${ci}。`
    : `${head}无统计学意义 (t=${f4(t.tStatistic)}, df=${fixed(t.df, 2)}, P=${f4(t.pValue)})。均值差为 ${f4(diff)} ${ci}。`
  return `${levene} ${body}`
}

// ---------------------------------------------------------------- the three tests

export interface OneSampleInput {
  data: readonly number[]
  mu0: number
  alpha: number
  variableName?: string
}

export function oneSampleTTest(input: OneSampleInput): OneSampleTTestResult {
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

export interface PairedInput {
  data1: readonly number[]
  data2: readonly number[]
  alpha: number
  variable1Name?: string
  variable2Name?: string
  variableName?: string
}

export function pairedTTest(input: PairedInput): PairedTTestResult {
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

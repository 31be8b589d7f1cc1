// Records of the t-test statistics. Whole result records are stored in the calculation history and
// read back by the result views and the reports, so the keys and their order are a stored format.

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

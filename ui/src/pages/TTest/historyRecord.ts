// The t-test results as the history keeps them: the values each test used are kept once; what is
// computed from them alone (the Q-Q points, the paired differences) is left out and rebuilt when the
// entry is shown again. Rebuilding runs the same functions on the same numbers, so a reopened
// result equals the one the run showed. Entries stored whole (by earlier versions) are shown as
// they are.
import {
  isIndependentResult,
  isPairedResult,
  qqPlotPoints,
  type IndependentTTestResult,
  type OneSampleTTestResult,
  type PairedTTestResult,
  type TTestResultRecord,
} from '../../stats'

type Stored<T, K extends keyof T> = Omit<T, K> & Partial<Pick<T, K>>

export type StoredTTestResult =
  | Stored<OneSampleTTestResult, 'qqPlotData'>
  | Stored<PairedTTestResult, 'diffQQPlot' | 'diffData'>
  | Stored<IndependentTTestResult, 'group1QQPlot' | 'group2QQPlot'>

const without = <T extends object>(record: T, keys: readonly string[]) =>
  Object.fromEntries(Object.entries(record).filter(([k]) => !keys.includes(k)))

const PAIRED_DERIVED = ['diffQQPlot', 'diffData']
const INDEPENDENT_DERIVED = ['group1QQPlot', 'group2QQPlot']
const ONE_SAMPLE_DERIVED = ['qqPlotData']

/** A result as the history stores it. */
export function storedResult(result: TTestResultRecord): StoredTTestResult {
  if (isPairedResult(result)) return without(result, PAIRED_DERIVED) as StoredTTestResult
  if (isIndependentResult(result)) return without(result, INDEPENDENT_DERIVED) as StoredTTestResult
  return without(result, ONE_SAMPLE_DERIVED) as StoredTTestResult
}

/**
 * The record with `values` filled in for the keys that are missing, each at its place in the
 * record's key order (`order`), so that the rebuilt record reads like the one the run made.
 */
function withKeys(record: object, order: readonly string[], values: Record<string, () => unknown>): Record<string, unknown> {
  const source = record as Record<string, unknown>
  const out: Record<string, unknown> = {}
  for (const key of order) {
    if (key in source) out[key] = source[key]
    else if (key in values) {
      const value = values[key]()
      if (value !== undefined) out[key] = value
    }
  }
  for (const key of Object.keys(source)) if (!(key in out)) out[key] = source[key]
  return out
}

const ONE_SAMPLE_ORDER = [
  'variableName', 'mu0', 'alpha', 'descriptive', 'normalityTest', 'outlierDetection', 'qqPlotData', 'boxPlotData', 'tStatistic',
  'df', 'pValue', 'meanDifference', 'meanCI', 'diffCI', 'confidenceLevel', 'tCritical', 'isSignificant', 'conclusion', 'rawData',
]
const PAIRED_ORDER = [
  'testType', 'variableName', 'variable1Name', 'variable2Name', 'alpha', 'n', 'variable1Stats', 'variable2Stats', 'diffStats',
  'diffNormality', 'diffOutliers', 'diffQQPlot', 'diffBoxPlot', 'tStatistic', 'df', 'pValue', 'meanDifference', 'sdDifference',
  'seDifference', 'diffCI', 'confidenceLevel', 'tCritical', 'isSignificant', 'conclusion', 'data1', 'data2', 'diffData',
]
const INDEPENDENT_ORDER = [
  'testType', 'variableName', 'alpha', 'group1Name', 'group2Name', 'group1Stats', 'group2Stats', 'group1Normality',
  'group2Normality', 'group1Outliers', 'group2Outliers', 'group1QQPlot', 'group2QQPlot', 'group1BoxPlot', 'group2BoxPlot',
  'leveneTest', 'equalVar', 'welch', 'recommendedMethod', 'meanDifference', 'confidenceLevel', 'isSignificant', 'conclusion',
  'group1Data', 'group2Data',
]

const isList = (v: unknown): v is number[] => Array.isArray(v)
// The Q-Q points of a kept list; nothing when the list itself is missing.
const qqOf = (v: unknown) => (isList(v) ? qqPlotPoints(v) : undefined)

/** A stored result made whole again for the views and the reports. */
export function restoredResult(stored: unknown): TTestResultRecord {
  if (!stored || typeof stored !== 'object') return stored as TTestResultRecord
  const r = stored as Record<string, unknown>
  if (r.testType === 'paired') {
    const { data1, data2 } = r
    const diffData = 'diffData' in r ? r.diffData : isList(data1) && isList(data2) ? data1.map((x, i) => x - data2[i]) : undefined
    return withKeys(r, PAIRED_ORDER, { diffData: () => diffData, diffQQPlot: () => qqOf(diffData) }) as unknown as PairedTTestResult
  }
  if (r.testType === 'independent') {
    return withKeys(r, INDEPENDENT_ORDER, {
      group1QQPlot: () => qqOf(r.group1Data),
      group2QQPlot: () => qqOf(r.group2Data),
    }) as unknown as IndependentTTestResult
  }
  return withKeys(r, ONE_SAMPLE_ORDER, { qqPlotData: () => qqOf(r.rawData) }) as unknown as OneSampleTTestResult
}

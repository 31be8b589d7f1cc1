// The t-test CSV report.
import type { IndependentTTestResult, OneSampleTTestResult, PairedTTestResult, TTestResultRecord } from '../../stats/types'
import { clOf, methodZh, rawColumns, rawRows, reportP, reportStat as s, shortest, verdictZh, yesNoZh } from './common'
import { csvText, type CsvValue } from '../csv'

type Line = CsvValue[]

function oneSample(r: OneSampleTTestResult): Line[] {
  const d = r.descriptive
  const cl = clOf(r)
  const nt = r.normalityTest
  return [
    ['单样本 T 检验结果'],
    ['变量', r.variableName],
    ['检验值 (μ₀)', shortest(r.mu0)],
    ['显著性水平 (α)', shortest(r.alpha)],
    ['结论', verdictZh(r.isSignificant)],
    [],
    ['描述统计'],
    ['指标', '值'],
    ['样本量 (n)', shortest(d.n)],
    ['均值 (Mean)', s(d.mean)],
    ['标准差 (SD)', s(d.std)],
    ['标准误 (SE)', s(d.se)],
    ['中位数 (Median)', s(d.median)],
    ['最小值 (Min)', s(d.min)],
    ['最大值 (Max)', s(d.max)],
    ['Q1 (P25)', s(d.q1)],
    ['Q3 (P75)', s(d.q3)],
    [],
    ['T 检验结果'],
    ['指标', '值'],
    ['t 统计量', s(r.tStatistic)],
    ['自由度 (df)', shortest(r.df)],
    ['P 值 (双侧)', reportP(r.pValue)],
    ['均值差 (x̄ - μ₀)', s(r.meanDifference)],
    ['临界 t 值', s(r.tCritical)],
    [`${cl}% CI 均值下界`, s(r.meanCI.lower)],
    [`${cl}% CI 均值上界`, s(r.meanCI.upper)],
    [`${cl}% CI 均值差下界`, s(r.diffCI.lower)],
    [`${cl}% CI 均值差上界`, s(r.diffCI.upper)],
    [],
    ['正态性检验'],
    ['方法', nt.method],
    ['统计量', s(nt.statistic)],
    ['P 值', reportP(nt.pValue)],
    ['是否通过', yesNoZh(nt.isNormal)],
  ]
}

function independent(r: IndependentTTestResult): Line[] {
  const a = r.group1Stats
  const b = r.group2Stats
  const cl = clOf(r)
  const e = r.equalVar
  const w = r.welch
  return [
    ['独立样本 T 检验结果'],
    ['变量', r.variableName],
    ['组1', r.group1Name],
    ['组2', r.group2Name],
    ['显著性水平 (α)', shortest(r.alpha)],
    ['推荐方法', methodZh(r.recommendedMethod === 'welch')],
    ['结论', verdictZh(r.isSignificant)],
    [],
    ['描述统计'],
    ['指标', r.group1Name, r.group2Name],
    ['样本量 (n)', shortest(r.group1Data.length), shortest(r.group2Data.length)],
    ['均值 (Mean)', s(a.mean), s(b.mean)],
    ['标准差 (SD)', s(a.std), s(b.std)],
    ['标准误 (SE)', s(a.se), s(b.se)],
    ['中位数', s(a.median), s(b.median)],
    [],
    ['方差齐性 (Levene)'],
    ['F 统计量', s(r.leveneTest.fStatistic)],
    ['P 值', reportP(r.leveneTest.pValue)],
    ['方差是否齐', yesNoZh(r.leveneTest.isEqual)],
    [],
    ['T 检验结果（两种方法）'],
    ['指标', '等方差 (Student)', 'Welch 近似'],
    ['t 统计量', s(e.tStatistic), s(w.tStatistic)],
    ['自由度 (df)', s(e.df), s(w.df)],
    ['P 值 (双侧)', reportP(e.pValue), reportP(w.pValue)],
    ['均值差', s(e.meanDifference), s(w.meanDifference)],
    [`${cl}% CI 下界`, s(e.diffCI.lower), s(w.diffCI.lower)],
    [`${cl}% CI 上界`, s(e.diffCI.upper), s(w.diffCI.upper)],
  ]
}

function paired(r: PairedTTestResult): Line[] {
  const [a, b, d] = [r.variable1Stats, r.variable2Stats, r.diffStats]
  const cl = clOf(r)
  const nt = r.diffNormality
  return [
    ['配对样本 T 检验结果'],
    ['变量1', r.variable1Name],
    ['变量2', r.variable2Name],
    ['显著性水平 (α)', shortest(r.alpha)],
    ['对子数 (n)', shortest(r.n)],
    ['结论', verdictZh(r.isSignificant)],
    [],
    ['描述统计'],
    ['指标', r.variable1Name, r.variable2Name, '差值 (d)'],
    ['样本量 (n)', shortest(a.n), shortest(b.n), shortest(d.n)],
    ['均值 (Mean)', s(a.mean), s(b.mean), s(d.mean)],
    ['标准差 (SD)', s(a.std), s(b.std), s(d.std)],
    ['标准误 (SE)', s(a.se), s(b.se), s(d.se)],
    [],
    ['配对 T 检验结果'],
    ['指标', '值'],
    ['t 统计量', s(r.tStatistic)],
    ['自由度 (df)', shortest(r.df)],
    ['P 值 (双侧)', reportP(r.pValue)],
    ['差值均值 (d̄)', s(r.meanDifference)],
    ['差值标准差 (Sd)', s(r.sdDifference)],
    ['差值标准误 (SE)', s(r.seDifference)],
    ['临界 t 值', s(r.tCritical)],
    [`${cl}% CI 下界`, s(r.diffCI.lower)],
    [`${cl}% CI 上界`, s(r.diffCI.upper)],
    [],
    ['差值正态性检验'],
    ['方法', nt.method],
    ['统计量', s(nt.statistic)],
    ['P 值', reportP(nt.pValue)],
    ['是否通过', yesNoZh(nt.isNormal)],
  ]
}

function rawLines(r: TTestResultRecord): Line[] {
  const { headings, columns } = rawColumns(r)
  return [
    [],
    ['原始数据'],
    ['#', ...headings],
    ...rawRows(columns).map((row, i) => [shortest(i + 1), ...row.map((v) => (v === null ? '' : shortest(v)))]),
  ]
}

/** The report as CSV text (the file adds the byte-order mark, see `csvBytes`). */
export function buildTTestCsv(result: TTestResultRecord, includeRawData = false): string {
  const lines =
    result.testType === 'independent' ? independent(result) : result.testType === 'paired' ? paired(result) : oneSample(result)
  return csvText(includeRawData ? [...lines, ...rawLines(result)] : lines)
}

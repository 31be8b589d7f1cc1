// The conclusion sentences of the three t-tests.
import { confidencePercent, fixed, shortest } from './numberText'
import type { ConfidenceInterval, LeveneResult, RecommendedMethod, TwoSampleTTest } from './types'

const f4 = (x: number) => fixed(x, 4)
const pSignificant = (p: number) => (p < 0.001 ? '<0.001' : f4(p))
const direction = (diff: number) => (diff > 0 ? '高于' : '低于')

export const methodName = (m: RecommendedMethod): string => (m === 'equalVar' ? '等方差 t 检验' : 'Welch 近似 t 检验')

export function oneSampleConclusion(r: {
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

export function pairedConclusion(r: {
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

export function independentConclusion(r: {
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

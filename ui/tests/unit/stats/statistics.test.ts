// Expected numbers come from R (t.test, car::leveneTest and an R implementation of the
// Shapiro-Wilk approximation): see derive/derive-expected.R and derive/expected.json.
import { describe, expect, it } from 'vitest'
import expected from './derive/expected.json'
import { ascending } from '../../../src/stats/descriptive'
import {
  boxPlotSummary,
  describeSample,
  detectOutliersIqr,
  independentTTest,
  interpolatedQuantile,
  leveneMedianTest,
  oneSampleTTest,
  pairedTTest,
  qqPlotPoints,
  shapiroWilkPValue,
  shapiroWilkTest,
} from '../../../src/stats'

// jStat's t quantile agrees with R to about 1e-8; intervals built on it are compared to 6 places.
const QUANTILE_DIGITS = 6
const close = (actual: number, wanted: number, digits = 9) => expect(actual).toBeCloseTo(wanted, digits)

describe('quantiles and descriptive statistics', () => {
  it('sorts a copy in numeric order, the input unchanged; −0 and 0 are both kept', () => {
    const cases: number[][] = [
      [3, -1, 2, -1, 10, 9, 1e-300, -1e300, 5e-324],
      [0, -0, 0, -0.5, 0.5],
      Array.from({ length: 5000 }, (_, i) => Math.sin(i) * 1e3),
      [],
    ]
    for (const xs of cases) {
      const before = [...xs]
      const sorted = ascending(xs)
      expect(xs).toEqual(before)
      expect(sorted).not.toBe(xs)
      // Equal to a comparison sort, −0 and 0 counted as one value.
      expect(sorted.map((x) => x + 0)).toEqual([...xs].sort((a, b) => a - b).map((x) => x + 0))
      expect(sorted.filter((x) => Object.is(x, -0))).toHaveLength(xs.filter((x) => Object.is(x, -0)).length)
    }
  })

  it('interpolates between order statistics', () => {
    const cases: [number[], number, number][] = [
      [[1, 2, 3, 4], 0.25, 1.75],
      [[1, 2, 3, 4], 0.5, 2.5],
      [[1, 2, 3, 4], 0.75, 3.25],
      [[], 0.5, 0],
      [[7], 0.9, 7],
      [[1, 2, 3], 0.5, 2],
    ]
    for (const [xs, p, q] of cases) expect(interpolatedQuantile(xs, p)).toBe(q)
  })

  it('matches R on every field and leaves the input alone', () => {
    const input = [5, 2, 9, 4, 4, 7, 4, 5]
    const copy = [...input]
    const d = describeSample(input)
    for (const [key, value] of Object.entries(expected.describe_x8)) {
      close(d[key as keyof typeof d] as number, value as number)
    }
    expect(Object.keys(d)).toEqual(Object.keys(expected.describe_x8))
    expect(input).toEqual(copy)
  })

  it('leaves skewness undefined below three values and kurtosis below four', () => {
    const two = describeSample([1, 3])
    expect(two.skewness).toBeNaN()
    expect(two.kurtosis).toBeNaN()
    const three = describeSample([1, 3, 8])
    expect(Number.isFinite(three.skewness)).toBe(true)
    expect(three.kurtosis).toBeNaN()
    expect(Number.isFinite(describeSample([1, 3, 8, 9]).kurtosis)).toBe(true)
  })
})

describe('Shapiro-Wilk', () => {
  it('gives Royston P values in both branches', () => {
    for (const { n, w, p } of expected.royston) close(shapiroWilkPValue(w, n), p, 9)
  })

  it('P rises with W in both branches', () => {
    for (const n of [5, 11, 12, 30]) {
      const ps = [0.7, 0.8, 0.9, 0.95, 0.99].map((w) => shapiroWilkPValue(w, n))
      for (let i = 1; i < ps.length; i++) expect(ps[i]).toBeGreaterThan(ps[i - 1])
    }
  })

  it('uses the table up to 20 values and Blom scores beyond', () => {
    for (const key of ['sw10', 'sw15', 'sw25'] as const) {
      const e = expected.shapiro[key]
      const shuffled = [...e.data].reverse()
      const r = shapiroWilkTest(shuffled, 0.05)
      close(r.statistic, e.statistic, 10)
      close(r.pValue, e.pValue, 9)
      expect(r.isNormal).toBe(e.pValue > 0.05)
      expect(r.method).toBe('Shapiro-Wilk')
    }
  })

  it('passes short and constant samples', () => {
    for (const xs of [[], [3], [3, 4], [2, 2, 2], [5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5]]) {
      expect(shapiroWilkTest(xs)).toEqual({ method: 'Shapiro-Wilk', statistic: 1, pValue: 1, isNormal: true })
    }
  })

  it('takes a W above 1 through coefficient rounding as 1', () => {
    // n = 4: twice the squared coefficients sum to more than 1, so a sample lined up with them
    // (deviations ∝ −a1, −a2, a2, a1) gives b²/SS > 1.
    const r = shapiroWilkTest([-0.6872, -0.1677, 0.1677, 0.6872])
    expect(r.statistic).toBe(1)
    expect(r.pValue).toBe(1)
    expect(r.isNormal).toBe(true)
  })
})

describe('outliers, Q-Q points and box plot', () => {
  const xs = [10, 1, 4, 5, 5, 6, 6, 7, 30, -20]

  it('flags values strictly beyond the fences in input order', () => {
    const r = detectOutliersIqr(xs)
    // sorted: -20 1 4 5 5 6 6 7 10 30 → q1 4.25, q3 6.75, fences 0.5 and 10.5
    close(r.lowerBound, 0.5)
    close(r.upperBound, 10.5)
    expect(r.outliers).toEqual([30, -20])
    expect(r.outlierIndices).toEqual([8, 9])
    expect(r.hasOutliers).toBe(true)
    // sorted: -1 2 2 3 3 3 4 7 100 → q1 2, q3 4, fences exactly -1 and 7
    const onFence = detectOutliersIqr([7, 100, 2, 3, -1, 3, 4, 2, 3])
    expect(onFence.outliers).toEqual([100])
    expect(onFence.outlierIndices).toEqual([1])
  })

  it('keeps a value on a fence as an inlier and whisker', () => {
    // q1 2, q3 4, iqr 2 → fences -1 and 7
    const b = boxPlotSummary([7, 100, 2, 3, -1, 3, 4, 2, 3])
    expect(b.outliers).toEqual([100])
    expect(b.whiskerLow).toBe(-1)
    expect(b.whiskerHigh).toBe(7)
    expect(b.min).toBe(-1)
    expect(b.max).toBe(100)
    const sorted = boxPlotSummary(xs)
    expect(sorted.outliers).toEqual([-20, 30])
    expect(sorted.whiskerLow).toBe(1)
    expect(sorted.whiskerHigh).toBe(10)
  })

  it('standardises the sorted values against normal quantiles', () => {
    const pts = qqPlotPoints([3, 1, 2])
    expect(pts.map((p) => p.sample)).toEqual([-1, 0, 1])
    close(pts[0].theoretical, -0.967421566101701, 9) // qnorm(1/6)
    close(pts[1].theoretical, 0, 12)
  })
})

describe('Levene (median-centred)', () => {
  it('matches car::leveneTest', () => {
    for (const c of [expected.independent.equal, expected.independent.unequal]) {
      const r = leveneMedianTest(c.g1, c.g2, 0.05)
      close(r.fStatistic, c.levene.f, 9)
      close(r.pValue, c.levene.p, 9)
      expect(r.df1).toBe(1)
      expect(r.df2).toBe(c.levene.df2)
      expect(r.isEqual).toBe(c.levene.p > 0.05)
    }
  })

  it('gives F 0 and P 1 when every deviation from the median is equal', () => {
    expect(leveneMedianTest([1, 3], [5, 7])).toEqual({ fStatistic: 0, pValue: 1, df1: 1, df2: 2, isEqual: true })
  })
})

describe('one-sample t-test', () => {
  it('matches t.test and words a significant result', () => {
    const e = expected.one_sample.significant
    const r = oneSampleTTest({ data: e.data, mu0: e.mu0, alpha: e.alpha, variableName: '浓度' })
    close(r.tStatistic, e.t)
    expect(r.df).toBe(e.df)
    close(r.pValue, e.p)
    close(r.tCritical, e.tCritical, QUANTILE_DIGITS)
    close(r.meanCI.lower, e.meanLower, QUANTILE_DIGITS)
    close(r.meanCI.upper, e.meanUpper, QUANTILE_DIGITS)
    close(r.diffCI.lower, e.lower - e.mu0, QUANTILE_DIGITS)
    close(r.diffCI.upper, e.upper - e.mu0, QUANTILE_DIGITS)
    expect(r.isSignificant).toBe(true)
    expect(r.conclusion).toBe(
      '在显著性水平 α=0.05 下，样本均值 (5.0000) 与检验值 (3) 之间的差异有统计学意义 (t=2.6458, df=7, P=0.0331)。样本均值高于检验值 2.0000 (95% CI: [0.2125, 3.7875])。',
    )
    expect(Object.keys(r)).toEqual([
      'variableName', 'mu0', 'alpha', 'descriptive', 'normalityTest', 'outlierDetection', 'qqPlotData',
      'boxPlotData', 'tStatistic', 'df', 'pValue', 'meanDifference', 'meanCI', 'diffCI', 'confidenceLevel',
      'tCritical', 'isSignificant', 'conclusion', 'rawData',
    ])
    expect(r.rawData).toEqual(e.data)
  })

  it('words a non-significant result with α 0.1 and a 90% interval', () => {
    const e = expected.one_sample.not_significant
    const r = oneSampleTTest({ data: e.data, mu0: e.mu0, alpha: e.alpha })
    close(r.pValue, e.p)
    expect(r.variableName).toBe('观测变量')
    expect(r.conclusion).toBe(
      '在显著性水平 α=0.1 下，样本均值 (5.0000) 与检验值 (5.5) 之间的差异无统计学意义 (t=-0.6614, df=7, P=0.5295)。均值差为 -0.5000 (90% CI: [-1.9322, 0.9322])。',
    )
  })

  it('writes P below 0.001 as <0.001 and a negative difference as 低于', () => {
    const r = oneSampleTTest({ data: [1, 1.1, 0.9, 1.05, 0.95, 1.02], mu0: 3, alpha: 0.05 })
    expect(r.conclusion).toMatch(/P=<0\.001\)。样本均值低于检验值 1\.9967 /)
  })

  it('rejects fewer than two values and keeps zero-spread data without a P value', () => {
    expect(() => oneSampleTTest({ data: [1], mu0: 0, alpha: 0.05 })).toThrow('样本量必须至少为 2')
    const r = oneSampleTTest({ data: [2, 2, 2], mu0: 1, alpha: 0.05 })
    expect(r.tStatistic).toBe(Infinity)
    expect(r.pValue).toBeNaN()
    expect(r.isSignificant).toBe(false)
  })
})

describe('paired t-test', () => {
  it('matches t.test and words a significant result', () => {
    const e = expected.paired.significant
    const r = pairedTTest({ data1: e.data1, data2: e.data2, alpha: e.alpha, variable1Name: '治疗前', variable2Name: '治疗后', variableName: '治疗前 - 治疗后' })
    close(r.tStatistic, e.t)
    close(r.pValue, e.p, 12)
    close(r.seDifference, e.se)
    close(r.sdDifference, e.sd)
    close(r.diffCI.lower, e.lower, QUANTILE_DIGITS)
    close(r.diffCI.upper, e.upper, QUANTILE_DIGITS)
    expect(r.n).toBe(10)
    expect(r.diffData[0]).toBe(8)
    expect(r.conclusion).toBe(
      '在显著性水平 α=0.05 下，治疗前与治疗后的配对差值均值 (d\u0304=6.7000) 与 0 之间的差异有统计学意义 (t=9.3615, df=9, P=<0.001)。治疗前高于治疗后 6.7000 (95% CI: [5.0810, 8.3190])。',
    )
  })

  it('words a non-significant result with the default names', () => {
    const e = expected.paired.not_significant
    const r = pairedTTest({ data1: e.data1, data2: e.data2, alpha: e.alpha })
    close(r.pValue, e.p)
    expect(r.variableName).toBe('配对变量')
    expect(r.conclusion).toBe(
      '在显著性水平 α=0.05 下，变量1与变量2的配对差值均值 (d\u0304=-0.1000) 与 0 之间的差异无统计学意义 (t=-0.1707, df=9, P=0.8683)。差值均值为 -0.1000 (95% CI: [-1.4255, 1.2255])。',
    )
  })

  it('checks the lengths before the count', () => {
    expect(() => pairedTTest({ data1: [1], data2: [1, 2], alpha: 0.05 })).toThrow('两个配对变量的数据长度必须相同')
    expect(() => pairedTTest({ data1: [1], data2: [2], alpha: 0.05 })).toThrow('配对数必须至少为 2')
  })
})

describe('independent t-test', () => {
  it('recommends the pooled test when variances are equal', () => {
    const e = expected.independent.equal
    const r = independentTTest({ group1: e.g1, group2: e.g2, alpha: e.alpha, group1Name: 'A', group2Name: 'B', variableName: '含量' })
    for (const [variant, want] of [[r.equalVar, e.pooled], [r.welch, e.welch]] as const) {
      close(variant.tStatistic, want.t)
      close(variant.df, want.df)
      close(variant.pValue, want.p)
      close(variant.se, want.se)
      close(variant.tCritical, want.tCritical, QUANTILE_DIGITS)
      close(variant.diffCI.lower, want.lower, QUANTILE_DIGITS)
      close(variant.diffCI.upper, want.upper, QUANTILE_DIGITS)
    }
    expect('pooledVariance' in r.equalVar).toBe(true)
    expect('pooledVariance' in r.welch).toBe(false)
    expect(r.recommendedMethod).toBe('equalVar')
    expect(r.isSignificant).toBe(true)
    expect(r.conclusion).toBe(
      'Levene 方差齐性检验 F=0.5826, P=0.4589，方差齐，采用等方差 t 检验。 A均值 (12.3500) 与B均值 (11.5429) 之间的差异有统计学意义 (t=3.9990, df=13.00, P=0.0015)。A高于B 0.8071 (95% CI: [0.3711, 1.2432])。',
    )
  })

  it('recommends Welch when variances differ and words a non-significant result', () => {
    const e = expected.independent.unequal
    const r = independentTTest({ group1: e.g1, group2: e.g2, alpha: e.alpha })
    close(r.welch.df, e.welch.df)
    close(r.welch.pValue, e.welch.p)
    // equal group sizes: equal t, different df
    close(r.equalVar.tStatistic, r.welch.tStatistic, 12)
    expect(r.recommendedMethod).toBe('welch')
    expect(r.isSignificant).toBe(false)
    expect(r.conclusion).toBe(
      'Levene 方差齐性检验 F=36.5691, P=<0.001，方差不齐，采用Welch 近似 t 检验。 组1均值 (10.3000) 与组2均值 (10.8750) 之间的差异无统计学意义 (t=-0.6304, df=7.04, P=0.5484)。均值差为 -0.5750 (95% CI: [-2.7297, 1.5797])。',
    )
  })

  it('rejects a group of fewer than two values', () => {
    expect(() => independentTTest({ group1: [1, 2], group2: [3], alpha: 0.05 })).toThrow('每组样本量必须至少为 2')
  })
})

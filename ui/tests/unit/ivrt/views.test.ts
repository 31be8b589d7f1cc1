import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import type { IvrtResult } from '../../../src/api/command-bridge'
import { intervalBarGeometry, intervalLabelLefts, ratioChartOption, releaseChartOption, releaseCurve, slopeChartOption } from '../../../src/pages/IVRT/charts'
import { productCards, ratioChips, ratioMatrix } from '../../../src/pages/IVRT/detailView'
import IvrtResultList from '../../../src/pages/IVRT/IvrtResultList.vue'
import IvrtSlopeCard from '../../../src/pages/IVRT/IvrtSlopeCard.vue'
import IvrtIntervalBar from '../../../src/pages/IVRT/IvrtIntervalBar.vue'
import { fixed, intervalEndText, meanRatioText, percentInRange, ratioInRange, ratioPercentText, ratioText, significant } from '../../../src/pages/IVRT/numberText'
import type { IvrtResultItem } from '../../../src/pages/IVRT/run'
import { smallResult } from './fixtures'

type Series = { name: string; data: unknown[]; markPoint?: { data: unknown[] }; markLine?: { data: unknown[] } }
const seriesOf = (option: Record<string, unknown>) => option.series as Series[]
const tooltipOf = (option: Record<string, unknown>) => (option.tooltip as { formatter: (p: unknown) => string }).formatter

describe('number texts', () => {
  it.each<[unknown, string]>([
    ['140.0000', '140'],
    ['12.3457', '12.346'],
    [0.000123456, '0.00012346'],
    ['', '-'],
    [null, '-'],
    ['abc', '-'],
  ])('significant(%j) = %j', (v, text) => {
    expect(significant(v as string)).toBe(text)
  })

  it.each<[number | null, number | null, string]>([
    [10, 11, '90.91%'],
    [10, 0, 'N/A'],
    [10, null, 'N/A'],
  ])('mean ratio of %j and %j is %j', (t, r, text) => {
    expect(meanRatioText(t, r)).toBe(text)
  })

  it('writes missing values as N/A', () => {
    expect([fixed(null), fixed(Number.NaN, 2), fixed(1.23456, 2)]).toEqual(['N/A', 'N/A', '1.23'])
  })

  // An interval end beside the verdict reads on the same side of its limit as the verdict: 2
  // decimals, more where 2 would show a failing end as the limit itself.
  it.each<[string, number | null, 'lower' | 'upper', string]>([
    ['a usual lower end', 89.861, 'lower', '89.86%'],
    ['74.999 % fails: not 75.00%', 74.999, 'lower', '74.999%'],
    ['74.9999 % fails', 74.9999, 'lower', '74.9999%'],
    ['74.99 % fails and reads so', 74.99, 'lower', '74.99%'],
    ['75 % up to rounding passes: the usual digits', 74.99999999999993, 'lower', '75.00%'],
    ['133.331 % fails: not 133.33%', 133.331, 'upper', '133.331%'],
    ['133.33 % up to rounding passes', 133.33000000000015, 'upper', '133.33%'],
    ['a usual upper end', 133, 'upper', '133.00%'],
    ['missing', null, 'lower', 'N/A'],
  ])('%s', (_case, pct, end, text) => {
    expect(intervalEndText(pct, end)).toBe(text)
  })

  // Among the ratios, one that is an interval end (or equal to one) reads as the end does; any
  // other keeps its fixed decimals, also where they round it onto a limit.
  const ENDS = { ci90Lower: 0.7499996, ci90Upper: 1.3333004 }
  it.each<[string, number | null, typeof ENDS, [string, string]]>([
    ['the lower end', 0.7499996, ENDS, ['74.99996%', '0.7499996']],
    ['the upper end', 1.3333004, ENDS, ['133.33004%', '1.3333004']],
    ['a ratio that is no end', 0.7499997, ENDS, ['75.00%', '0.7500']],
    ['an end that reads right with the fixed decimals', 0.72, { ci90Lower: 0.72, ci90Upper: 1 }, ['72.00%', '0.7200']],
    ['an end on its limit up to rounding', 0.7499999999999993, { ci90Lower: 0.7499999999999993, ci90Upper: 1 }, ['75.00%', '0.7500']],
    ['both ends of a zero-width interval', 0.7499996, { ci90Lower: 0.7499996, ci90Upper: 0.7499996 }, ['74.99996%', '0.7499996']],
    ['missing', null, ENDS, ['N/A', 'N/A']],
  ])('among the ratios, %s', (_case, ratio, stage, texts) => {
    expect([ratioPercentText(ratio, stage), ratioText(ratio, 4, stage)]).toEqual(texts)
  })

  it('counts a ratio or per cent beside a limit by rounding only as on it, as the verdict does', () => {
    expect([74.99999999999993, 133.33000000000015, 75 * (1 - 2e-12), 133.33 * (1 + 2e-12), Number.NaN].map(percentInRange)).toEqual([true, true, false, false, false])
    expect([0.7499999999999993, 1.3333000000000015, 0.7499, null].map(ratioInRange)).toEqual([true, true, false, false])
  })
})

describe('IvrtIntervalBar', () => {
  it('writes a failing end with the digits that decide it beside FAIL', () => {
    const stage = { ...smallResult().stage1, ci90LowerPct: 74.999, ci90UpperPct: 120, pass: false }
    const w = mount(IvrtIntervalBar, { props: { stage } })
    expect(w.findAll('[data-testid="ivrt-interval-value"]').map((e) => e.text())).toEqual(['74.999%', '120.00%'])
    expect(w.text()).toContain('90% CI: [74.999%, 120.00%]')
    expect(w.text()).toContain('第一阶段 FAIL')
  })
})

describe('detail view data', () => {
  it('marks a fit below R² 0.97 and a CV above 15', () => {
    const r = smallResult()
    r.refCv = 15.01
    const [test, ref] = productCards(r)
    expect(test.rows.map((row) => [row.label, row.rSquared, row.poorFit])).toEqual([
      ['TS1', '0.9900', false],
      ['TS3', '0.9699', true],
    ])
    expect(ref.rows.map((row) => row.poorFit)).toEqual([false, false])
    expect([test.cv, test.precision, test.precisionNote]).toEqual(['14.14%', 'good', '✓ 精密度良好'])
    expect([ref.cv, ref.precision, ref.precisionNote]).toEqual(['15.01%', 'high', '⚠ 变异偏大'])
    expect(test.meanRow).toEqual({ slope: '10.00', intercept: '0.00' })
    expect(test.points).toBe('2')
  })

  // A product with a single cell has no CV: the tile says N/A and neither praises nor warns.
  it.each<[string, number | null, string, string]>([
    ['exactly 15', 15, '15.00%', '✓ 精密度良好'],
    ['15.01', 15.01, '15.01%', '⚠ 变异偏大'],
    ['missing (one cell)', null, 'N/A', ''],
  ])('the CV tile of a CV %s', async (_case, cv, text, note) => {
    const r = smallResult()
    r.refSlopes = r.refSlopes.slice(0, 1)
    r.refCv = cv
    const card = productCards(r)[1]
    const tile = mount(IvrtSlopeCard, { props: { card } }).find('[data-testid="ivrt-cv"]')
    expect(tile.text()).toBe(`CV%${text}${note}`)
  })

  it('colours matrix ratios of exactly 0.75 and 1.3333 as in range', () => {
    const r = smallResult()
    r.testSlopes[0].slope = 0.75 * 11
    r.testSlopes[1].slope = 1.3333 * 11
    r.refSlopes[1].slope = 10
    const m = ratioMatrix(r)
    expect(m.columns).toEqual(['RS2', 'RS4'])
    expect(m.rows.map((row) => [row.label, ...row.cells.map((c) => `${c.text}:${c.inRange}`)])).toEqual([
      ['TS1', '0.7500:true', '0.8250:true'],
      ['TS3', '1.3333:true', '1.4666:false'],
    ])
  })

  it('marks the chips and chart points at both ranks, also outside the range', () => {
    const r = smallResult()
    r.sortedRatios = [0.5, 0.8, 1, 1.5]
    r.stage1.lowerRank = 1
    r.stage1.upperRank = 4
    expect(ratioChips(r).map((c) => `${c.text}:${c.kind}`)).toEqual(['50.00%:end', '80.00%:in', '100.00%:in', '150.00%:end'])
    expect(ratioChips(r)[0].tooltip).toBe('第 1 个: 50.00%')
    const points = seriesOf(ratioChartOption(r))[0].data as Array<{ symbolSize: number; itemStyle: { color: string } }>
    expect(points.map((p) => [p.symbolSize, p.itemStyle.color])).toEqual([
      [12, '#f59e0b'],
      [6, 'rgba(59, 130, 246, 0.75)'],
      [6, 'rgba(59, 130, 246, 0.75)'],
      [12, '#f59e0b'],
    ])
  })
})

describe('interval bar', () => {
  it.each<[number, number, { left: number; width: number; upperDot: number }]>([
    [50, 160, { left: 0, width: 100, upperDot: 100 }],
    [75, 133.33, { left: 16.666666666666664, width: 64.81111111111112, upperDot: 81.47777777777779 }],
    [89.86, 96.76, { left: 33.17777777777778, width: 7.666666666666673, upperDot: 40.84444444444445 }],
    [140, 200, { left: 88.88888888888889, width: 11.111111111111114, upperDot: 100 }],
  ])('%j%% to %j%%', (lower, upper, expected) => {
    const g = intervalBarGeometry(lower, upper)
    expect(g.left).toBeCloseTo(expected.left, 9)
    expect(g.width).toBeCloseTo(expected.width, 9)
    expect(g.upperDot).toBeCloseTo(expected.upperDot, 9)
  })
})

describe('value labels of the interval bar', () => {
  // A track 1000 px wide whose labels may use 16 px on either side; labels 53 px wide ("100.83%").
  const track = { min: -16, max: 1016 }
  it.each<[string, [number, number], [number, number], { min: number; max: number }, [number, number]]>([
    ['dots far apart: each label centred over its dot', [200, 600], [53, 53], track, [173.5, 573.5]],
    ['labels exactly the gap apart stay centred', [400, 461], [53, 53], track, [373.5, 434.5]],
    ['dots 38 px apart: both move outward from their midpoint', [400, 438], [53, 53], track, [362, 423]],
    ['zero width: one label on either side of the dot', [500, 500], [53, 53], track, [443, 504]],
    ['labels of different widths', [400, 410], [40, 60], track, [361, 409]],
    ['a lone label past the left end is kept in', [5, 600], [53, 53], track, [-16, 573.5]],
    ['both dots at the left end: the pair starts at the left bound', [0, 0], [53, 53], track, [-16, 45]],
    ['both dots at the right end: the pair ends at the right bound', [1000, 1000], [53, 53], track, [902, 963]],
    ['the lower dot past the upper one (an interval above the track): order kept', [1111, 1000], [53, 53], track, [902, 963]],
    ['room narrower than both labels: apart, the upper one past the bound', [50, 50], [53, 53], { min: 0, max: 100 }, [0, 61]],
  ])('%s', (_case, dots, widths, bounds, expected) => {
    const lefts = intervalLabelLefts(dots, widths, bounds)
    expect(lefts[0]).toBeCloseTo(expected[0], 9)
    expect(lefts[1]).toBeCloseTo(expected[1], 9)
    expect(lefts[0] + widths[0] + 8).toBeLessThanOrEqual(lefts[1] + 1e-9)
  })
})

describe('chart options', () => {
  it('draws one bar per cell, test first, with the mean marks and an escaped tooltip', () => {
    const r: IvrtResult = smallResult()
    const option = slopeChartOption(r)
    const [bars, legendT, legendR] = seriesOf(option)
    expect((option.xAxis as { data: string[] }).data).toEqual(['TS1', 'TS3', 'RS2', 'RS4'])
    expect((bars.data as Array<{ value: number }>).map((b) => b.value)).toEqual([9, 11, 11, 11])
    expect([legendT.name, legendR.name, legendT.data.length]).toEqual(['受试制剂 (T)', '参比制剂 (R)', 0])
    expect((bars.markPoint!.data as Array<{ label: { formatter: string } }>).map((p) => p.label.formatter)).toEqual(['T均: 10.0', 'R均: 11.0'])
    const tip = tooltipOf(option)([{ seriesIndex: 0, dataIndex: 2, value: 11, marker: '●' }])
    expect(tip).toBe('<strong>RS2</strong> [参比 (R)]<br/>● 斜率: <strong>11.00</strong> μg/cm²/h½')
  })

  it('cuts release curves at 0 and lists only the mean curves in the tooltip', () => {
    expect(releaseCurve(2, -3).slice(0, 3)).toEqual([
      [0, 0],
      [0.5, 0],
      [1, 0],
    ])
    expect(releaseCurve(2, -3)[8]).toEqual([4, 1])
    const option = releaseChartOption(smallResult())
    expect(seriesOf(option).map((s) => s.name)).toEqual(['TS1', 'TS3', 'RS2', 'RS4', 'T 平均曲线', 'R 平均曲线'])
    const tip = tooltipOf(option)
    expect(tip([{ seriesName: 'TS1', value: [1, 5] }])).toBe('')
    expect(tip([{ seriesName: 'T 平均曲线', value: [1, 10], marker: '●' }])).toBe('<strong>t = 1h</strong><br/>● T 平均曲线: <strong>10.0</strong> μg/cm²<br/>')
  })

  // The pins name an interval end with 2 decimals and label it with 1, more where those would read
  // as the other side of its limit than the verdict.
  it.each<[string, number, number, [string, string, string, string]]>([
    ['usual ends', 900 / 11, 100, ['CI下限: 81.82%', '81.8%', 'CI上限: 100.00%', '100.0%']],
    ['ends just outside both limits', 74.999, 133.34, ['CI下限: 74.999%', '74.999%', 'CI上限: 133.34%', '133.34%']],
    ['a lower end that 1 decimal would show as 75', 74.96, 120, ['CI下限: 74.96%', '74.96%', 'CI上限: 120.00%', '120.0%']],
    ['ends on the limits up to rounding: the usual digits', 74.99999999999993, 133.33000000000015, ['CI下限: 75.00%', '75.0%', 'CI上限: 133.33%', '133.3%']],
  ])('pins of the ratio chart: %s', (_case, lowerPct, upperPct, texts) => {
    const r = smallResult()
    r.stage1 = { ...r.stage1, ci90LowerPct: lowerPct, ci90UpperPct: upperPct }
    const pins = seriesOf(ratioChartOption(r))[0].markPoint!.data as Array<{ name: string; label: { formatter: string } }>
    expect(pins.flatMap((p) => [p.name, p.label.formatter])).toEqual(texts)
  })

  it('tells the interval ends in the ratio tooltip', () => {
    const tip = tooltipOf(ratioChartOption(smallResult()))
    expect(tip({ componentType: 'series', value: [1, 81.818] })).toBe('<strong>第 1 个</strong> ★ CI端点<br/>比值: <strong>81.82%</strong>')
    expect(tip({ componentType: 'series', value: [2, 81.818] })).toBe('<strong>第 2 个</strong><br/>比值: <strong>81.82%</strong>')
  })
})

describe('IvrtResultList', () => {
  const item = (fileName: string, testMeanSlope: string, pass: boolean): IvrtResultItem => ({
    fileName,
    testMeanSlope,
    refMeanSlope: '12.3457',
    pass,
    timestamp: '2025-01-01 00:00:00',
    details: smallResult(),
  })

  it('shows one line per file and raises showDetail once per click', async () => {
    const results = [item('a<b>.csv', '140.0000', true), item('b.csv', '1.0000', false)]
    const list = mount(IvrtResultList, { props: { results } })
    expect(list.text()).toContain('IVRT 统计分析报告 (2 个文件)')
    const rows = list.findAll('[data-testid="ivrt-result-row"]')
    expect(rows[0].text()).toContain('a<b>.csv')
    expect(rows[0].findAll('td').map((td) => td.text()).slice(1, 5)).toEqual(['140', '12.346', '[81.82%, 100.00%]', '通过'])
    expect(rows[1].find('[data-testid="ivrt-result-status"]').text()).toBe('需复核')
    await rows[1].find('[data-testid="ivrt-show-detail"]').trigger('click')
    await rows[0].trigger('click')
    expect(list.emitted('showDetail')).toEqual([[results[1]], [results[0]]])
    await list.find('[data-testid="ivrt-export-all"]').trigger('click')
    expect(list.emitted('exportAll')).toHaveLength(1)
  })

  // The list writes the interval as the detail does beside its verdict.
  it.each<[string, number, number, boolean, string]>([
    ['a lower end just below 75 %', 74.999, 120, false, '[74.999%, 120.00%]'],
    ['an upper end just above 133.33 %', 90, 133.331, false, '[90.00%, 133.331%]'],
    ['ends on the limits up to rounding', 74.99999999999993, 133.33000000000015, true, '[75.00%, 133.33%]'],
  ])('writes %s with the digits that decide it', (_case, lowerPct, upperPct, pass, text) => {
    const details = smallResult()
    details.stage1 = { ...details.stage1, ci90LowerPct: lowerPct, ci90UpperPct: upperPct, pass }
    const list = mount(IvrtResultList, { props: { results: [{ ...item('a.csv', '1.0000', pass), details }] } })
    expect(list.get('[data-testid="ivrt-result-interval"]').text()).toBe(text)
    expect(list.get('[data-testid="ivrt-result-status"]').text()).toBe(pass ? '通过' : '需复核')
  })
})

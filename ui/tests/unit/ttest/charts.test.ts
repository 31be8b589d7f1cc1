import { describe, expect, it } from 'vitest'
import { SVGRenderer } from 'echarts/renderers'
import { echarts } from '../../../src/pages/TTest/echarts'
import {
  binCounts,
  binLayout,
  boxOption,
  COLORS,
  groupHistogramOption,
  histogramOption,
  pairedScatterOption,
  qqOption,
  qqReferenceLine,
  type ChartOption,
} from '../../../src/pages/TTest/charts'
import { boxPlotSummary, independentTTest, oneSampleTTest, pairedTTest, qqPlotPoints } from '../../../src/stats'

echarts.use([SVGRenderer])

type Formatter = (p: unknown) => string
const series = (o: ChartOption) => o.series as Record<string, any>[]

describe('histogram bins', () => {
  it('uses Sturges-like bin counts with at least five bins', () => {
    expect(binLayout([1, 2, 3, 4, 5, 6, 7, 8]).count).toBe(5)
    expect(binLayout(Array.from({ length: 100 }, (_, i) => i)).count).toBe(8)
  })

  it('holds every value, the maximum in the last bin', () => {
    // Bin bounds built as min + i·w: for 0.3 … 1.1 the last upper bound rounds below 1.1, so a
    // bin rule on those bounds alone loses the maximum.
    const samples = [
      [0.3, 1.1, 0.5, 0.9],
      [1, 2, 3, 4, 5, 6, 7, 8],
      Array.from({ length: 37 }, (_, i) => Math.sin(i) * 3.3),
    ]
    for (const xs of samples) {
      const layout = binLayout(xs)
      const counts = binCounts(xs, layout)
      expect(counts.reduce((a, b) => a + b, 0)).toBe(xs.length)
      expect(counts[counts.length - 1]).toBeGreaterThan(0)
    }
  })

  it('puts equal values into the last bin with equal labels', () => {
    const xs = [4, 4, 4]
    expect(binCounts(xs, binLayout(xs))).toEqual([0, 0, 0, 0, 3])
    const o = histogramOption(xs, { title: 't', xName: 'x', mean: 4, sd: 0, color: COLORS.blue, label: 'range1' })
    expect(new Set((o.xAxis as { data: string[] }).data)).toEqual(new Set(['4.0-4.0']))
  })

  it('labels one-sample bins by range and paired bins by their lower bound', () => {
    const xs = [0, 1, 2, 3, 4, 5, 6, 7, 8, 10]
    const range = histogramOption(xs, { title: 't', xName: 'x', mean: 4, sd: 3, color: COLORS.blue, label: 'range1' })
    expect((range.xAxis as { data: string[] }).data.slice(0, 2)).toEqual(['0.0-2.0', '2.0-4.0'])
    const low = histogramOption(xs, { title: 't', xName: 'x', mean: 4, sd: 3, color: COLORS.blue, label: 'low2' })
    expect((low.xAxis as { data: string[] }).data.slice(0, 2)).toEqual(['0.00', '2.00'])
  })
})

describe('chart options', () => {
  it('draws the Q-Q reference line over the theoretical range', () => {
    const pts = qqPlotPoints([3, 9, 1, 4, 7])
    const [a, b] = qqReferenceLine(pts)
    expect(a).toEqual([pts[0].theoretical, pts[0].theoretical])
    expect(b).toEqual([pts[4].theoretical, pts[4].theoretical])
  })

  it('escapes names in tooltips', () => {
    const evil = '<img src=x onerror=alert(1)>'
    const scatter = pairedScatterOption([1, 2], [3, 5], [evil, 'B&C'])
    const text = ((scatter.tooltip as { formatter: Formatter }).formatter)({ value: [1, 3] })
    expect(text).toBe('&lt;img src=x onerror=alert(1)&gt;: 1.000<br/>B&amp;C: 3.000<br/>差值: -2.000')

    const hist = groupHistogramOption([1, 2, 3], [2, 3, 4], { title: 't', xName: 'v', names: [evil, 'ok'] })
    const histText = ((hist.tooltip as { formatter: Formatter }).formatter)([{ dataIndex: 0 }])
    expect(histText).not.toContain('<img')
    expect(histText).toContain('&lt;img')

    const box = boxOption(
      [{ name: evil, stats: boxPlotSummary([1, 2, 3, 50]), color: COLORS.blue, outlierSeries: `${evil} 异常值` }],
      { title: 't', valueAxis: 'v', withGroupHeading: true },
    )
    const boxText = (series(box)[0].tooltip.formatter as Formatter)({ dataIndex: 0 })
    expect(boxText.startsWith('&lt;img')).toBe(true)
    expect(boxText).toContain('下须: 1.000<br/>Q1: 1.750<br/>中位数: 2.500')
    const outText = (series(box)[1].tooltip.formatter as Formatter)({ seriesName: `${evil} 异常值`, value: [0, 50] })
    expect(outText).toBe('&lt;img src=x onerror=alert(1)&gt; 异常值: 50.000')
  })

  it('renders every chart of an independent result', () => {
    const r = independentTTest({ group1: [1, 2, 3, 4, 30], group2: [2, 3, 3, 5, 6, 7], alpha: 0.05, group1Name: '对照组', group2Name: '<b>' })
    const options = [
      qqOption(r.group1QQPlot, { title: `Q-Q 图: ${r.group1Name}`, color: COLORS.blue, xLabel: '理论', yLabel: '样本' }),
      boxOption(
        [
          { name: r.group1Name, stats: r.group1BoxPlot, color: COLORS.blue, outlierSeries: `${r.group1Name} 异常值` },
          { name: r.group2Name, stats: r.group2BoxPlot, color: COLORS.amber, outlierSeries: `${r.group2Name} 异常值` },
        ],
        { title: '箱线图对比 (异常值检测)', valueAxis: '值', withGroupHeading: true, zeroLine: true },
      ),
      groupHistogramOption(r.group1Data, r.group2Data, { title: '直方图对比 (数据分布)', xName: 'v', names: ['对照组', '<b>'] }),
      pairedScatterOption([1, 2, 3], [2, 2, 4], ['前', '后']),
    ]
    for (const option of options) {
      const chart = echarts.init(null, null, { renderer: 'svg', ssr: true, width: 600, height: 384 })
      chart.setOption(option)
      const svg = chart.renderToSVGString()
      chart.dispose()
      expect(svg).toContain('<svg')
      expect(svg).not.toContain('<b>')
    }
    // the outliers of group 1 sit in the first category
    expect(series(options[1] as ChartOption)[1].data).toEqual([[0, 30]])
  })

  it('hands thousands of points to ECharts as one flat array, with every point and its tooltip kept', () => {
    const n = 5000
    const data1 = Array.from({ length: n }, (_, i) => 10 + Math.sin(i))
    const data2 = Array.from({ length: n }, (_, i) => 10 + Math.cos(i))
    const small = series(pairedScatterOption(data1.slice(0, 3), data2.slice(0, 3), ['前', '后']))[0]
    expect(small.data).toEqual([0, 1, 2].map((i) => [data1[i], data2[i]]))
    const option = pairedScatterOption(data1, data2, ['前', '后'])
    const big = series(option)[0]
    expect(big.data).toBeInstanceOf(Float64Array)
    const chart = echarts.init(null, null, { renderer: 'svg', ssr: true, width: 600, height: 384 })
    chart.setOption(option)
    const model = (chart as unknown as { getModel(): { getSeriesByIndex(i: number): { getData(): { count(): number }; getDataParams(i: number): { value: number[] } } } }).getModel()
    expect(model.getSeriesByIndex(0).getData().count()).toBe(n)
    const point = model.getSeriesByIndex(0).getDataParams(4321).value
    expect(point).toEqual([data1[4321], data2[4321]])
    const text = ((option.tooltip as { formatter: Formatter }).formatter)({ value: point })
    expect(text).toBe(`前: ${data1[4321].toFixed(3)}<br/>后: ${data2[4321].toFixed(3)}<br/>差值: ${(data1[4321] - data2[4321]).toFixed(3)}`)
    chart.dispose()
  })
})

describe('charts of a column or group named like a property of every object', () => {
  // What the renderer could rewire: Object, its prototype and the prototype's methods.
  const shapeOfObject = () =>
    [Object, Object.prototype, ...Object.getOwnPropertyNames(Object.prototype).map((k) => Object.getOwnPropertyDescriptor(Object.prototype, k)!.value)]
      .filter((o) => o !== undefined)
      .map((o) => Object.getOwnPropertyNames(o).join())
  type Model = {
    getSeriesByIndex(i: number): object
    isSeriesFiltered(s: object): boolean
  }
  const shown = (chart: ReturnType<typeof echarts.init>) => {
    const model = (chart as unknown as { getModel(): Model }).getModel()
    return [0, 1].map((i) => !model.isSeriesFiltered(model.getSeriesByIndex(i)))
  }

  it.each(['__proto__', 'constructor', 'toString', 'hasOwnProperty', 'valueOf'])('draws "%s" as it draws any name', (name) => {
    const before = shapeOfObject()
    const one = oneSampleTTest({ data: [1, 2, 3, 2.5, 4, 30], mu0: 0, alpha: 0.05, variableName: name })
    const two = independentTTest({ group1: [1, 2, 3, 30], group2: [2, 3, 4, 5], alpha: 0.05, group1Name: name, group2Name: 'B', variableName: 'v' })
    const pair = pairedTTest({ data1: [1, 2, 3, 4], data2: [2, 2, 5, 3], alpha: 0.05, variable1Name: name, variable2Name: 'b', variableName: `${name} - b` })
    const options = [
      boxOption([{ name, stats: one.boxPlotData, color: COLORS.blue }], { title: '箱线图', valueAxis: '值' }),
      histogramOption(one.rawData, { title: '直方图', xName: name, mean: one.descriptive.mean, sd: one.descriptive.std, color: COLORS.blue, label: 'range1' }),
      groupHistogramOption(two.group1Data, two.group2Data, { title: '直方图对比', xName: 'v', names: [name, 'B'] }),
      pairedScatterOption(pair.data1, pair.data2, [name, 'b']),
    ]
    for (const option of options) {
      const chart = echarts.init(null, null, { renderer: 'svg', ssr: true, width: 600, height: 384 })
      chart.setOption(option)
      const svg = chart.renderToSVGString()
      expect(svg).toContain(`>${name}</text>`)
      const legend = (option.legend as { data: string[] } | undefined)?.data
      if (legend && legend.length === 2) {
        // the group's legend entry hides and shows its bars, as any group's does
        chart.dispatchAction({ type: 'legendToggleSelect', name: legend[0] })
        expect(shown(chart)).toEqual([false, true])
        chart.dispatchAction({ type: 'legendToggleSelect', name: legend[0] })
        expect(shown(chart)).toEqual([true, true])
      }
      chart.dispose()
    }
    expect(shapeOfObject()).toEqual(before)
  })
})

import * as echarts from 'echarts'
import { describe, expect, it } from 'vitest'
import {
  axisRangeA,
  axisRangeB,
  coarseStep,
  groupedChartOption,
  groupedTooltip,
  intervalCard,
  lamtChartOption,
  niceStep,
  sampleCategories,
  scatterChartOption,
  scatterPoints,
  type ChartOption,
} from '../../../src/pages/IVPT/charts'
import { ivptResult, NO_INTERVAL } from './fixtures'

const close = (a: { left: number; width: number }, left: number, width: number) => {
  expect(a.left).toBeCloseTo(left, 2)
  expect(a.width).toBeCloseTo(width, 2)
}

describe('axis ranges', () => {
  it('follows the worked examples of both rules', () => {
    expect(niceStep(1.2917292)).toBeCloseTo(0.2)
    expect(axisRangeA([0.792866, 1.869307], 'grouped')).toEqual({ min: 0.6, max: 2 })
    expect(coarseStep(1.076441)).toBeCloseTo(0.5)
    expect(axisRangeB([0.792866, 1.869307])).toEqual({ min: 0.5, max: 2 })
    expect(axisRangeB([0.056757, 0.120483])).toEqual({ min: 0.04, max: 0.14 })
  })

  it('starts grouped charts at 0 but keeps a negative LAMT axis, and handles coinciding values', () => {
    expect(axisRangeA([0.1, 0.2], 'grouped')).toEqual({ min: 0.08, max: 0.22 })
    expect(axisRangeA([0.01, 1], 'grouped').min).toBe(0)
    expect(axisRangeA([-0.5, 0.3], 'lamt').min).toBeLessThan(0)
    expect(axisRangeA([], 'grouped')).toEqual({ min: 0, max: 100 })
    for (const range of [axisRangeA([0, 0], 'grouped'), axisRangeA([2, 2], 'lamt'), axisRangeB([0, 0]), axisRangeB([3, 3])]) {
      expect(Number.isFinite(range.min) && Number.isFinite(range.max) && range.max > range.min).toBe(true)
    }
  })
})

describe('chart options', () => {
  it('switches the grouped y range from 0-based bars to rule A lines', () => {
    const r = ivptResult()
    const categories = sampleCategories(r, ivptResult({ endpoint: 'Jmax' }))
    expect(categories).toEqual(['Sample 1', 'Sample 2', 'Sample 3', 'Sample 4'])
    const bar = groupedChartOption('AMT', r, categories, 'bar') as { yAxis: Record<string, unknown>; series: Array<{ type: string; data: number[] }> }
    const line = groupedChartOption('AMT', r, categories, 'line') as typeof bar
    expect(bar.yAxis.min).toBe(0)
    expect(bar.yAxis.max).toBeUndefined()
    expect(line.yAxis.min).toBe(0.8)
    expect(line.series.map((s) => s.type)).toEqual(['line', 'line'])
    // test and reference paired by rank after sorting by donor, then replicate
    expect(bar.series[0].data).toEqual([1.28, 1.42, 1.73, 2.12])
  })

  it('labels every value when the reference group is longer, and matches scatter points by donor, replicate and label', () => {
    const amt = ivptResult({ rawData: [...ivptResult().rawData!, { donor: 3, replicate: 1, treat: 'R', value: 2, logValue: 0.69 }] })
    expect(sampleCategories(amt, ivptResult({ endpoint: 'Jmax' }))).toHaveLength(5)
    const { test, reference } = scatterPoints(amt, ivptResult({ endpoint: 'Jmax' }))
    expect(test).toHaveLength(4)
    expect(reference).toHaveLength(4) // donor 3 has no Jmax row
  })

  it('escapes text in tooltips', () => {
    expect(groupedTooltip([{ axisValueLabel: '<img src=x>', seriesName: 'Test (T)', value: 1.234, marker: '' }])).toBe('<b>&lt;img src=x&gt;</b><br/>Test (T): 1.23')
    const lamt = lamtChartOption(ivptResult()) as { tooltip: { formatter: (p: unknown) => string } }
    expect(lamt.tooltip.formatter([{ dataIndex: 2 }])).toBe('<b>数据点 3</b><br/>处理组: Reference<br/>LAMT: 0.3000')
  })
})

describe('interval cards', () => {
  it('marks a low lower limit beyond the scale and a bar up to the upper limit', () => {
    const card = intervalCard(ivptResult({ ci90Lower: 0.65, ci90Upper: 0.9, pointEst: 0.76 }))
    expect(card.offLeft).toBe('0.650')
    close(card.bar!, 0, 28.57)
    expect(card.bar!.red).toBe(true)
    expect(card.note.lines).toEqual(['置信区间超出等效范围 [0.80, 1.25]', ' - 下限: 0.650 < 0.80'])
  })

  it('overlays the part above 1.25 in red, clamps the point and reads the band', () => {
    const card = intervalCard(ivptResult({ ci90Lower: 0.95, ci90Upper: 1.3, pointEst: 1.5 }))
    expect(card.overlays).toHaveLength(1)
    close(card.overlays[0], 78.57, 7.14)
    close(card.band, 14.29, 64.29)
    expect(card.point).toEqual({ left: 100, label: '1.500' })
    expect(card.pointLine.inRange).toBe(false)
  })

  it('keeps an SABE interval inside the range in the endpoint colour, for reference only', () => {
    const card = intervalCard(ivptResult({ swr: 0.3, ci90Lower: 0.9, ci90Upper: 1.1 }))
    expect(card.note.tone).toBe('sabe')
    expect(card.bar!.red).toBe(false)
    expect(card.ciLine.remark).toBe('(仅参考)')
    expect(card.swatch).toBe('pale')
  })

  it('shows no bar and no point where no interval was formed', () => {
    const card = intervalCard(ivptResult(NO_INTERVAL))
    expect(card.bar).toBeNull()
    expect(card.point).toBeNull()
    expect(card.note.lines[0]).toBe('无法估计处理效应')
  })

  // An end counts as beyond its limit by the conclusion's rule, and the note and the point's label
  // write a figure with the digits that show it on its side of the limit.
  it.each<[string, Parameters<typeof ivptResult>[0], string[], string, number]>([
    ['ends just outside both limits', { pointEst: 1, ci90Lower: 0.7999, ci90Upper: 1.2501 }, [' - 下限: 0.7999 < 0.80', ' - 上限: 1.2501 > 1.25'], '1.000', 2],
    ['a point estimate just below 0.8', { pointEst: 0.7999, ci90Lower: 0.75, ci90Upper: 0.85 }, [' - 下限: 0.750 < 0.80'], '0.7999', 1],
    ['figures on the limits up to rounding', { pointEst: 0.7999999999999996, ci90Lower: 0.7999999999999996, ci90Upper: 1.2500000000000009 }, [], '0.800', 0],
  ])('%s', (_case, over, endLines, pointLabel, overlays) => {
    const card = intervalCard(ivptResult(over))
    expect(card.note.lines.slice(1)).toEqual(endLines)
    expect(card.note.tone).toBe(endLines.length > 0 ? 'out' : 'none')
    expect(card.bar!.red).toBe(endLines.length > 0)
    expect(card.overlays).toHaveLength(overlays)
    expect(card.point!.label).toBe(pointLabel)
  })
})

describe('axis names', () => {
  const WIDTH = 420
  const HEIGHT = 300

  /** The box of every axis name in the chart as ECharts draws it (SVG, text centred on its anchor). */
  function nameBoxes(option: ChartOption, names: string[]) {
    const chart = echarts.init(null, null, { renderer: 'svg', ssr: true, width: WIDTH, height: HEIGHT })
    chart.setOption(option as echarts.EChartsCoreOption)
    const svg = chart.renderToSVGString()
    chart.dispose()
    const boxes: Record<string, { left: number; right: number; top: number; bottom: number }> = {}
    for (const m of svg.matchAll(/<text[^>]*font-size:(\d+)px[^>]*?(?: y="(-?[\d.]+)")?[^>]* transform="(matrix|translate)\(([^)]*)\)"[^>]*>([^<]*)<\/text>/g)) {
      const [, size, dy, kind, args, text] = m
      if (!names.includes(text)) continue
      const fs = Number(size)
      const along = (text.length * fs) / 2
      const n = args.split(/[ ,]+/).map(Number)
      if (kind === 'matrix') {
        // rotated a quarter turn: the text runs upwards, its line offset moves it to the left
        const x = n[4] + Number(dy ?? 0)
        boxes[text] = { left: x - fs / 2, right: x + fs / 2, top: n[5] - along, bottom: n[5] + along }
      } else {
        const y = n[1] + Number(dy ?? 0)
        boxes[text] = { left: n[0] - along, right: n[0] + along, top: y - fs / 2, bottom: y + fs / 2 }
      }
    }
    return boxes
  }

  // Wide value labels push the names furthest out.
  const wide = (endpoint: 'AMT' | 'Jmax', scale: number) =>
    ivptResult({ endpoint, rawData: ivptResult().rawData!.map((r) => ({ ...r, value: r.value! * scale, logValue: r.logValue! * scale })) })

  it.each([1, 12345])('draws every axis name inside the chart (values times %d)', (scale) => {
    const amt = wide('AMT', scale)
    const jmax = wide('Jmax', scale)
    const categories = sampleCategories(amt, jmax)
    const charts: Array<[string, ChartOption, string[]]> = [
      ['AMT bars', groupedChartOption('AMT', amt, categories, 'bar'), ['AMT']],
      ['AMT lines', groupedChartOption('AMT', amt, categories, 'line'), ['AMT']],
      ['Jmax bars', groupedChartOption('Jmax', jmax, categories, 'bar'), ['Jmax']],
      ['LAMT', lamtChartOption(amt), ['LAMT']],
      ['scatter', scatterChartOption(amt, jmax), ['AMT', 'Jmax']],
    ]
    for (const [chart, option, names] of charts) {
      const boxes = nameBoxes(option, names)
      for (const name of names) {
        const box = boxes[name]
        expect(box, `${chart}: ${name} drawn`).toBeDefined()
        expect(box.left, `${chart}: ${name} left`).toBeGreaterThanOrEqual(0)
        expect(box.right, `${chart}: ${name} right`).toBeLessThanOrEqual(WIDTH)
        expect(box.top, `${chart}: ${name} top`).toBeGreaterThanOrEqual(0)
        expect(box.bottom, `${chart}: ${name} bottom`).toBeLessThanOrEqual(HEIGHT)
      }
    }
  })
})

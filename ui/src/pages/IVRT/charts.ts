// ECharts options of the IVRT detail view and the geometry of its interval bar. Pure functions:
// the view hands the options to a chart. Tooltip formatters return HTML, so every text that comes
// from the data (cell labels) is escaped before it goes in.
import type { IvrtRegression, IvrtResult } from '../../api/command-bridge'
import { escapeHtml, type ChartOption } from '../TTest/charts'
import { intervalEndText, isFiniteNumber, meanOf, percentInRange, ratioPercentText } from './numberText'

export type { ChartOption }

export const IVRT_COLORS = {
  testLine: '#1d4ed8',
  refLine: '#15803d',
  testBar: 'rgba(59, 130, 246, 0.85)',
  refBar: 'rgba(34, 197, 94, 0.85)',
  amber: '#f59e0b',
  inRange: 'rgba(59, 130, 246, 0.75)',
  outOfRange: 'rgba(239, 68, 68, 0.8)',
  band: '#22c55e',
  bandFill: 'rgba(34, 197, 94, 0.08)',
  grey: '#94a3b8',
  split: '#e5e7eb',
}

export const SLOPE_UNIT = 'μg/cm²/h½'
export const LOWER_LIMIT = 75
export const UPPER_LIMIT = 133.33

interface TooltipParam {
  seriesName?: string
  seriesIndex?: number
  componentType?: string
  name?: string
  value?: unknown
  dataIndex?: number
  marker?: string
  axisValue?: unknown
}

const titleOf = (text: string) => ({ text, left: 'center', textStyle: { fontSize: 13, fontWeight: 'bold' } })
const round2 = (v: number | null) => (isFiniteNumber(v) ? Math.round(v * 100) / 100 : null)
const wholeNumber = (v: number) => v.toFixed(0)

export const testLabel = (r: Pick<IvrtRegression, 'cellId'>) => `TS${r.cellId}`
export const refLabel = (r: Pick<IvrtRegression, 'cellId'>) => `RS${r.cellId}`

// ------------------------------------------------------------------ slopes

export function slopeChartOption(result: IvrtResult): ChartOption {
  const test = result.testSlopes
  const ref = result.refSlopes
  const categories = [...test.map(testLabel), ...ref.map(refLabel)]
  const bars = [
    ...test.map((c) => ({ value: round2(c.slope), itemStyle: { color: IVRT_COLORS.testBar } })),
    ...ref.map((c) => ({ value: round2(c.slope), itemStyle: { color: IVRT_COLORS.refBar } })),
  ]

  const markLines: unknown[] = []
  const markPoints: unknown[] = []
  const product = (cells: IvrtRegression[], first: number, mean: number | null, color: string, tag: string) => {
    if (cells.length === 0 || !isFiniteNumber(mean)) return
    const last = first + cells.length - 1
    markLines.push([
      { coord: [categories[first], mean], lineStyle: { color, type: 'dashed', width: 1.5 } },
      { coord: [categories[last], mean] },
    ])
    markPoints.push({
      coord: [categories[last], mean],
      symbol: 'rect',
      symbolSize: [52, 18],
      itemStyle: { color },
      label: { show: true, formatter: `${tag}: ${mean.toFixed(1)}`, color: '#fff', fontSize: 10 },
    })
  }
  product(test, 0, result.testMeanSlope, IVRT_COLORS.testLine, 'T均')
  product(ref, test.length, result.refMeanSlope, IVRT_COLORS.refLine, 'R均')

  // Two empty series carry the legend entries; all series share one slot per category.
  const legendSeries = (name: string, color: string) => ({ name, type: 'bar', data: [], barGap: '-100%', itemStyle: { color } })
  return {
    title: titleOf('各扩散池释放速率（斜率）对比'),
    legend: {
      top: 30,
      selectedMode: false,
      data: [
        { name: '受试制剂 (T)', icon: 'rect' },
        { name: '参比制剂 (R)', icon: 'rect' },
      ],
    },
    grid: { left: 60, right: 30, top: 76, bottom: 40 },
    tooltip: {
      trigger: 'axis',
      axisPointer: { type: 'shadow' },
      formatter: (params: TooltipParam[]) => {
        const p = params.find((x) => x.seriesIndex === 0)
        if (!p || p.dataIndex === undefined) return ''
        const productName = p.dataIndex < test.length ? '受试 (T)' : '参比 (R)'
        const value = isFiniteNumber(p.value as number) ? (p.value as number).toFixed(2) : '-'
        return `<strong>${escapeHtml(categories[p.dataIndex] ?? '')}</strong> [${productName}]<br/>${p.marker ?? ''} 斜率: <strong>${value}</strong> ${SLOPE_UNIT}`
      },
    },
    xAxis: { type: 'category', data: categories, axisLabel: { interval: 0, rotate: categories.length > 16 ? 45 : 0 } },
    yAxis: {
      type: 'value',
      name: SLOPE_UNIT,
      axisLabel: { formatter: wholeNumber },
      splitLine: { lineStyle: { type: 'dashed', color: IVRT_COLORS.split } },
    },
    series: [
      {
        name: '斜率',
        type: 'bar',
        data: bars,
        barMaxWidth: 28,
        barGap: '-100%',
        markLine: { symbol: 'none', silent: true, label: { show: false }, data: markLines },
        markPoint: { silent: true, data: markPoints },
      },
      legendSeries('受试制剂 (T)', IVRT_COLORS.testBar),
      legendSeries('参比制剂 (R)', IVRT_COLORS.refBar),
    ],
  }
}

// ------------------------------------------------------------------ release curves

export const CURVE_TIMES = Array.from({ length: 13 }, (_, i) => i * 0.5)

/** Q = max(0, slope·√t + intercept) at the curve times; null where the line is not known. */
export function releaseCurve(slope: number | null, intercept: number | null): Array<[number, number | null]> {
  return CURVE_TIMES.map((t) => [t, isFiniteNumber(slope) && isFiniteNumber(intercept) ? Math.max(0, slope * Math.sqrt(t) + intercept) : null])
}

const MEAN_CURVES = ['T 平均曲线', 'R 平均曲线']

export function releaseChartOption(result: IvrtResult): ChartOption {
  const alpha = (i: number) => Math.min(1, 0.3 + 0.06 * i).toFixed(2)
  const cellLine = (c: IvrtRegression, name: string, color: string, dashed: boolean) => ({
    name,
    type: 'line',
    data: releaseCurve(c.slope, c.intercept),
    symbol: 'none',
    silent: true,
    tooltip: { show: false },
    lineStyle: { width: 1.5, color, ...(dashed ? { type: 'dashed' } : {}) },
    itemStyle: { color },
  })
  const meanLine = (name: string, cells: IvrtRegression[], slope: number | null, color: string) => ({
    name,
    type: 'line',
    data: releaseCurve(slope, meanOf(cells.map((c) => c.intercept))),
    symbol: 'circle',
    symbolSize: 5,
    lineStyle: { width: 3, color },
    itemStyle: { color },
    z: 5,
  })
  return {
    title: titleOf('体外释放曲线（Q vs t）'),
    legend: { top: 30, selectedMode: false, data: MEAN_CURVES },
    grid: { left: 60, right: 30, top: 76, bottom: 50 },
    tooltip: {
      trigger: 'axis',
      formatter: (params: TooltipParam[]) => {
        const means = params.filter((p) => MEAN_CURVES.includes(p.seriesName ?? ''))
        if (means.length === 0) return ''
        const t = (means[0].value as [number, number | null])[0]
        let html = `<strong>t = ${t}h</strong><br/>`
        for (const p of means) {
          const q = (p.value as [number, number | null])[1]
          html += `${p.marker ?? ''} ${p.seriesName}: <strong>${isFiniteNumber(q) ? q.toFixed(1) : '-'}</strong> μg/cm²<br/>`
        }
        return html
      },
    },
    xAxis: { type: 'value', name: '时间 (h)', nameLocation: 'middle', nameGap: 28, min: 0, max: 6, interval: 1, axisLabel: { formatter: (v: number) => `${v}h` } },
    yAxis: {
      type: 'value',
      name: 'Q (μg/cm²)',
      min: 0,
      axisLabel: { formatter: wholeNumber },
      splitLine: { lineStyle: { type: 'dashed', color: IVRT_COLORS.split } },
    },
    series: [
      ...result.testSlopes.map((c, i) => cellLine(c, testLabel(c), `rgba(59, 130, 246, ${alpha(i)})`, false)),
      ...result.refSlopes.map((c, i) => cellLine(c, refLabel(c), `rgba(34, 197, 94, ${alpha(i)})`, true)),
      meanLine(MEAN_CURVES[0], result.testSlopes, result.testMeanSlope, IVRT_COLORS.testLine),
      meanLine(MEAN_CURVES[1], result.refSlopes, result.refMeanSlope, IVRT_COLORS.refLine),
    ],
  }
}

// ------------------------------------------------------------------ sorted ratios

export function ratioChartOption(result: IvrtResult): ChartOption {
  const stage = result.stage1
  const { lowerRank, upperRank, ci90LowerPct, ci90UpperPct } = stage
  const isEnd = (k: number) => k === lowerRank || k === upperRank
  const points = result.sortedRatios.map((r, i) => {
    const k = i + 1
    const pct = isFiniteNumber(r) ? r * 100 : null
    const color = isEnd(k) ? IVRT_COLORS.amber : percentInRange(pct) ? IVRT_COLORS.inRange : IVRT_COLORS.outOfRange
    return { value: [k, pct], symbolSize: isEnd(k) ? 12 : 6, itemStyle: { color } }
  })
  const values = points.map((p) => p.value[1]).filter(isFiniteNumber)
  const n = result.sortedRatios.length

  const limitLine = (y: number, text: string, color: string, width?: number) => ({
    yAxis: y,
    lineStyle: { type: 'dashed', color, ...(width ? { width } : {}) },
    label: { formatter: text, position: 'insideStartTop', fontSize: 10 },
  })
  // The pins mark the interval ends: their texts (2 decimals by name, 1 on the pin) get more
  // where those would read as the other side of the limit than the verdict.
  const pin = (rank: number, pct: number | null, name: string, end: 'lower' | 'upper') =>
    isFiniteNumber(pct)
      ? [{ name: `${name}: ${intervalEndText(pct, end)}`, coord: [rank, pct], label: { formatter: intervalEndText(pct, end, 1), fontSize: 10 } }]
      : []

  return {
    title: titleOf('T/R 斜率比值分布（升序排列）'),
    grid: { left: 60, right: 40, top: 50, bottom: 50 },
    tooltip: {
      trigger: 'item',
      formatter: (p: TooltipParam) => {
        if (p.componentType === 'markPoint') return `<strong>${escapeHtml(p.name ?? '')}</strong>`
        if (p.componentType !== 'series') return ''
        const [k, pct] = p.value as [number, number | null]
        const mark = isEnd(k) ? ' ★ CI端点' : ''
        // an interval end (and a ratio equal to one) with the digits that decide it, as on the pins
        const value = isFiniteNumber(pct) ? ratioPercentText(result.sortedRatios[k - 1], stage) : '-%'
        return `<strong>第 ${k} 个</strong>${mark}<br/>比值: <strong>${value}</strong>`
      },
    },
    xAxis: { type: 'value', name: '排序序号', nameLocation: 'middle', nameGap: 28, min: 1, max: Math.max(1, n), minInterval: 1, axisLabel: { formatter: wholeNumber } },
    yAxis: {
      type: 'value',
      name: 'T/R 比值 (%)',
      // Keep the equivalence band in view even when every ratio lies inside it.
      min: Math.floor(Math.min(70, ...values) / 10) * 10,
      max: Math.ceil(Math.max(140, ...values) / 10) * 10,
      axisLabel: { formatter: (v: number) => `${v.toFixed(0)}%` },
      splitLine: { lineStyle: { type: 'dashed', color: IVRT_COLORS.split } },
    },
    series: [
      {
        name: 'T/R 比值',
        type: 'scatter',
        data: points,
        markArea: {
          silent: true,
          itemStyle: { color: IVRT_COLORS.bandFill, borderColor: IVRT_COLORS.band, borderWidth: 1 },
          data: [[{ yAxis: LOWER_LIMIT }, { yAxis: UPPER_LIMIT }]],
        },
        markLine: {
          silent: true,
          symbol: 'none',
          data: [
            limitLine(LOWER_LIMIT, '75%', IVRT_COLORS.band, 1.5),
            limitLine(UPPER_LIMIT, '133.33%', IVRT_COLORS.band, 1.5),
            limitLine(100, '100%', IVRT_COLORS.grey),
          ],
        },
        markPoint: {
          symbol: 'pin',
          symbolSize: 40,
          itemStyle: { color: IVRT_COLORS.amber },
          data: [...pin(lowerRank, ci90LowerPct, 'CI下限', 'lower'), ...pin(upperRank, ci90UpperPct, 'CI上限', 'upper')],
        },
      },
    ],
  }
}

// ------------------------------------------------------------------ interval bar

/** Positions on the interval bar's track (60% to 150%), in per cent of the track's width. */
export interface IntervalBarGeometry {
  left: number
  width: number
  /** position of the dot at the upper end */
  upperDot: number
}

const TRACK_START = 60
const TRACK_SPAN = 90
export const trackPosition = (pct: number) => ((pct - TRACK_START) / TRACK_SPAN) * 100

export function intervalBarGeometry(lowerPct: number, upperPct: number): IntervalBarGeometry {
  const left = Math.max(0, trackPosition(lowerPct))
  const width = Math.max(0, Math.min(100 - left, ((upperPct - Math.max(TRACK_START, lowerPct)) / TRACK_SPAN) * 100))
  return { left, width, upperDot: Math.max(0, Math.min(100, trackPosition(upperPct))) }
}

/** Least room between the interval's two value labels, in pixels. */
export const VALUE_LABEL_GAP = 8

/**
 * Left edges (pixels) of the value labels of the interval's lower and upper end. Each label is
 * centred over its dot while the two stay at least `gap` apart; closer dots (a narrow interval, one
 * of zero width) move both labels outward from the midpoint of the dots, the lower label to its
 * left and the upper to its right, `gap` apart. The pair is then kept within [min, max] (the room
 * that the card gives the labels), moved together so that the labels stay apart and in order;
 * only room narrower than both labels lets the upper label pass `max`.
 */
export function intervalLabelLefts(
  dots: readonly [number, number],
  widths: readonly [number, number],
  bounds: { min: number; max: number },
  gap: number = VALUE_LABEL_GAP,
): [number, number] {
  const [lowerDot, upperDot] = dots
  const [lowerWidth, upperWidth] = widths
  let lower = lowerDot - lowerWidth / 2
  let upper = upperDot - upperWidth / 2
  if (lower + lowerWidth + gap > upper) {
    const middle = (lowerDot + upperDot) / 2
    lower = middle - gap / 2 - lowerWidth
    upper = middle + gap / 2
  }
  lower = Math.max(bounds.min, Math.min(lower, bounds.max - upperWidth - gap - lowerWidth))
  upper = Math.max(lower + lowerWidth + gap, Math.min(upper, bounds.max - upperWidth))
  return [lower, upper]
}

/** The per-cent marks under the track, each drawn at its own place. */
export const TRACK_MARKS = [60, 80, 100, 120, 140, 150]

// Chart data and ECharts options of the t-test result views. Pure functions: the views only hand
// the options to a chart. Tooltip formatters return HTML, so every text taken from the data
// (variable and group names) is escaped before it goes in.
import type { BoxPlotStats, QQPoint } from '../../stats'
import { fixed, fixed3, shortest } from './numberText'

export type ChartOption = Record<string, unknown>

export const COLORS = {
  blue: '#3b82f6',
  amber: '#f59e0b',
  purple: '#8b5cf6',
  red: '#ef4444',
  grey: '#9ca3af',
}

export function escapeHtml(text: string): string {
  return text
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#39;')
}

// ---------------------------------------------------------------- histogram bins

export interface BinLayout {
  min: number
  width: number
  count: number
}

/** k = max(5, ⌈1 + 3.322·log₁₀ n⌉) bins of equal width from the minimum to the maximum. */
export function binLayout(values: readonly number[]): BinLayout {
  const n = values.length
  const count = Math.max(5, Math.ceil(1 + 3.322 * Math.log10(Math.max(n, 1))))
  if (n === 0) return { min: 0, width: 0, count }
  let min = Infinity
  let max = -Infinity
  for (const v of values) {
    if (v < min) min = v
    if (v > max) max = v
  }
  return { min, width: (max - min) / count, count }
}

/** The bin of a value; the maximum falls into the last bin, and so does every value when all are equal. */
export function binIndex(x: number, layout: BinLayout): number {
  if (!(layout.width > 0)) return layout.count - 1
  return Math.max(0, Math.min(layout.count - 1, Math.floor((x - layout.min) / layout.width)))
}

export function binCounts(values: readonly number[], layout: BinLayout): number[] {
  const counts = new Array<number>(layout.count).fill(0)
  for (const v of values) counts[binIndex(v, layout)]++
  return counts
}

export const binLow = (layout: BinLayout, i: number) => layout.min + i * layout.width

/** Heights of the normal curve n·w/(s·√(2π))·exp(−½((c − m)/s)²) at the bin centres. */
export function normalCurve(layout: BinLayout, n: number, mean: number, sd: number): number[] {
  const out: number[] = []
  for (let i = 0; i < layout.count; i++) {
    const c = layout.min + (i + 0.5) * layout.width
    out.push(((n * layout.width) / (sd * Math.sqrt(2 * Math.PI))) * Math.exp(-0.5 * ((c - mean) / sd) ** 2))
  }
  return out
}

// ---------------------------------------------------------------- shared pieces

interface TooltipParam {
  seriesName?: string
  name?: string
  value?: unknown
  data?: unknown
  dataIndex?: number
  seriesIndex?: number
  marker?: string
}

const titleOf = (text: string) => ({ text, left: 'center', textStyle: { fontSize: 14 } })

/** Q-Q reference line y = x over the theoretical quantiles of the points. */
export function qqReferenceLine(points: readonly QQPoint[]): [number, number][] {
  if (points.length === 0) return []
  let lo = Infinity
  let hi = -Infinity
  for (const p of points) {
    lo = Math.min(lo, p.theoretical)
    hi = Math.max(hi, p.theoretical)
  }
  return [
    [lo, lo],
    [hi, hi],
  ]
}

// Above this many points a scatter series hands its points to ECharts as one flat typed array
// (x0, y0, x1, y1, …), which ECharts takes in about a tenth of the time of a list of pairs, and
// draws them as one shape (its large mode), a few thousand points per frame so that no frame
// holds the page up. Smaller series stay lists of pairs.
const FLAT_FROM = 2000
const POINTS_PER_FRAME = 2000

function scatterPoints(n: number, x: (i: number) => number, y: (i: number) => number) {
  if (n <= FLAT_FROM) return { data: Array.from({ length: n }, (_, i) => [x(i), y(i)]) }
  const flat = new Float64Array(2 * n)
  for (let i = 0; i < n; i++) {
    flat[2 * i] = x(i)
    flat[2 * i + 1] = y(i)
  }
  return { data: flat, dimensions: ['x', 'y'], large: true, progressive: POINTS_PER_FRAME, progressiveThreshold: FLAT_FROM }
}

export function qqOption(
  points: readonly QQPoint[],
  opts: { title: string; color: string; xLabel?: string; yLabel?: string },
): ChartOption {
  const xLabel = opts.xLabel ?? '理论分位数'
  const yLabel = opts.yLabel ?? '样本分位数'
  return {
    title: titleOf(opts.title),
    tooltip: {
      trigger: 'item',
      formatter: (p: TooltipParam) => {
        const [x, y] = p.value as [number, number]
        return `${escapeHtml(xLabel)}: ${fixed3(x)}<br/>${escapeHtml(yLabel)}: ${fixed3(y)}`
      },
    },
    grid: { left: 50, right: 20, top: 50, bottom: 45 },
    xAxis: { type: 'value', name: '理论分位数', nameLocation: 'middle', nameGap: 28, scale: true },
    yAxis: { type: 'value', name: '样本分位数', nameLocation: 'middle', nameGap: 35, scale: true },
    series: [
      {
        type: 'scatter',
        ...scatterPoints(points.length, (i) => points[i].theoretical, (i) => points[i].sample),
        itemStyle: { color: opts.color },
        symbolSize: 8,
      },
      {
        type: 'line',
        data: qqReferenceLine(points),
        symbol: 'none',
        lineStyle: { color: COLORS.red, type: 'dashed' },
        tooltip: { show: false },
      },
    ],
  }
}

function boxTooltip(b: BoxPlotStats, head?: string): string {
  const lines = [
    `下须: ${fixed3(b.whiskerLow)}`,
    `Q1: ${fixed3(b.q1)}`,
    `中位数: ${fixed3(b.median)}`,
    `Q3: ${fixed3(b.q3)}`,
    `上须: ${fixed3(b.whiskerHigh)}`,
  ]
  return (head === undefined ? [] : [escapeHtml(head)]).concat(lines).join('<br/>')
}

const boxValues = (b: BoxPlotStats) => [b.whiskerLow, b.q1, b.median, b.q3, b.whiskerHigh]

export interface BoxEntry {
  name: string
  stats: BoxPlotStats
  color: string
  outlierSeries?: string
}

/** Box plot of one or more boxes, each in its own category, outliers as red points. */
export function boxOption(
  boxes: readonly BoxEntry[],
  opts: { title: string; valueAxis: string; withGroupHeading?: boolean; zeroLine?: boolean },
): ChartOption {
  const series: Record<string, unknown>[] = [
    {
      type: 'boxplot',
      name: 'box',
      data: boxes.map((b) => ({ value: boxValues(b.stats), itemStyle: { color: `${b.color}33`, borderColor: b.color } })),
      tooltip: {
        formatter: (p: TooltipParam) => {
          const b = boxes[p.dataIndex ?? 0]
          return boxTooltip(b.stats, opts.withGroupHeading ? b.name : undefined)
        },
      },
      ...(opts.zeroLine
        ? {
            markLine: {
              silent: true,
              symbol: 'none',
              data: [{ yAxis: 0 }],
              lineStyle: { color: COLORS.grey, type: 'dashed' },
              label: { formatter: 'μd=0', position: 'end' },
            },
          }
        : {}),
    },
  ]
  boxes.forEach((b, i) => {
    series.push({
      type: 'scatter',
      name: b.outlierSeries ?? '异常值',
      data: b.stats.outliers.map((v) => [i, v]),
      itemStyle: { color: COLORS.red },
      symbolSize: 8,
      tooltip: {
        formatter: (p: TooltipParam) => {
          const v = (p.value as [number, number])[1]
          return opts.withGroupHeading ? `${escapeHtml(p.seriesName ?? '')}: ${fixed3(v)}` : `异常值: ${fixed3(v)}`
        },
      },
    })
  })
  return {
    title: titleOf(opts.title),
    tooltip: { trigger: 'item' },
    grid: { left: 60, right: 40, top: 50, bottom: 40 },
    xAxis: { type: 'category', data: boxes.map((b) => b.name) },
    yAxis: { type: 'value', name: opts.valueAxis, scale: true },
    series,
  }
}

/** Histogram of one list with its normal curve; labelled by the bins' ranges or lower bounds. */
export function histogramOption(
  values: readonly number[],
  opts: {
    title: string
    xName: string
    mean: number
    sd: number
    color: string
    label: 'range1' | 'low2'
  },
): ChartOption {
  const layout = binLayout(values)
  const counts = binCounts(values, layout)
  const curve = normalCurve(layout, values.length, opts.mean, opts.sd)
  const labels = counts.map((_, i) =>
    opts.label === 'range1'
      ? `${fixed(binLow(layout, i), 1)}-${fixed(binLow(layout, i) + layout.width, 1)}`
      : fixed(binLow(layout, i), 2),
  )
  return {
    title: titleOf(opts.title),
    tooltip: {
      trigger: 'axis',
      axisPointer: { type: 'shadow' },
      formatter: (ps: TooltipParam[]) => {
        const i = ps[0]?.dataIndex ?? 0
        const curveText = Number.isFinite(curve[i]) ? fixed3(curve[i]) : 'N/A'
        return `${escapeHtml(labels[i])}<br/>频数: ${shortest(counts[i])}<br/>正态分布: ${curveText}`
      },
    },
    legend: { bottom: 0, data: ['频数', '正态分布'] },
    grid: { left: 50, right: 30, top: 50, bottom: 80 },
    xAxis: { type: 'category', data: labels, name: opts.xName, axisLabel: { rotate: 30 } },
    yAxis: { type: 'value', name: '频数' },
    series: [
      { type: 'bar', name: '频数', data: counts, itemStyle: { color: opts.color } },
      {
        type: 'line',
        name: '正态分布',
        data: curve.map((v) => (Number.isFinite(v) ? v : null)),
        smooth: true,
        symbol: 'none',
        lineStyle: { color: COLORS.red },
        itemStyle: { color: COLORS.red },
      },
    ],
  }
}

// The legend keeps the state of its entries in a plain object keyed by series name, so a group
// named "hasOwnProperty" or "__proto__" would break or freeze its toggling: the two series go by
// fixed names, and the legend shows the groups' own.
const GROUP_SERIES = ['group1', 'group2'] as const

/** Two groups binned together, one bar series per group. */
export function groupHistogramOption(
  group1: readonly number[],
  group2: readonly number[],
  opts: { title: string; xName: string; names: [string, string] },
): ChartOption {
  const layout = binLayout([...group1, ...group2])
  const c1 = binCounts(group1, layout)
  const c2 = binCounts(group2, layout)
  const labels = c1.map((_, i) => fixed(binLow(layout, i), 1))
  const [n1, n2] = opts.names
  return {
    title: titleOf(opts.title),
    tooltip: {
      trigger: 'axis',
      axisPointer: { type: 'shadow' },
      formatter: (ps: TooltipParam[]) => {
        const i = ps[0]?.dataIndex ?? 0
        return `${escapeHtml(labels[i])}<br/>${escapeHtml(n1)}: ${shortest(c1[i])}<br/>${escapeHtml(n2)}: ${shortest(c2[i])}`
      },
    },
    legend: { bottom: 0, data: [...GROUP_SERIES], formatter: (name: string) => (name === GROUP_SERIES[0] ? n1 : n2) },
    grid: { left: 50, right: 30, top: 50, bottom: 80 },
    xAxis: { type: 'category', data: labels, name: opts.xName },
    yAxis: { type: 'value', name: '频数' },
    series: [
      { type: 'bar', name: GROUP_SERIES[0], data: c1, barGap: '0%', itemStyle: { color: COLORS.blue, opacity: 0.5 } },
      { type: 'bar', name: GROUP_SERIES[1], data: c2, barGap: '0%', itemStyle: { color: COLORS.amber, opacity: 0.5 } },
    ],
  }
}

/** Paired scatter with the line y = x over all values of both lists. */
export function pairedScatterOption(
  data1: readonly number[],
  data2: readonly number[],
  names: [string, string],
): ChartOption {
  let lo = Infinity
  let hi = -Infinity
  for (const list of [data1, data2]) {
    for (const v of list) {
      lo = Math.min(lo, v)
      hi = Math.max(hi, v)
    }
  }
  const [a, b] = names
  return {
    title: titleOf('配对散点图'),
    tooltip: {
      trigger: 'item',
      formatter: (p: TooltipParam) => {
        const [x, y] = p.value as [number, number]
        return `${escapeHtml(a)}: ${fixed3(x)}<br/>${escapeHtml(b)}: ${fixed3(y)}<br/>差值: ${fixed3(x - y)}`
      },
    },
    grid: { left: 60, right: 30, top: 50, bottom: 50 },
    xAxis: { type: 'value', name: a, nameLocation: 'middle', nameGap: 28, scale: true },
    yAxis: { type: 'value', name: b, nameLocation: 'middle', nameGap: 40, scale: true },
    series: [
      {
        type: 'scatter',
        ...scatterPoints(data1.length, (i) => data1[i], (i) => data2[i]),
        itemStyle: { color: COLORS.purple },
        symbolSize: 8,
      },
      {
        type: 'line',
        data: lo <= hi ? [[lo, lo], [hi, hi]] : [],
        symbol: 'none',
        lineStyle: { color: COLORS.grey, type: 'dashed' },
        tooltip: { show: false },
      },
    ],
  }
}

// Chart data and ECharts options of the IVPT detail view, and the geometry of its interval cards.
// Pure functions: the view only hands the options to its charts. Tooltip formatters return HTML,
// so every text in them is escaped.
import type { IvptRawDataRow, IvptResult } from '../../api/command-bridge'
import { escapeHtml, type ChartOption } from '../TTest/charts'
import { meetsLowerLimit, meetsUpperLimit } from '../../utils/acceptanceLimits'
import { estimateFormed, figurePlaces, intervalInRange, isSabe, LOWER_LIMIT, pointInRange, UPPER_LIMIT } from './display'

export type ChartMode = 'bar' | 'line'
export type { ChartOption }

export const IVPT_COLORS = {
  amtTest: 'rgba(59, 130, 246, 0.8)',
  amtRef: 'rgba(34, 197, 94, 0.8)',
  jmaxTest: 'rgba(168, 85, 247, 0.8)',
  jmaxRef: 'rgba(236, 72, 153, 0.8)',
  lamtLine: '#3b82f6',
  lamtTestPoint: 'rgba(59, 130, 246, 1)',
  lamtOtherPoint: 'rgba(34, 197, 94, 1)',
  split: '#e5e7eb',
} as const

const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v)
const fixed = (v: unknown, places: number) => (isNumber(v) ? v.toFixed(places) : 'N/A')
/** Multiples of a step without binary noise (3 × 0.2 is 0.6, not 0.6000000000000001). */
const clean = (x: number) => Number(x.toPrecision(12))

// ---------------------------------------------------------------- rows

const byDonorThenReplicate = (a: IvptRawDataRow, b: IvptRawDataRow) => a.donor - b.donor || a.replicate - b.replicate

/** The rows of one label ("T" or "R"), sorted by donor, then replicate. */
export function rowsOf(rows: readonly IvptRawDataRow[] | undefined, treat: 'T' | 'R'): IvptRawDataRow[] {
  return (rows ?? []).filter((r) => r.treat === treat).sort(byDonorThenReplicate)
}

export const numbersOf = (rows: readonly IvptRawDataRow[], key: 'value' | 'logValue') =>
  rows.map((r) => r[key]).filter(isNumber)

// ---------------------------------------------------------------- axis ranges

export interface AxisRange {
  min: number
  max: number
}

/** 1, 2, 5 or 10 times a power of ten near a fifth of x (thresholds 1.5, 3, 7). */
export function niceStep(x: number): number {
  const q = x / 5
  const p = 10 ** Math.floor(Math.log10(q))
  const f = q / p
  return f < 1.5 ? p : f < 3 ? 2 * p : f < 7 ? 5 * p : 10 * p
}

/** 2, 5 or 10 times a power of ten near a fifth of x (thresholds 2 and 5; never p itself). */
export function coarseStep(x: number): number {
  const q = x / 5
  const p = 10 ** Math.floor(Math.log10(q))
  const f = q / p
  return f < 2 ? 2 * p : f < 5 ? 5 * p : 10 * p
}

function extent(values: readonly number[]): [number, number] {
  let lo = Infinity
  let hi = -Infinity
  for (const v of values) {
    if (v < lo) lo = v
    if (v > hi) hi = v
  }
  return [lo, hi]
}

const usable = (step: number) => Number.isFinite(step) && step > 0

/**
 * Rule A (grouped charts in line mode, the LAMT chart): the values padded by a tenth of their span
 * and rounded out to a nice step. Grouped charts start at 0 at the lowest. Values that all
 * coincide at 0 have no step; their axis is then the value ± 1 (grouped: from 0).
 */
export function axisRangeA(values: readonly number[], chart: 'grouped' | 'lamt'): AxisRange {
  if (values.length === 0) return chart === 'grouped' ? { min: 0, max: 100 } : { min: 0, max: 1 }
  const [lo, hi] = extent(values)
  const span = hi - lo
  let pad = 0.1 * span
  if (pad === 0) pad = chart === 'grouped' ? 0.05 * hi : 0.1
  const step = niceStep(span + 2 * pad)
  let range: AxisRange = usable(step)
    ? { min: clean(Math.floor((lo - pad) / step) * step), max: clean(Math.ceil((hi + pad) / step) * step) }
    : { min: lo - 1, max: hi + 1 }
  if (chart === 'grouped' && range.min <= 0) range = { ...range, min: 0 }
  return range
}

/**
 * Rule B (scatter chart, each axis on its own values): padded by a twentieth of the span, rounded
 * out to the coarse step of the span, never below 0. Values that all coincide take the step of
 * the value itself (1 for 0).
 */
export function axisRangeB(values: readonly number[]): AxisRange {
  if (values.length === 0) return { min: 0, max: 1 }
  const [lo, hi] = extent(values)
  const span = hi - lo
  const pad = span > 0 ? 0.05 * span : 0.05 * hi
  let step = coarseStep(span)
  if (!usable(step)) step = hi !== 0 ? coarseStep(Math.abs(hi)) : 1
  if (!usable(step)) step = 1
  let min = clean(Math.floor((lo - pad) / step) * step)
  if (min <= 0) min = 0
  let max = clean(Math.ceil((hi + pad) / step) * step)
  if (max <= min) max = clean(min + step)
  return { min, max }
}

// ---------------------------------------------------------------- options

/**
 * Above this many points a series is drawn in ECharts' fast forms (large bars and scatter, lines
 * without smoothing and without a symbol per point, sampled), so that a file of thousands of
 * records draws in a fraction of the time and the page stays responsive; the values are the same.
 */
export const LARGE_SERIES = 1500

/**
 * The grid keeps the axis labels and the axis names inside the chart (ECharts' `containLabel`
 * keeps only the labels: a name set apart by `nameGap` was cut off at the left edge).
 */
const WITH_AXIS_NAMES = { outerBoundsMode: 'same', outerBoundsContain: 'all' } as const
const TITLE = (text: string) => ({ text, left: 'center', textStyle: { fontSize: 14, fontWeight: 'bold' } })
const DASHED = { show: true, lineStyle: { type: 'dashed', color: IVPT_COLORS.split } }
const twoDecimals = (v: number) => v.toFixed(2)

interface AxisParam {
  axisValueLabel?: string
  name?: string
  marker?: string
  seriesName?: string
  value?: unknown
  dataIndex?: number
}

/** The tooltip of a grouped chart: the category, then one line per series with 2 decimals. */
export function groupedTooltip(params: AxisParam | AxisParam[]): string {
  const list = Array.isArray(params) ? params : [params]
  const head = list[0]?.axisValueLabel ?? list[0]?.name ?? ''
  const lines = list.map((p) => `${p.marker ?? ''}${escapeHtml(p.seriesName ?? '')}: ${fixed(p.value, 2)}`)
  return [`<b>${escapeHtml(head)}</b>`, ...lines].join('<br/>')
}

/**
 * The "Sample i" categories of the grouped charts: one per test row of AMT, and as many more as
 * the longest other series needs, so that no value stands without a label.
 */
export function sampleCategories(amt: IvptResult, jmax: IvptResult): string[] {
  const k = Math.max(
    rowsOf(amt.rawData, 'T').length,
    rowsOf(amt.rawData, 'R').length,
    rowsOf(jmax.rawData, 'T').length,
    rowsOf(jmax.rawData, 'R').length,
  )
  return Array.from({ length: k }, (_, i) => `Sample ${i + 1}`)
}

export function groupedChartOption(endpoint: 'AMT' | 'Jmax', result: IvptResult, categories: readonly string[], mode: ChartMode): ChartOption {
  const test = numbersOf(rowsOf(result.rawData, 'T'), 'value')
  const ref = numbersOf(rowsOf(result.rawData, 'R'), 'value')
  const colors = endpoint === 'AMT' ? [IVPT_COLORS.amtTest, IVPT_COLORS.amtRef] : [IVPT_COLORS.jmaxTest, IVPT_COLORS.jmaxRef]
  const yAxis: Record<string, unknown> = {
    type: 'value',
    name: endpoint,
    nameLocation: 'middle',
    nameGap: endpoint === 'AMT' ? 50 : 40,
    axisLabel: { formatter: twoDecimals },
  }
  if (mode === 'bar') yAxis.min = 0
  else Object.assign(yAxis, axisRangeA([...test, ...ref], 'grouped'), { splitLine: DASHED })
  const large = Math.max(test.length, ref.length) > LARGE_SERIES
  const series = (name: string, data: number[], color: string, first: boolean) =>
    mode === 'bar'
      ? { name, type: 'bar', data, itemStyle: { color }, ...(first ? { barGap: '10%' } : {}), ...(large ? { large: true } : {}) }
      : {
          name,
          type: 'line',
          data,
          smooth: !large,
          symbol: 'circle',
          symbolSize: 6,
          lineStyle: { width: 2, color },
          itemStyle: { color },
          ...(large ? { showSymbol: false, sampling: 'lttb' } : {}),
        }
  return {
    animation: false,
    title: TITLE(`${endpoint} 按处理分组`),
    legend: { data: ['Test (T)', 'Reference (R)'], top: 30 },
    grid: { left: '3%', right: '4%', bottom: '15%', top: 70, ...WITH_AXIS_NAMES },
    tooltip: { trigger: 'axis', axisPointer: { type: mode === 'bar' ? 'shadow' : 'line' }, formatter: groupedTooltip },
    xAxis: { type: 'category', data: [...categories], axisLabel: { rotate: 45, fontSize: 10 } },
    yAxis,
    series: [series('Test (T)', test, colors[0], true), series('Reference (R)', ref, colors[1], false)],
  }
}

/** The log values of every AMT row (all labels) in donor and replicate order. */
export function lamtChartOption(amt: IvptResult): ChartOption {
  const rows = [...(amt.rawData ?? [])].sort(byDonorThenReplicate)
  const large = rows.length > LARGE_SERIES
  const data = rows.map((r) => ({
    value: r.logValue,
    itemStyle: { color: r.treat === 'T' ? IVPT_COLORS.lamtTestPoint : IVPT_COLORS.lamtOtherPoint },
  }))
  const tooltip = (params: AxisParam | AxisParam[]) => {
    const p = Array.isArray(params) ? params[0] : params
    const i = p?.dataIndex ?? 0
    const row = rows[i]
    return [`<b>${escapeHtml(`数据点 ${i + 1}`)}</b>`, `处理组: ${row?.treat === 'T' ? 'Test' : 'Reference'}`, `LAMT: ${fixed(row?.logValue, 4)}`].join('<br/>')
  }
  return {
    animation: false,
    title: TITLE('LAMT 分布'),
    grid: { left: '3%', right: '4%', bottom: '3%', top: 50, ...WITH_AXIS_NAMES },
    tooltip: { trigger: 'axis', formatter: tooltip },
    xAxis: { type: 'category', boundaryGap: false, data: rows.map((_, i) => String(i + 1)) },
    yAxis: {
      type: 'value',
      name: 'LAMT',
      nameLocation: 'middle',
      nameGap: 50,
      ...axisRangeA(numbersOf(rows, 'logValue'), 'lamt'),
      splitLine: DASHED,
    },
    series: [
      {
        name: 'LAMT',
        type: 'line',
        smooth: !large,
        symbol: 'circle',
        symbolSize: 8,
        ...(large ? { showSymbol: false } : {}),
        lineStyle: { width: 2, color: IVPT_COLORS.lamtLine },
        data,
        areaStyle: {
          color: {
            type: 'linear',
            x: 0,
            y: 0,
            x2: 0,
            y2: 1,
            colorStops: [
              { offset: 0, color: 'rgba(59, 130, 246, 0.2)' },
              { offset: 1, color: 'rgba(59, 130, 246, 0.02)' },
            ],
          },
        },
      },
    ],
  }
}

/** One point per AMT row that has a Jmax row of the same donor, replicate and label. */
export function scatterPoints(amt: IvptResult, jmax: IvptResult): { test: number[][]; reference: number[][] } {
  // The first Jmax row of each (donor, replicate, label), found in one pass.
  const key = (r: IvptRawDataRow) => `${r.donor}\u0000${r.replicate}\u0000${r.treat}`
  const firstJmax = new Map<string, IvptRawDataRow>()
  for (const r of jmax.rawData ?? []) if (!firstJmax.has(key(r))) firstJmax.set(key(r), r)
  const test: number[][] = []
  const reference: number[][] = []
  for (const a of amt.rawData ?? []) {
    const j = firstJmax.get(key(a))
    if (!j || !isNumber(a.value) || !isNumber(j.value)) continue
    ;(a.treat === 'T' ? test : reference).push([a.value, j.value])
  }
  return { test, reference }
}

export function scatterChartOption(amt: IvptResult, jmax: IvptResult): ChartOption {
  const { test, reference } = scatterPoints(amt, jmax)
  const all = [...test, ...reference]
  const tooltip = (p: { seriesName?: string; value?: unknown }) => {
    const [x, y] = (p.value as number[]) ?? []
    return [`<b>${escapeHtml(p.seriesName ?? '')}</b>`, `AMT: ${fixed(x, 2)}`, `Jmax: ${fixed(y, 2)}`].join('<br/>')
  }
  return {
    animation: false,
    title: TITLE('AMT vs Jmax 散点图'),
    legend: { data: ['Test (T)', 'Reference (R)'], top: 30 },
    grid: { left: '3%', right: '4%', bottom: '10%', top: 70, ...WITH_AXIS_NAMES },
    tooltip: { trigger: 'item', formatter: tooltip },
    xAxis: { type: 'value', name: 'AMT', nameLocation: 'middle', nameGap: 30, ...axisRangeB(all.map((p) => p[0])), axisLabel: { formatter: twoDecimals }, splitLine: DASHED },
    yAxis: { type: 'value', name: 'Jmax', nameLocation: 'middle', nameGap: 40, ...axisRangeB(all.map((p) => p[1])), axisLabel: { formatter: twoDecimals }, splitLine: DASHED },
    series: [
      { name: 'Test (T)', type: 'scatter', symbolSize: 10, data: test, itemStyle: { color: IVPT_COLORS.amtTest }, ...(test.length > LARGE_SERIES ? { large: true } : {}) },
      {
        name: 'Reference (R)',
        type: 'scatter',
        symbolSize: 10,
        data: reference,
        itemStyle: { color: IVPT_COLORS.amtRef },
        ...(reference.length > LARGE_SERIES ? { large: true } : {}),
      },
    ],
  }
}

// ---------------------------------------------------------------- interval cards

export const SCALE_MIN = 0.7
export const SCALE_MAX = 1.4

/** Position of a ratio on the 0.70–1.40 scale, in percent of its width. */
export const scalePosition = (v: number) => ((v - SCALE_MIN) / (SCALE_MAX - SCALE_MIN)) * 100
const clampPercent = (p: number) => Math.min(100, Math.max(0, p))

export interface Segment {
  left: number
  width: number
}

export interface IntervalCard {
  sabe: boolean
  /** whether the calculation formed an interval (both limits present) */
  formed: boolean
  /** lines of the note above the scale (the first after an icon: 📊 for "sabe", ⚠️ for "out"); none: no note */
  note: { tone: 'sabe' | 'out' | 'none'; lines: string[] }
  band: Segment
  point: { left: number; label: string } | null
  bar: (Segment & { red: boolean }) | null
  overlays: Segment[]
  offLeft: string | null
  offRight: string | null
  pointLine: { inRange: boolean }
  ciLine: { remark: string; remarkTone: 'red' | 'green' | 'grey' }
  swatch: 'pale' | 'red' | 'endpoint'
}

const segment = (from: number, to: number): Segment => {
  const left = clampPercent(scalePosition(from))
  return { left, width: Math.max(0, clampPercent(scalePosition(to)) - left) }
}

/** The decimals of the card's figures; beside a limit they get the digits that decide them. */
const CARD_PLACES = 3

/**
 * Everything an interval card shows for one endpoint except the figures of its legend lines, which
 * the card writes itself. An interval end counts as beyond its limit by the conclusion's rule.
 */
export function intervalCard(r: IvptResult): IntervalCard {
  const sabe = isSabe(r)
  const lo = r.ci90Lower
  const hi = r.ci90Upper
  const formed = isNumber(lo) && isNumber(hi)
  const out = !intervalInRange(r)
  const estimate = estimateFormed(r) && isNumber(r.pointEst)
  const places = figurePlaces(r, CARD_PLACES)
  const belowLower = formed && !meetsLowerLimit(lo, LOWER_LIMIT)
  const aboveUpper = formed && !meetsUpperLimit(hi, UPPER_LIMIT)

  let note: IntervalCard['note'] = { tone: 'none', lines: [] }
  if (!estimateFormed(r)) note = { tone: 'out', lines: ['无法估计处理效应', '同时有受试制剂和参比制剂数据的供体少于 2 个'] }
  else if (!formed) note = { tone: 'out', lines: ['未能形成 90% 置信区间'] }
  else if (sabe) note = { tone: 'sabe', lines: ['SABE 方法 (Swr ≥ 0.294)', '判断标准: GMR 点估计在 [0.80, 1.25] 范围内 + UB ≤ 0', '注: 90% CI 仅供参考，非 SABE 判断标准'] }
  else if (out) {
    const lines = ['置信区间超出等效范围 [0.80, 1.25]']
    if (belowLower) lines.push(` - 下限: ${lo.toFixed(places.ci90Lower)} < 0.80`)
    if (aboveUpper) lines.push(` - 上限: ${hi.toFixed(places.ci90Upper)} > 1.25`)
    note = { tone: 'out', lines }
  }

  const overlays: Segment[] = []
  if (belowLower && lo >= SCALE_MIN) overlays.push(segment(lo, LOWER_LIMIT))
  if (aboveUpper && hi <= SCALE_MAX) overlays.push(segment(UPPER_LIMIT, hi))

  return {
    sabe,
    formed,
    note,
    band: segment(0.8, 1.25),
    point: estimate ? { left: clampPercent(scalePosition(r.pointEst as number)), label: (r.pointEst as number).toFixed(places.pointEst) } : null,
    bar: formed ? { ...segment(Math.max(lo, SCALE_MIN), Math.min(hi, SCALE_MAX)), red: out } : null,
    overlays,
    offLeft: formed && lo < SCALE_MIN ? lo.toFixed(3) : null,
    offRight: formed && hi > SCALE_MAX ? hi.toFixed(3) : null,
    pointLine: { inRange: estimate && pointInRange(r) },
    ciLine: {
      remark: !formed ? (estimateFormed(r) ? '(无区间)' : '(无法估计处理效应)') : sabe ? '(仅参考)' : out ? '(超出等效范围)' : '(在等效范围内)',
      remarkTone: !formed ? 'red' : sabe ? 'grey' : out ? 'red' : 'green',
    },
    swatch: sabe ? 'pale' : out ? 'red' : 'endpoint',
  }
}

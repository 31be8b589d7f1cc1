// What the IVRT detail view shows, as plain data: the slope tables of the two products, the ratio
// matrix and the chips of the sorted ratios. The components only lay these out.
import type { IvrtRegression, IvrtResult } from '../../api/command-bridge'
import { fixed, isFiniteNumber, meanOf, ratioInRange, ratioPercentText, ratioText } from './numberText'
import { refLabel, testLabel } from './charts'

export interface SlopeRow {
  label: string
  slope: string
  intercept: string
  rSquared: string
  /** R² below 0.97 (or missing): shown red with "⚠" */
  poorFit: boolean
}

export interface ProductCard {
  title: string
  test: boolean
  cellCount: number
  meanSlope: string
  cv: string
  /** good: CV at most 15 %; high: above; none: no CV (a single cell has no spread) */
  precision: 'good' | 'high' | 'none'
  /** the note under the CV; empty without a CV */
  precisionNote: string
  points: string
  rows: SlopeRow[]
  meanRow: { slope: string; intercept: string }
}

export const R_SQUARED_MIN = 0.97
export const CV_MAX = 15

const PRECISION_NOTES = { good: '✓ 精密度良好', high: '⚠ 变异偏大', none: '' } as const

function productCard(cells: IvrtRegression[], mean: number | null, cv: number | null, test: boolean): ProductCard {
  const label = test ? testLabel : refLabel
  // A missing CV (one cell only) tells nothing about precision: neither good nor too high.
  const precision = !isFiniteNumber(cv) ? 'none' : cv <= CV_MAX ? 'good' : 'high'
  return {
    title: test ? '受试制剂 (T) 斜率' : '参比制剂 (R) 斜率',
    test,
    cellCount: cells.length,
    meanSlope: fixed(mean, 2),
    cv: isFiniteNumber(cv) ? `${cv.toFixed(2)}%` : 'N/A',
    precision,
    precisionNote: PRECISION_NOTES[precision],
    points: cells.length > 0 ? String(cells[0].nPoints) : '-',
    rows: cells.map((c) => ({
      label: label(c),
      slope: fixed(c.slope, 2),
      intercept: fixed(c.intercept, 2),
      rSquared: fixed(c.rSquared, 4),
      poorFit: !(isFiniteNumber(c.rSquared) && c.rSquared >= R_SQUARED_MIN),
    })),
    meanRow: { slope: fixed(mean, 2), intercept: fixed(meanOf(cells.map((c) => c.intercept)), 2) },
  }
}

export function productCards(result: IvrtResult): [ProductCard, ProductCard] {
  return [
    productCard(result.testSlopes, result.testMeanSlope, result.testCv, true),
    productCard(result.refSlopes, result.refMeanSlope, result.refCv, false),
  ]
}

export interface MatrixCell {
  text: string
  inRange: boolean
}

export interface RatioMatrix {
  columns: string[]
  rows: Array<{ label: string; cells: MatrixCell[] }>
}

/**
 * Test slope ÷ reference slope for every pair, test cells as rows, with 4 decimals; a ratio that is
 * an end of the interval gets the digits that decide it, as the interval does.
 */
export function ratioMatrix(result: IvrtResult): RatioMatrix {
  return {
    columns: result.refSlopes.map(refLabel),
    rows: result.testSlopes.map((t) => ({
      label: testLabel(t),
      cells: result.refSlopes.map((r) => {
        const ratio = isFiniteNumber(t.slope) && isFiniteNumber(r.slope) ? t.slope / r.slope : null
        return { text: ratioText(ratio, 4, result.stage1), inRange: ratioInRange(ratio) }
      }),
    })),
  }
}

export interface RatioChip {
  rank: number
  text: string
  tooltip: string
  kind: 'end' | 'in' | 'out'
}

/** The sorted ratios in per cent with 2 decimals; the interval ends with the digits that decide them. */
export function ratioChips(result: IvrtResult): RatioChip[] {
  const stage = result.stage1
  return result.sortedRatios.map((ratio, i) => {
    const rank = i + 1
    const text = isFiniteNumber(ratio) ? ratioPercentText(ratio, stage) : 'N/A%'
    const kind = rank === stage.lowerRank || rank === stage.upperRank ? 'end' : ratioInRange(ratio) ? 'in' : 'out'
    return { rank, text, tooltip: `第 ${rank} 个: ${text}`, kind }
  })
}

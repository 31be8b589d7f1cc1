// Pieces shared by the four t-test report formats.
import type { TTestResultRecord } from '../../stats/types'
import { confidencePercent, fixed, shortest } from '../../stats/numberText'

export { shortest }

const missing = (x: number | null | undefined): x is null | undefined => x === null || x === undefined || Number.isNaN(x)

/** A statistic in a report: four decimals, empty when missing or not a number. */
export const reportStat = (x: number | null | undefined): string => (missing(x) ? '' : fixed(x, 4))

/** A P value in a report: "< 0.001" below 0.001, else four decimals, empty when not a number. */
export const reportP = (p: number | null | undefined): string => (missing(p) ? '' : p < 0.001 ? '< 0.001' : fixed(p, 4))

/** The variable name, or the two group or variable names joined by "_vs_". */
export function reportBaseName(result: TTestResultRecord): string {
  if (result.testType === 'independent') return `${result.group1Name}_vs_${result.group2Name}`
  if (result.testType === 'paired') return `${result.variable1Name}_vs_${result.variable2Name}`
  return result.variableName
}

export const verdictZh = (significant: boolean) => (significant ? '差异有统计学意义' : '差异无统计学意义')
export const verdictEn = (significant: boolean) => (significant ? 'Significant' : 'Not Significant')
export const yesNoZh = (yes: boolean) => (yes ? '是' : '否')
export const yesNoEn = (yes: boolean) => (yes ? 'Yes' : 'No')
export const methodZh = (welch: boolean) => (welch ? 'Welch 近似' : '等方差 (Student)')
export const methodEn = (welch: boolean) => (welch ? 'Welch (unequal var)' : 'Student (equal var)')

export const clOf = (result: TTestResultRecord) => confidencePercent(result.alpha)

/** Rows of raw values: as many as the longest column, a missing value as null. */
export function rawRows(columns: readonly (readonly number[])[]): (number | null)[][] {
  const length = Math.max(0, ...columns.map((c) => c.length))
  return Array.from({ length }, (_, i) => columns.map((c) => (i < c.length ? c[i] : null)))
}

/** The raw-data columns of a result with their headings. */
export function rawColumns(result: TTestResultRecord): { headings: string[]; columns: number[][] } {
  if (result.testType === 'independent') {
    return { headings: [result.group1Name, result.group2Name], columns: [result.group1Data, result.group2Data] }
  }
  if (result.testType === 'paired') {
    return {
      headings: [result.variable1Name, result.variable2Name, '差值 (d)'],
      columns: [result.data1, result.data2, result.diffData],
    }
  }
  return { headings: [result.variableName], columns: [result.rawData] }
}

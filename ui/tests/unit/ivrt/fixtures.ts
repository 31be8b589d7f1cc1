// Small IVRT files and results for the mapping, preview, view and run tests (values chosen by
// hand; not a calculation).
import type { IvrtResult } from '../../../src/api/command-bridge'
import type { ImportColumn, ImportValue, ValidationSummary } from '../../../src/api/importTypes'
import type { IvrtImportedFile } from '../../../src/pages/IVRT/sheets'

/**
 * A file from a header line and data lines (cells by position), as the page holds it after the
 * import: rows keyed by header text (of a repeated text, the first column's value), each text
 * listed once, and, when a text repeats, every column with its own values; `notes` are the
 * import's messages.
 */
export function importedFile(headers: string[], lines: ImportValue[][], { name = 'run1.csv', notes = [] as string[] } = {}): IvrtImportedFile {
  const first = headers.map((h, i) => headers.indexOf(h) === i)
  const data = lines.map((line) => Object.fromEntries(headers.flatMap((h, i) => (first[i] ? [[h, line[i] ?? null]] : []))))
  const columns: ImportColumn[] = headers.map((header, i) =>
    first[i] ? { column: i + 1, header, key: header, cells: null } : { column: i + 1, header, key: null, cells: lines.map((l) => l[i] ?? null) },
  )
  const validation: ValidationSummary = {
    header_valid: false,
    header_errors: notes,
    expected_headers: ['donor', 'replicate', 'treat', 'AMT', 'Jmax'],
    actual_headers: headers,
    row_validations: [{ row_index: 1, status: 'header', errors: [] }, ...lines.map((_, k) => ({ row_index: k + 2, status: 'valid' as const, errors: [] }))],
    total_rows: lines.length + 1,
    valid_rows: lines.length,
    invalid_rows: 0,
    skipped_rows: 0,
  }
  return { name, headers: [...new Set(headers)], data, validation, ...(first.includes(false) ? { columns } : {}) }
}

/** Two test cells (1, 3) and two reference cells (2, 4); mean slopes 10 and 11. */
export function smallResult(): IvrtResult {
  const reg = (cellId: number, treat: 'T' | 'R', slope: number, intercept: number, rSquared: number) => ({
    cellId,
    treat,
    slope,
    intercept,
    rSquared,
    nPoints: 2,
  })
  const ratios = [
    { testCell: 1, refCell: 2, testSlope: 9, refSlope: 11, ratio: 9 / 11 },
    { testCell: 1, refCell: 4, testSlope: 9, refSlope: 11, ratio: 9 / 11 },
    { testCell: 3, refCell: 2, testSlope: 11, refSlope: 11, ratio: 1 },
    { testCell: 3, refCell: 4, testSlope: 11, refSlope: 11, ratio: 1 },
  ]
  return {
    testSlopes: [reg(1, 'T', 9, 1, 0.99), reg(3, 'T', 11, -1, 0.9699)],
    refSlopes: [reg(2, 'R', 11, 0.5, 0.97), reg(4, 'R', 11, 0.5, 1)],
    testMeanSlope: 10,
    refMeanSlope: 11,
    testCv: 14.142135623730951,
    refCv: 0,
    slopeRatios: ratios,
    sortedRatios: [9 / 11, 9 / 11, 1, 1],
    stage1: {
      stage: 1,
      nTest: 2,
      nRef: 2,
      nRatios: 4,
      ci90Lower: 9 / 11,
      ci90Upper: 1,
      ci90LowerPct: 900 / 11,
      ci90UpperPct: 100,
      lowerRank: 1,
      upperRank: 4,
      pass: true,
    },
    finalPass: true,
    method: 'Mann-Whitney U',
  }
}

/**
 * A 6 × 6 result of cells that release exactly slope × √t, the six reference cells all with slope
 * 10: every test ÷ reference ratio in the calculation's order, the ratios sorted, the interval
 * ends at the ranks 8 and 29 of 36 (so the second and the fifth smallest test slope ÷ 10, each
 * found six times among the ratios). `pass` is the verdict the calculation gave.
 */
export function sixBySixOf(testSlopes: number[], pass: boolean): IvrtResult {
  const reg = (cellId: number, treat: 'T' | 'R', slope: number) => ({ cellId, treat, slope, intercept: 0, rSquared: 1, nPoints: 6 })
  const test = testSlopes.map((s, i) => reg(i + 1, 'T', s))
  const ref = Array.from({ length: 6 }, (_, i) => reg(i + 7, 'R', 10))
  const slopeRatios = test.flatMap((t) => ref.map((r) => ({ testCell: t.cellId, refCell: r.cellId, testSlope: t.slope, refSlope: r.slope, ratio: t.slope / r.slope })))
  const sortedRatios = slopeRatios.map((r) => r.ratio).sort((a, b) => a - b)
  const [lower, upper] = [sortedRatios[7], sortedRatios[28]]
  const mean = testSlopes.reduce((a, b) => a + b, 0) / testSlopes.length
  const sd = Math.sqrt(testSlopes.reduce((a, s) => a + (s - mean) ** 2, 0) / (testSlopes.length - 1))
  return {
    testSlopes: test,
    refSlopes: ref,
    testMeanSlope: mean,
    refMeanSlope: 10,
    testCv: (sd / mean) * 100,
    refCv: 0,
    slopeRatios,
    sortedRatios,
    stage1: { stage: 1, nTest: 6, nRef: 6, nRatios: 36, ci90Lower: lower, ci90Upper: upper, ci90LowerPct: lower * 100, ci90UpperPct: upper * 100, lowerRank: 8, upperRank: 29, pass },
    finalPass: pass,
    method: 'Mann-Whitney U',
  }
}

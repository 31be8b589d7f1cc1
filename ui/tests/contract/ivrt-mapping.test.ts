// The IVRT page's mapping of a file with repeated headers, calculated by the real dispatcher
// (orlune-invoke), against release rates derived independently with numpy
// (tests/native/ivrt/derive/derive_wide_repeated_time.py and its output wide_repeated_time.json).
// The file is given to the page as the import gives it: rows keyed by header text holding the first
// column of a repeated text, and every column with its own values.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it, vi } from 'vitest'
import * as bridge from '../../src/api/command-bridge'
import type { ImportValue } from '../../src/api/importTypes'
import { calculateIvrtFile } from '../../src/pages/IVRT/run'
import { importedFile } from '../unit/ivrt/fixtures'

vi.mock('../../src/framework', () => import('./nativeFramework'))

const REPO = join(__dirname, '../../..')

interface Derived {
  timePoints: number[]
  cells: { cell_id: number; treat: string; slope: number; intercept: number; r_squared: number; n_points: number }[]
  testMeanSlope: number
  refMeanSlope: number
  testCv: number
  refCv: number
  ci90LowerPct: number
  ci90UpperPct: number
  pass: boolean
}
const derived = JSON.parse(readFileSync(join(REPO, 'tests/native/ivrt/derive/wide_repeated_time.json'), 'utf8')) as Derived

/** The wide file: cell_id,treat,0.5,1,1,2,3,4 and one line per cell. */
const csv = readFileSync(join(REPO, 'ui/tests/e2e/fixtures/ivrt-wide-repeated-time.csv'), 'utf8').trim().split('\n')
const wideHeaders = csv[0].split(',')
const wideLines: ImportValue[][] = csv.slice(1).map((l) => l.split(',').map((v, i) => (i === 1 ? v : Number(v))))

/** Equal up to rounding: the two fits sum in different orders. */
const close = (actual: number | null, expected: number) => expect(Math.abs((actual as number) - expected)).toBeLessThan(1e-9 * Math.max(1, Math.abs(expected)))

async function calculated(headers: string[], lines: ImportValue[][]) {
  const item = await calculateIvrtFile(importedFile(headers, lines, { name: 'study.csv' }), bridge.calculateIvrtNative)
  return item.details
}

function expectDerived(result: Awaited<ReturnType<typeof calculated>>) {
  const cells = [...result.testSlopes, ...result.refSlopes]
  expect(cells.map((c) => [c.treat, c.cellId, c.nPoints])).toEqual(derived.cells.map((c) => [c.treat, c.cell_id, c.n_points]))
  cells.forEach((c, i) => {
    close(c.slope, derived.cells[i].slope)
    close(c.intercept, derived.cells[i].intercept)
    close(c.rSquared, derived.cells[i].r_squared)
  })
  close(result.testMeanSlope, derived.testMeanSlope)
  close(result.refMeanSlope, derived.refMeanSlope)
  close(result.testCv, derived.testCv)
  close(result.refCv, derived.refCv)
  close(result.stage1.ci90LowerPct, derived.ci90LowerPct)
  close(result.stage1.ci90UpperPct, derived.ci90UpperPct)
  expect(result.finalPass).toBe(derived.pass)
}

describe('IVRT files with repeated headers, mapped by the page and calculated natively', () => {
  it('wide: both "1" columns are time points, six per cell, giving the derived release rates', async () => {
    expect(wideHeaders).toEqual(['cell_id', 'treat', '0.5', '1', '1', '2', '3', '4'])
    expect(derived.timePoints).toEqual([0.5, 1, 1, 2, 3, 4])
    expectDerived(await calculated(wideHeaders, wideLines))
  })

  it('long: of two release columns the first is calculated', async () => {
    // The same cells one line per time point; the second release column holds other values.
    const lines = wideLines.flatMap(([cell, treat, ...release]) =>
      derived.timePoints.map((t, j): ImportValue[] => [cell, treat, t, release[j], (release[j] as number) * 3 + 1]),
    )
    expectDerived(await calculated(['cell_id', 'treat', 'time', 'release', 'release'], lines))
  })
})

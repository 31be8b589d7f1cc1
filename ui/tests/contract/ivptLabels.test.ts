// Rows labelled neither T nor R against the real calculation. Each file in data/ivpt-labels goes
// through the real import (read_excel_files), the page's mapping and the real calculate_ivpt,
// once with all rows and once without the rows of other labels. Every figure that the page's
// notice says these rows leave unchanged must be equal in both results; every figure it says they
// enter must hold them. The regression figures of the unbalanced files are also held against an
// independent fit (data/ivpt-labels/derive.R, base R lm).
import { join } from 'node:path'
import { describe, expect, it, vi } from 'vitest'
import * as bridge from '../../src/api/command-bridge'
import type { IvptDataRow, IvptResult } from '../../src/api/command-bridge'
import { LABEL_FIGURES, labelEffect, unassignedLabelsOfFile, type LabelFigure } from '../../src/pages/IVPT/labels'
import { mapImportToIvptData } from '../../src/pages/IVPT/mapping'

vi.mock('../../src/framework', () => import('./nativeFramework'))

const DATA = join(__dirname, 'data/ivpt-labels')

/** The figures of one endpoint from derive.R (lm on the file with all its rows). */
interface Fit {
  ihat: number
  se: number
  df: number
  testMean: number
  refMean: number
  swr: number
  ci90: [number, number]
  ub: number
  pass: boolean
}

interface Case {
  file: string
  balanced: boolean
  /** file rows of the other labels */
  rows: number[]
  /** donors that hold only rows of other labels */
  ownDonors: number
  fits?: { AMT: Fit; Jmax: Fit }
}

const CASES: Case[] = [
  // the worked example and one more row "X" for donor 1: the counts of T and R stay 2
  { file: 'balanced-extra-row', balanced: true, rows: [10], ownDonors: 0 },
  // the worked example and a donor 3 with two rows "X"
  { file: 'balanced-own-donor', balanced: true, rows: [10, 11], ownDonors: 1 },
  // the worked example with row 6 labelled "R ": donor 2 keeps one R row, so the design is unbalanced
  {
    file: 'unbalanced-r-blank',
    balanced: false,
    rows: [6],
    ownDonors: 0,
    fits: {
      AMT: {
        ihat: 0.075, se: 0.0813941029804985, df: 5, testMean: 1.60801419748578, refMean: 1.49182469764127, swr: 0.14142135623731,
        ci90: [0.914833630517492, 1.26999511602024], ub: 0.0423762941344815, pass: false,
      },
      Jmax: {
        ihat: 0.16473675, se: 0.211634082918046, df: 5, testMean: 0.116683224377643, refMean: 0.0989610193821069, swr: 0.532259780295769,
        ci90: [0.769729469233693, 1.80613583352098], ub: 0.159977009766363, pass: false,
      },
    },
  },
  // the worked example, a third T row for donor 1 (unbalanced) and a donor 3 with two rows "x"
  {
    file: 'unbalanced-own-donor',
    balanced: false,
    rows: [11, 12],
    ownDonors: 1,
    fits: {
      AMT: {
        ihat: 0.0972727272727274, se: 0.0719007416303154, df: 7, testMean: 1.66352591331153, refMean: 1.50933124205367, swr: 0.2,
        ci90: [0.961799875570405, 1.26300567175076], ub: 0.0279082109639977, pass: false,
      },
      Jmax: {
        ihat: 0.194533409090909, se: 0.17481388065099, df: 7, testMean: 0.129922205842884, refMean: 0.106954386122313, swr: 0.591363608263562,
        ci90: [0.872262185288554, 1.69169679718511], ub: 0.0676283821330187, pass: false,
      },
    },
  },
]

const isProduct = (r: { treat: string }) => ['T', 'R'].includes(r.treat.toUpperCase())
const rawKey = (r: { donor: number; replicate: number; treat: string; value: number | null }) => `${r.donor}/${r.replicate}/${r.treat}/${r.value}`

/**
 * How a figure that counts these rows holds them: against the result without them, and for the
 * regression against the independent fit of the file with all its rows. N_test and N_ref never
 * count them.
 */
type Holds = (c: Case, withRows: IvptResult, without: IvptResult, fit: Fit | undefined) => void
const close = (actual: number | null | undefined, expected: number, what: string) => expect(actual, what).toBeCloseTo(expected, 10)

const HOLDS: Partial<Record<LabelFigure, Holds>> = {
  nTotal: (c, w, wo) => expect(w.nTotal).toBe(wo.nTotal + c.rows.length),
  nDonors: (c, w, wo) => expect(w.nDonors).toBe(wo.nDonors + c.ownDonors),
  rawData: (c, w, wo) => {
    expect(w.rawData!.filter((r) => !isProduct(r))).toHaveLength(c.rows.length)
    expect(w.rawData!.filter(isProduct).map(rawKey)).toEqual(wo.rawData!.map(rawKey))
  },
  // the sum of squares is over R rows only; the degrees of freedom N_ref − N_donors lose the donors of their own
  swr: (c, w, wo, fit) => {
    close(w.swr2! * (w.nRef - w.nDonors), wo.swr2! * (wo.nRef - wo.nDonors), 'sum of squares')
    expect(w.nRef - w.nDonors).toBe(wo.nRef - wo.nDonors - c.ownDonors)
    close(w.swr, fit!.swr, 'swr')
  },
  means: (_c, w, _wo, fit) => {
    close(w.testMean, fit!.testMean, 'test mean')
    close(w.refMean, fit!.refMean, 'reference mean')
  },
  pointEst: (_c, w, wo, fit) => {
    close(w.ihat, fit!.ihat, 'ihat')
    close(w.pointEst, Math.exp(fit!.ihat), 'point estimate')
    expect(w.ihat).not.toBe(wo.ihat)
  },
  se: (_c, w, _wo, fit) => close(w.se, fit!.se, 'se'),
  // n − (donors + 1): one more for every row, one less for every donor of its own
  df: (c, w, wo, fit) => {
    expect(w.df).toBe(fit!.df)
    expect(w.df).toBe(wo.df! + c.rows.length - c.ownDonors)
  },
  intervals: (_c, w, _wo, fit) => {
    close(w.ci90Lower, fit!.ci90[0], '90% lower')
    close(w.ci90Upper, fit!.ci90[1], '90% upper')
  },
  ub: (_c, w, _wo, fit) => close(w.ub, fit!.ub, 'upper bound'),
  conclusion: (_c, w, _wo, fit) => expect(w.beConclusion).toBe(fit!.pass),
}

describe.each(CASES)('$file', (c) => {
  it('the notice says what the calculation does with the rows of other labels', async () => {
    const [file] = await bridge.readExcelFilesNative([join(DATA, `${c.file}.csv`)])
    expect(file.validation?.header_valid).toBe(true)
    const named = unassignedLabelsOfFile(file)!
    expect(named.found.first.map((r) => r.row)).toEqual(c.rows)
    expect(named.context).toEqual({ balanced: c.balanced, ownDonors: c.ownDonors > 0 })

    const rows: IvptDataRow[] = mapImportToIvptData(file)
    const withRows = await bridge.calculateIvptNative(rows)
    const without = await bridge.calculateIvptNative(rows.filter(isProduct))
    const effect = labelEffect(named.context)
    const enters = [...effect.counted, ...effect.regression, ...(effect.swrDegrees ? (['swr'] as const) : [])]
    // every figure is named exactly once: entered or left unchanged
    expect([...enters, ...effect.unchanged].sort()).toEqual(Object.keys(LABEL_FIGURES).sort())

    withRows.forEach((w, i) => {
      const wo = without[i]
      expect(w.dataType).toBe(c.balanced ? 'Balanced' : 'Unbalanced')
      expect(wo.dataType).toBe(w.dataType)
      for (const figure of effect.unchanged)
        for (const key of LABEL_FIGURES[figure].keys) expect(w[key], `${w.endpoint} ${key}`).toEqual(wo[key])
      const fit = c.fits?.[w.endpoint as 'AMT' | 'Jmax']
      for (const figure of enters) {
        expect(HOLDS[figure], figure).toBeDefined()
        HOLDS[figure]!(c, w, wo, fit)
      }
      if (fit) close(w.swr, fit.swr, 'swr')
    })
  })
})

it('keeps SWR of the worked example with row 6 labelled "R " at 0.141421 (N_ref 3, N_total 8)', async () => {
  const [file] = await bridge.readExcelFilesNative([join(DATA, 'unbalanced-r-blank.csv')])
  const [amt] = await bridge.calculateIvptNative(mapImportToIvptData(file))
  expect([amt.swr?.toFixed(6), amt.nRef, amt.nTotal]).toEqual(['0.141421', 3, 8])
})

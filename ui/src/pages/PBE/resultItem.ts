// The page's record of one calculated file, and the figures that the views and reports take from
// it by the deciding scale.
import type { PbeIntermediate, PbeResult } from '../../api/command-bridge'
import type { LeftOutRows, UnreadRows } from './rowErrors'
import type { PbeRow } from './workbook'

/** One successfully calculated file. Stored as the `resultData` entries of a PBE history record,
 *  so its keys are a stored format. */
export interface PbeResultItem {
  fileName: string
  /** `sigmaR` with six decimals. */
  sigmaR: string
  sigmaT: string
  scaleType: string
  /** The deciding upper bound with six decimals. */
  heta: string
  pass: boolean
  /** Local time when the item was built, "YYYY-MM-DD HH:mm:ss". */
  timestamp: string
  details: PbeResult
  /** The file's rows and headers; a reopened history entry may have none. */
  rawData?: PbeRow[]
  rawHeaders?: string[]
  /** The names (among `rawHeaders`) of the columns the five fields were read from: batch,
   *  container, stage, product, measurement. Absent in items stored before it was kept. */
  rawFields?: string[]
  /** The rows of the file the calculation did not use (how many, the first few as the preview
   *  names them); absent when it used every row, and in items stored before it was kept. */
  leftOutRows?: LeftOutRows
  /** The rows of later sheets that were not read (their header row differs from the first
   *  sheet's); absent when every sheet was read, and in items stored before it was kept. */
  unreadRows?: UnreadRows
}

export const SIGMA_T0 = 0.1
export const THETA_P = 2.0891

/** The deciding criterion's figures: EqR, UqR, HetaR on the reference scale, else the constant ones. */
export interface DecidingFigures {
  reference: boolean
  eq: number | null
  uq: number | null
  heta: number | null
  scaleName: 'Reference-scaled' | 'Constant-scaled'
  scaleText: 'Reference-scaled (参比制剂标度)' | 'Constant-scaled (常数标度)'
}

export function decidingFigures(r: PbeResult): DecidingFigures {
  const reference = r.scaleType === 'Reference'
  return reference
    ? { reference, eq: r.EqR, uq: r.UqR, heta: r.HetaR, scaleName: 'Reference-scaled', scaleText: 'Reference-scaled (参比制剂标度)' }
    : { reference, eq: r.EqT, uq: r.UqT, heta: r.HetaT, scaleName: 'Constant-scaled', scaleText: 'Constant-scaled (常数标度)' }
}

/** One row of a criterion table: its label and the E, H and U terms of one component. */
export interface CriterionRow {
  label: string
  e: number | null
  h: number | null
  u: number | null
}

export interface Criterion {
  reference: boolean
  title: 'Reference-scaled' | 'Constant-scaled'
  rows: CriterionRow[]
  totalLabel: string
  eq: number | null
  uq: number | null
  heta: number | null
  /** Symbol of the bound: "HηR" or "HηT". */
  boundName: string
}

/** The two criteria of a result, reference-scaled first, with the labels the views write. */
export function criteria(r: PbeResult): [Criterion, Criterion] {
  const common = (t: PbeIntermediate): CriterionRow[] => [
    { label: 'D (Δ²)', e: t.ED, h: t.HD, u: t.UD },
    { label: '1 (MSBT/m)', e: t.E1, h: t.H1, u: t.U1 },
    { label: '2 ((m-1)×MSWT/m)', e: t.E2, h: t.H2, u: t.U2 },
  ]
  const ref = r.intermediateRef
  const con = r.intermediateCon
  return [
    {
      reference: true,
      title: 'Reference-scaled',
      rows: [
        ...common(ref),
        { label: '3s (-(1+θp)×MSBR/m)', e: ref.E3s, h: ref.H3s, u: ref.U3s },
        { label: '4s (-(1+θp)×(m-1)×MSWR/m)', e: ref.E4s, h: ref.H4s, u: ref.U4s },
      ],
      totalLabel: '合计',
      eq: r.EqR,
      uq: r.UqR,
      heta: r.HetaR,
      boundName: 'HηR',
    },
    {
      reference: false,
      title: 'Constant-scaled',
      rows: [
        ...common(con),
        { label: '3c (-MSBR/m)', e: con.E3c, h: con.H3c, u: con.U3c },
        { label: '4c (-(m-1)×MSWR/m)', e: con.E4c, h: con.H4c, u: con.U4c },
      ],
      totalLabel: '合计 (含 -θp×σT0²)',
      eq: r.EqT,
      uq: r.UqT,
      heta: r.HetaT,
      boundName: 'HηT',
    },
  ]
}

/** Whether a bound meets the criterion (at most 0); a missing bound does not. */
export const boundMet = (heta: number | null | undefined) => typeof heta === 'number' && heta <= 0

/** The number of a step: `stepNumber`, else a stored `step_number`, else 0. */
export function stepNumberOf(step: { stepNumber?: unknown; step_number?: unknown }): number {
  if (typeof step.stepNumber === 'number') return step.stepNumber
  if (typeof step.step_number === 'number') return step.step_number
  return 0
}

const pad2 = (n: number) => String(n).padStart(2, '0')

/** Local time as "YYYY-MM-DD HH:mm:ss". */
export function localTimestamp(at: Date = new Date()): string {
  return `${at.getFullYear()}-${pad2(at.getMonth() + 1)}-${pad2(at.getDate())} ${pad2(at.getHours())}:${pad2(at.getMinutes())}:${pad2(at.getSeconds())}`
}

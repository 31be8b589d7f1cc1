// The CSV report of one PBE result: the key figures as "Parameter,Value" lines, then the terms of
// both criteria. English labels; numbers as the reports write them.
import { formatPbeReportFixed as fixed, formatPbeReportNumber as num } from '../../pages/PBE/format'
import { decidingFigures, type PbeResultItem } from '../../pages/PBE/resultItem'
import type { PbeIntermediate } from '../../api/command-bridge'
import { csvText, type CsvValue } from '../csv'

const COLUMNS = ['Component', 'E(PointEstimate)', 'H(ConfidenceLimit)', 'U=(H-E)^2']

function terms(t: PbeIntermediate, scaled: boolean): CsvValue[][] {
  const line = (label: string, e: number | null, h: number | null, u: number | null) => [label, num(e), num(h), num(u)]
  return [
    line('D(Delta^2)', t.ED, t.HD, t.UD),
    line('1(MSBT/m)', t.E1, t.H1, t.U1),
    line('2((m-1)*MSWT/m)', t.E2, t.H2, t.U2),
    scaled ? line('3s(-(1+Tp)*MSBR/m)', t.E3s, t.H3s, t.U3s) : line('3c(-MSBR/m)', t.E3c, t.H3c, t.U3c),
    scaled ? line('4s(-(1+Tp)*(m-1)*MSWR/m)', t.E4s, t.H4s, t.U4s) : line('4c(-(m-1)*MSWR/m)', t.E4c, t.H4c, t.U4c),
  ]
}

/** The CSV text (35 lines, no line break after the last). */
export function buildPbeCsv(item: PbeResultItem): string {
  const r = item.details
  const deciding = decidingFigures(r)
  const lines: CsvValue[][] = [
    ['Parameter', 'Value'],
    ['File', item.fileName],
    ['Timestamp', item.timestamp],
    ['ScaleType', r.scaleType],
    ['SigmaR', fixed(r.sigmaR)],
    ['SigmaT', fixed(r.sigmaT)],
    ['MSBR', num(r.MSBR)],
    ['MSWR', num(r.MSWR)],
    ['MSBT', num(r.MSBT)],
    ['MSWT', num(r.MSWT)],
    ['RefLnMean', fixed(r.refLnMean)],
    ['TestLnMean', fixed(r.testLnMean)],
    ['Eq(LinearPointEstimate)', num(r.Eq)],
    ['Heta(95%UpperLimit)', num(deciding.heta)],
    ['IsEquivalent', r.isEquivalent ? 'YES' : 'NO'],
    [],
    ['Reference-scaled Details'],
    COLUMNS,
    ...terms(r.intermediateRef, true),
    ['EqR', num(r.EqR), '', num(r.UqR)],
    ['HetaR', num(r.HetaR)],
    [],
    ['Constant-scaled Details'],
    COLUMNS,
    ...terms(r.intermediateCon, false),
    ['EqT', num(r.EqT), '', num(r.UqT)],
    ['HetaT', num(r.HetaT)],
  ]
  return csvText(lines)
}

// IVPT result records for the view and report tests, in the page's (camelCase) form.
import type { IvptResult } from '../../../src/api/command-bridge'
import type { IvptFileResult } from '../../../src/pages/IVPT/run'

/** A result with plausible numbers; `over` replaces any key. */
export function ivptResult(over: Partial<IvptResult> = {}): IvptResult {
  return {
    endpoint: 'AMT',
    dataType: 'Balanced',
    swr: 0.141421356,
    ihat: 0.075,
    testMean: 1.608014,
    refMean: 1.491825,
    pointEst: 1.077884,
    lPointEst: 0.075,
    ub: 0.0394142,
    ci90Lower: 0.920495,
    ci90Upper: 1.262182,
    ci95Lower: 0.784542,
    ci95Upper: 1.480906,
    beConclusion: false,
    swr2: 0.02,
    nTotal: 8,
    nTest: 4,
    nRef: 4,
    nDonors: 2,
    replicates: 2,
    rStar: 4,
    df: 1,
    se: 0.025,
    tValue90: 6.313752,
    tValue95: 12.706205,
    theta: 0.7966887118898779,
    sigmaW0: 0.25,
    rawData: [
      { donor: 1, replicate: 1, treat: 'R', value: 1.1, logValue: 0.1 },
      { donor: 1, replicate: 2, treat: 'R', value: 1.35, logValue: 0.3 },
      { donor: 1, replicate: 1, treat: 'T', value: 1.28, logValue: 0.25 },
      { donor: 1, replicate: 2, treat: 'T', value: 1.42, logValue: 0.35 },
      { donor: 2, replicate: 1, treat: 'R', value: 1.65, logValue: 0.5 },
      { donor: 2, replicate: 2, treat: 'R', value: 2.01, logValue: 0.7 },
      { donor: 2, replicate: 1, treat: 'T', value: 1.73, logValue: 0.55 },
      { donor: 2, replicate: 2, treat: 'T', value: 2.12, logValue: 0.75 },
    ],
    donorSummary: [
      { donor: 1, testValues: [1.28, 1.42], refValues: [1.1, 1.35], testMean: 1.35, refMean: 1.225, testLogMean: 0.3, refLogMean: 0.2 },
      { donor: 2, testValues: [1.73, 2.12], refValues: [1.65, 2.01], testMean: 1.925, refMean: 1.83, testLogMean: 0.65, refLogMean: 0.6 },
    ],
    ...over,
  }
}

export function fileResult(over: Partial<IvptFileResult> = {}, amt: Partial<IvptResult> = {}, jmax: Partial<IvptResult> = {}): IvptFileResult {
  return {
    fileName: 'study1.csv',
    jmax: '1.077884',
    tlag: '1.077884',
    pass: false,
    timestamp: '2025-03-14 09:30:05',
    details: { amt: ivptResult(amt), jmax: ivptResult({ endpoint: 'Jmax', ...jmax }) },
    ...over,
  }
}

/** The stand-ins of a result without an interval (fewer than two donors with both products). */
export const NO_INTERVAL: Partial<IvptResult> = {
  ihat: 0,
  lPointEst: 0,
  testMean: 0,
  refMean: 0,
  pointEst: 1,
  ub: null,
  ci90Lower: null,
  ci90Upper: null,
  ci95Lower: null,
  ci95Upper: null,
  df: 0,
  se: 0,
  tValue90: 0,
  tValue95: 0,
  beConclusion: false,
}

// The texts of the notice on rows labelled neither T nor R, written out here (not built from the
// page's pieces). "第 15 行" carries
// no-break spaces so that a line never breaks inside a row reference.
export const ROW = (n: number) => `第\u00a0${n}\u00a0行`
export const NOTICE = {
  balanced:
    '平衡设计下，它们计入总例数 N_total、供体数 N_donors 和原始数据；' +
    '不影响 N_test、N_ref、SWR、均值、点估计、SE、df、置信区间、上界和结论',
  unbalanced:
    '非平衡设计下，它们计入总例数 N_total、供体数 N_donors 和原始数据，并以处理列取 0 进入回归，' +
    '均值、点估计、SE、df、置信区间、上界和结论都由这一回归得出；不影响 N_test、N_ref 和 SWR',
  unbalancedOwnDonor:
    '非平衡设计下，它们计入总例数 N_total、供体数 N_donors 和原始数据，并以处理列取 0 进入回归，' +
    '均值、点估计、SE、df、置信区间、上界和结论都由这一回归得出；不影响 N_test 和 N_ref；' +
    'SWR 只由 R 行计算，但只有这些行的供体也计入其自由度 N_ref − N_donors',
}
export const notice = (count: number, listed: string, effect: string) =>
  `有 ${count} 行的制剂标签既不是 T 也不是 R${listed}，既不属于受试制剂也不属于参比制剂：${effect}；如非有意，请在文件中改为 T 或 R 后重新计算`

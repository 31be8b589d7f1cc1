// Small IVRT results for the view and run tests (values chosen by hand; not a calculation).
import type { IvrtResult } from '../../../src/api/command-bridge'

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

// The t-test results as the history keeps them: each list of values once, the Q-Q points and the
// paired differences rebuilt on reopening to the very numbers the run showed.
import { describe, expect, it } from 'vitest'
import { restoredResult, storedResult } from '../../../src/pages/TTest/historyRecord'
import { independentTTest, oneSampleTTest, pairedTTest, type TTestResultRecord } from '../../../src/stats'

// Values with long decimal expansions, so that a rebuilt difference or quantile would show any drift.
const a = Array.from({ length: 40 }, (_, i) => Math.sin(i * 1.7) * 3.3 + i / 7)
const b = a.map((x, i) => x + Math.cos(i * 0.9) / 3)

const cases: Array<[string, TTestResultRecord, string[]]> = [
  ['one-sample', oneSampleTTest({ data: a, mu0: 2.1, alpha: 0.05, variableName: '浓度' }), ['qqPlotData']],
  ['paired', pairedTTest({ data1: a, data2: b, alpha: 0.1, variable1Name: '前', variable2Name: '后' }), ['diffQQPlot', 'diffData']],
  [
    'independent',
    independentTTest({ group1: a.slice(0, 23), group2: b.slice(5), alpha: 0.05, group1Name: 'T', group2Name: 'R' }),
    ['group1QQPlot', 'group2QQPlot'],
  ],
]

// What the history holds after a save and a restart.
const throughStorage = <T,>(v: T): T => JSON.parse(JSON.stringify(v))

describe('t-test history records', () => {
  it.each(cases)('%s: stored without what the kept values give, reopened equal and in the same key order', (_n, result, derived) => {
    const stored = throughStorage(storedResult(result))
    for (const key of derived) expect(stored).not.toHaveProperty(key)
    const reopened = restoredResult(stored)
    expect(Object.keys(reopened)).toEqual(Object.keys(result))
    expect(JSON.stringify(reopened)).toBe(JSON.stringify(result))
    // Stored once: the record is much smaller than the whole result.
    expect(JSON.stringify(stored).length).toBeLessThan(JSON.stringify(result).length * 0.7)
  })

  it('shows entries stored whole as they are and invents no list that was never kept', () => {
    const whole = throughStorage(cases[1][1])
    expect(restoredResult(whole)).toEqual(whole)
    expect(restoredResult({ variableName: 'v', tStatistic: 1 })).toEqual({ variableName: 'v', tStatistic: 1 })
    expect(restoredResult({ testType: 'paired', n: 2 })).toEqual({ testType: 'paired', n: 2 })
  })
})

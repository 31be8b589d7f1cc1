// Requests and results between the page and the statistics thread: long number lists and Q-Q
// points travel as handed-over typed arrays and come back as the very same record.
import { describe, expect, it } from 'vitest'
import { packForTransfer, unpackTransferred, unpackTransferredInSlices } from '../../../src/pages/TTest/transfer'
import { independentTTest, oneSampleTTest, pairedTTest } from '../../../src/stats'

const a = Array.from({ length: 600 }, (_, i) => Math.sin(i * 1.7) * 3.3 + i / 7)
const b = a.map((x, i) => x + Math.cos(i * 0.9) / 3)

// Through a real message: structured clone with the buffers handed over.
function throughMessage<T>(value: T): { back: T; handed: number } {
  const { message, transfer } = packForTransfer(value)
  const handed = transfer.reduce((n, buffer) => n + buffer.byteLength, 0)
  return { back: unpackTransferred<T>(structuredClone(message, { transfer })), handed }
}

describe('statistics messages', () => {
  it.each([
    ['one-sample result', oneSampleTTest({ data: a, mu0: 2.1, alpha: 0.05, variableName: '浓度' })],
    ['paired result', pairedTTest({ data1: a, data2: b, alpha: 0.1, variable1Name: '前', variable2Name: '后' })],
    ['independent result', independentTTest({ group1: a.slice(0, 300), group2: b.slice(5), alpha: 0.05, group1Name: 'T', group2Name: 'R' })],
    ['paired request', { kind: 'paired', input: { data1: a, data2: b, alpha: 0.05 } }],
  ])('%s: the same record, key order kept, long lists handed over', (_n, value) => {
    const { back, handed } = throughMessage(value)
    expect(back).toStrictEqual(value)
    expect(JSON.stringify(back)).toBe(JSON.stringify(value))
    expect(handed).toBeGreaterThanOrEqual(600 * 8 * 2)
  })

  it('made a slice at a time, the same record; the page gets a turn between slices', async () => {
    const long = Array.from({ length: 40_000 }, (_, i) => Math.sin(i) * 3 + i / 1e4)
    const value = pairedTTest({ data1: long, data2: long.map((x) => x * 1.01), alpha: 0.05 })
    const { message, transfer } = packForTransfer(value)
    let turns = 0
    const back = await unpackTransferredInSlices(structuredClone(message, { transfer }), async () => {
      turns++
    })
    expect(back).toStrictEqual(value)
    expect(turns).toBeGreaterThan(1)
  })

  it('keeps every double: −0, not-a-number, infinities; short or mixed lists travel as they are', () => {
    const long = Array.from({ length: 300 }, (_, i) => [0, -0, NaN, Infinity, -Infinity, 5e-324, 0.1 + 0.2][i % 7])
    const value = { long, short: [-0, NaN], mixed: [...long.slice(0, 299), null], points: long.map((x) => ({ theoretical: x, sample: -x })) }
    const { back } = throughMessage(value)
    back.long.forEach((x, i) => expect(Object.is(x, long[i])).toBe(true))
    back.points.forEach((p, i) => expect(Object.is(p.sample, -long[i])).toBe(true))
    expect(Object.is(back.short[0], -0)).toBe(true)
    expect(back.mixed).toEqual(value.mixed)
  })
})

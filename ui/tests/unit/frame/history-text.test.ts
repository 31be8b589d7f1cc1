import { describe, expect, it } from 'vitest'
import { reactive } from 'vue'
import { SlicedJson, asciiJson } from '../../../src/stores/historyText'

// Steps with a budget of one value, so that every list and object is cut into many slices.
function sliced(value: unknown, budget = 1): string {
  const json = new SlicedJson(value)
  let steps = 0
  while (!json.step(Infinity, budget)) steps++
  expect(steps).toBeLessThan(1e6)
  return json.text()
}

class Stamp {
  constructor(readonly at: number) {}
  toJSON() {
    return { stamp: this.at }
  }
}

// Its own fields are not flat, so the writer opens it itself and must take its toJSON first.
class Holder {
  inner = { list: [1, { y: [2] }] }
  toJSON(key: string) {
    return { key, wrapped: this.inner }
  }
}

const nested = { deep: [[[[{ x: 1 }]]]], wide: Object.fromEntries(Array.from({ length: 40 }, (_, i) => [`k${i}`, i])) }
const long = Array.from({ length: 5000 }, (_, i) => (i % 3 === 0 ? { theoretical: i / 3, sample: -i } : i * 0.1))

describe('history text made in slices', () => {
  it.each([
    ['numbers, including -0 and not-finite values', [0, -0, 1.5, 1e-7, 1e21, NaN, Infinity, -Infinity, 0.1 + 0.2]],
    ['texts with quotes, escapes, Chinese and an emoji', ['引号"\\\n\t', '检验结论：差异显著', '😀', '\u2028', '\ud800']],
    ['undefined, functions and symbols (left out of objects, null in lists)', [{ a: undefined, b: () => 1, c: Symbol('s'), d: 1 }, undefined, () => 1]],
    ['holes and empty containers', [[, 1], [], {}, [[]], { e: {} }]],
    ['toJSON (dates and own classes) and primitive wrappers', [new Date(Date.UTC(2025, 0, 2, 3, 4, 5, 6)), new Stamp(3), Object(1), Object('s'), Object(true)]],
    ['toJSON of a value that is opened slice by slice, with its key', [new Holder(), { h: new Holder() }]],
    ['nested and wide objects', [nested, nested]],
    ['long mixed lists', [long, { long }]],
    ['booleans and null', [true, false, null, { n: null }]],
  ])('%s: the text of JSON.stringify, non-ASCII escaped', (_name, value) => {
    const expected = asciiJson(JSON.stringify(value))
    expect(sliced(value)).toBe(expected)
    expect(sliced(value, 50_000)).toBe(expected)
    expect(/^[\x00-\x7f]*$/.test(expected)).toBe(true)
    expect(JSON.parse(expected)).toEqual(JSON.parse(JSON.stringify(value)))
  })

  it('reads reactive lists and objects through to what they hold', () => {
    const value = reactive([{ a: [1, 2, { b: '乙' }], c: reactive({ d: 4 }) }])
    expect(sliced(value)).toBe(asciiJson(JSON.stringify(value)))
  })

  it('refuses a cycle as JSON.stringify does', () => {
    const a: Record<string, unknown> = { list: [1] }
    a.again = { to: [a, {}] }
    expect(() => sliced([a])).toThrow(TypeError)
  })

  it('the same object twice (no cycle) is written twice', () => {
    const shared = { x: [1, { y: 2 }] }
    expect(sliced([shared, { s: shared }])).toBe(JSON.stringify([shared, { s: shared }]))
  })
})

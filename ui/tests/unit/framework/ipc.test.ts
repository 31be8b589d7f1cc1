// Replies through the page's bridge: whatever its size, a value reaches the caller as JSON.parse of
// its text gives it, a key "__proto__" included, also through the command bridge's wrappers.
import { afterEach, describe, expect, it, vi } from 'vitest'

import { readExcelFilesNative } from '../../../src/api/command-bridge'
import { invoke } from '../../../src/framework/ipc'
import type { ReplyEnvelope } from '../../../src/framework/ipc'

/** The host's answer to every call: the envelope made for the call's id. */
function hostAnswering(envelope: (id: number) => Omit<ReplyEnvelope, 'id'>) {
  window.__ORLUNE_TRANSPORT__ = {
    postMessage(message: string) {
      const id = Number(message.slice(0, message.indexOf('\n')))
      queueMicrotask(() => window.__ORLUNE_IPC__!.reply({ id, ...envelope(id) }))
    },
  }
}

/** An own property with the attributes JSON.parse gives, on a plain object. */
function ownValue(object: unknown, key: string): unknown {
  expect(Object.getPrototypeOf(object)).toBe(Object.prototype)
  const d = Object.getOwnPropertyDescriptor(object, key)
  expect(d, key).toBeDefined()
  expect([d!.writable, d!.enumerable, d!.configurable]).toEqual([true, true, true])
  return d!.value
}

// One imported file whose first column is headed "__proto__"; its second row has no value there.
const IMPORT = '[{"name":"a.csv","headers":["__proto__","组别"],"data":[{"__proto__":1.5,"组别":"A"},{"__proto__":null,"组别":"B"}]}]'
// Where the host may let the page cut that text (offsets in UTF-16 units; the text has no
// character outside the BMP, so they are string indices): the file object, its data list and each
// row opened, each row's members parsed in a slice of their own.
const IMPORT_CUTS = (() => {
  const members = (row: string) => [1, IMPORT.indexOf(row) + 1, IMPORT.indexOf(row) + row.length - 1]
  const data = IMPORT.indexOf('"data"')
  return [
    [2], [3], [1, 2, data - 1], [2, data, data + 6],
    [3], members('{"__proto__":1.5,"组别":"A"}'), [4],
    [3], members('{"__proto__":null,"组别":"B"}'), [4],
    [4], [4], [4],
  ]
})()

afterEach(() => {
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

describe('a reply through the bridge', () => {
  it('keeps the key "__proto__" in a small reply and in a large one', async () => {
    vi.stubGlobal('fetch', vi.fn(async () => new Response(IMPORT, { status: 200 })))
    const roads: Array<[string, Omit<ReplyEnvelope, 'id'>]> = [
      ['small', { ok: true, json: IMPORT }],
      ['large', { ok: true, fetch: '/__reply/t', cuts: IMPORT_CUTS }],
    ]
    for (const [road, envelope] of roads) {
      hostAnswering(() => envelope)
      const [file] = await readExcelFilesNative(['/data/a.csv'])
      expect(file!.headers, road).toEqual(['__proto__', '组别'])
      expect(file!.data.map((row) => ownValue(row, '__proto__')), road).toEqual([1.5, null])
      expect(JSON.stringify(file), road).toBe(JSON.stringify(JSON.parse(IMPORT)[0]))
    }
    expect(({} as Record<string, unknown>).polluted).toBeUndefined()
  })

  it('resolves every small value as JSON.parse of its text', async () => {
    const texts = ['null', 'true', '-0', '"\\u2028</script>"', '{"__proto__":{"polluted":true},"constructor":1}', '[{"__proto__":[1]}]']
    for (const text of texts) {
      hostAnswering(() => ({ ok: true, json: text }))
      expect(JSON.stringify(await invoke('calculate_ivrt', {})), text).toBe(JSON.stringify(JSON.parse(text)))
    }
    hostAnswering(() => ({ ok: true, json: '{"__proto__":{"polluted":true}}' }))
    expect(ownValue(await invoke('calculate_ivrt', {}), '__proto__')).toEqual({ polluted: true })
    hostAnswering(() => ({ ok: true, json: '-0' }))
    expect(Object.is(await invoke('calculate_ivrt', {}), -0)).toBe(true)
  })

  it('rejects with a text that says what to do when a small value is no JSON text', async () => {
    for (const json of ['[1,', undefined]) {
      hostAnswering(() => ({ ok: true, json }))
      const error = await invoke('calculate_ivrt', {}).then(
        () => 'resolved',
        (e: unknown) => e,
      )
      expect(error).toMatch(/^无法读取命令的结果（.+）；请重新操作$/)
    }
  })
})

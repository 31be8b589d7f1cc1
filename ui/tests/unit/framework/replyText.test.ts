import { readFileSync } from 'node:fs'
import path from 'node:path'
import { afterEach, describe, expect, it, vi } from 'vitest'

import { invoke } from '../../../src/framework/ipc'
import { assembleReply, readReplyText, ReplyText, type ReplyCut } from '../../../src/framework/replyText'

// Texts with the cuts the host made for them (src/host/core/reply_cuts.cpp, reply_cuts(text, piece)
// run by a throwaway program over these texts and pieces; made again the same way when the texts
// or the cut format change).
const cases = JSON.parse(readFileSync(path.join(__dirname, 'reply-cuts.fixture.json'), 'utf8')) as Array<{
  text: string
  piece: number
  cuts: ReplyCut[]
}>

/** The value written out with everything JSON.parse fixes: key order, own plain properties, -0. */
function dump(v: unknown): string {
  if (Array.isArray(v)) return '[' + v.map(dump).join(',') + ']'
  if (v !== null && typeof v === 'object') {
    expect(Object.getPrototypeOf(v)).toBe(Object.prototype)
    return (
      '{' +
      Object.keys(v)
        .map((k) => {
          const d = Object.getOwnPropertyDescriptor(v, k)!
          expect([d.writable, d.enumerable, d.configurable]).toEqual([true, true, true])
          return JSON.stringify(k) + ':' + dump(d.value)
        })
        .join(',') +
      '}'
    )
  }
  if (typeof v === 'number') return Object.is(v, -0) ? '-0' : String(v)
  return JSON.stringify(v)
}

const noPause = () => Promise.resolve()

afterEach(() => {
  vi.unstubAllGlobals()
  vi.restoreAllMocks()
})

describe('assembling a reply from its cuts', () => {
  it('gives exactly what JSON.parse gives, for every case and piece size', async () => {
    expect(cases.length).toBeGreaterThan(0)
    for (const { text, piece, cuts } of cases) {
      if (piece < 16) expect(cuts.length).toBeGreaterThan(4)
      const value = await assembleReply(text, cuts, noPause)
      expect(dump(value), `piece ${piece}: ${text.slice(0, 40)}`).toBe(dump(JSON.parse(text)))
    }
    const proto = (await assembleReply(cases[0]!.text, cases[0]!.cuts, noPause)) as Record<string, unknown>
    expect(Object.hasOwn(proto, '__proto__')).toBe(true)
    expect(({} as Record<string, unknown>).polluted).toBeUndefined()
  })

  it('parses the text whole without cuts', async () => {
    expect(await assembleReply('{"a":[1,-0]}', [], noPause)).toEqual({ a: [1, -0] })
    expect(await assembleReply('"x"', undefined, noPause)).toBe('x')
  })

  it('yields to the page once the work of a slice has taken its time', async () => {
    let now = 0
    vi.spyOn(performance, 'now').mockImplementation(() => (now += 25))
    const pause = vi.fn(noPause)
    const { text, cuts } = cases.find((c) => c.piece === 1)!
    expect(dump(await assembleReply(text, cuts, pause))).toBe(dump(JSON.parse(text)))
    expect(pause.mock.calls.length).toBe(cuts.length)
  })

  it('refuses cuts that do not fit the text', async () => {
    await expect(assembleReply('[1,2]', [[2], [1, 1, 4], [4]], noPause)).rejects.toThrow()
    await expect(assembleReply('[1,2]', [[2], [0, 1, 4]], noPause)).rejects.toThrow()
  })
})

describe('reading the text in pieces', () => {
  const text = cases.find((c) => c.piece === 64 && c.text.includes('data'))!.text

  it('slices across the pieces as the whole text does', () => {
    const pieces = new ReplyText()
    // Pieces end between characters, never inside a surrogate pair (as the decoder gives them).
    const points = [...text]
    for (let i = 0; i < points.length; i += 1 + (i % 7)) pieces.push(points.slice(i, i + 1 + (i % 7)).join(''))
    expect(pieces.length).toBe(text.length)
    expect(pieces.toString()).toBe(text)
    for (const [a, b] of [[0, 0], [0, 1], [3, 40], [17, 500], [100, text.length], [text.length, text.length]] as const)
      expect(pieces.slice(a, b)).toBe(text.slice(a, b))
  })

  it('decodes characters split between reads and yields while it works', async () => {
    const bytes = new TextEncoder().encode(text)
    const body = new ReadableStream<Uint8Array>({
      start(controller) {
        // Odd sizes: three- and four-byte characters fall across the ends of reads.
        for (let at = 0; at < bytes.length; at += 101) controller.enqueue(bytes.slice(at, at + 101))
        controller.close()
      },
    })
    let now = 0
    vi.spyOn(performance, 'now').mockImplementation(() => (now += 25))
    const pause = vi.fn(noPause)
    const read = await readReplyText(new Response(body), pause)
    expect(read.toString()).toBe(text)
    expect(pause).toHaveBeenCalled()
    const { cuts } = cases.find((c) => c.text === text && c.piece === 16)!
    expect(dump(await assembleReply(read, cuts, noPause))).toBe(dump(JSON.parse(text)))
  })
})

describe('a large reply through the bridge', () => {
  // The host's answer to every call: the reply at /__reply/t with the given cuts.
  function hostFetching(cuts: ReplyCut[]) {
    window.__ORLUNE_TRANSPORT__ = {
      postMessage(message: string) {
        const id = Number(message.slice(0, message.indexOf('\n')))
        queueMicrotask(() => window.__ORLUNE_IPC__!.reply({ id, ok: true, fetch: '/__reply/t', cuts }))
      },
    }
  }

  it('resolves with the fetched value', async () => {
    const { text, cuts } = cases.find((c) => c.piece === 16)!
    const fetch = vi.fn(async () => new Response(text, { status: 200 }))
    vi.stubGlobal('fetch', fetch)
    hostFetching(cuts)
    expect(dump(await invoke('read_excel_files', {}))).toBe(dump(JSON.parse(text)))
    expect(fetch).toHaveBeenCalledWith('/__reply/t')
  })

  it('rejects with a text that says what to do when the text cannot be fetched or read', async () => {
    const failures = [
      () => Promise.reject(new TypeError('Load failed')),
      async () => new Response('not found', { status: 404 }),
      async () => new Response('[1,', { status: 200 }),
    ]
    for (const failure of failures) {
      vi.stubGlobal('fetch', vi.fn(failure))
      hostFetching([])
      const error = await invoke('read_excel_files', {}).then(
        () => 'resolved',
        (e: unknown) => e,
      )
      expect(error).toMatch(/^无法取回命令的结果（.+）；请重新操作$/)
    }
  })
})

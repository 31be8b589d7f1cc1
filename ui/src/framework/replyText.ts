// Large command replies: the host keeps the JSON text for the page to fetch, with cuts that say
// where it may be parsed in slices, so that no single task on the page's thread grows long.
//
// Each cut is one operation, offsets in UTF-16 code units of the text:
//   [0, a, b]          elements: JSON.parse('[' + text.slice(a, b) + ']'), pushed onto the open array
//   [1, a, b]          members: JSON.parse('{' + text.slice(a, b) + '}'), defined on the open object
//   [2] / [2, ka, kb]  open an array: the next element, or the member whose key is the JSON string
//                      text.slice(ka, kb) when the open container is an object
//   [3] / [3, ka, kb]  open an object, the same way
//   [4]                close the open container
// The first operation opens the root; no cuts means the text is parsed whole.

import { defineOwn } from '../utils/ownProperty'

export type ReplyCut = readonly number[]

type Container = unknown[] | Record<string, unknown>

/** Work done between two yields to the page, in milliseconds. */
const SLICE_MS = 20
/** Bytes decoded at a time while the text arrives. */
const DECODE_BYTES = 256 << 10

/** Resolves in a new task of the page (a message, so that timers' minimum delays do not apply). */
export function nextTask(): Promise<void> {
  return new Promise((resolve) => {
    if (typeof MessageChannel !== 'function') {
      setTimeout(resolve, 0)
      return
    }
    const channel = new MessageChannel()
    channel.port1.onmessage = () => {
      channel.port1.close()
      resolve()
    }
    channel.port2.postMessage(null)
  })
}

function malformed(): never {
  throw new Error('结果的分段说明与文本不符')
}

/**
 * The value of a JSON text, built following its cuts; equal to JSON.parse(text). Yields to the
 * page whenever about 20 ms of work have passed.
 */
export async function assembleReply(
  text: string | ReplyText,
  cuts: readonly ReplyCut[] | undefined,
  pause: () => Promise<void> = nextTask,
): Promise<unknown> {
  if (!cuts || cuts.length === 0) return JSON.parse(String(text))
  const open: Container[] = []
  let root: Container | undefined
  let since = performance.now()
  for (const cut of cuts) {
    const op = cut[0]
    const top = open[open.length - 1]
    if (op === 0 || op === 1) {
      if (!top || Array.isArray(top) !== (op === 0) || cut.length !== 3) malformed()
      const piece = text.slice(cut[1], cut[2])
      if (op === 0) {
        const items = JSON.parse('[' + piece + ']') as unknown[]
        for (const item of items) (top as unknown[]).push(item)
      } else {
        const members = JSON.parse('{' + piece + '}') as Record<string, unknown>
        for (const key of Object.keys(members)) defineOwn(top as Record<string, unknown>, key, members[key])
      }
    } else if (op === 2 || op === 3) {
      const made: Container = op === 2 ? [] : {}
      if (!top) {
        if (root !== undefined) malformed()
        root = made
      } else if (Array.isArray(top)) {
        top.push(made)
      } else {
        if (cut.length !== 3) malformed()
        defineOwn(top, JSON.parse(text.slice(cut[1], cut[2])) as string, made)
      }
      open.push(made)
    } else if (op === 4) {
      if (!top) malformed()
      open.pop()
    } else {
      malformed()
    }
    if (performance.now() - since >= SLICE_MS) {
      await pause()
      since = performance.now()
    }
  }
  if (root === undefined || open.length > 0) malformed()
  return root
}

/**
 * A text held as the pieces it was decoded in. Joining millions of characters into one string is
 * itself a long task; the slices the cuts ask for are taken from the pieces instead.
 */
export class ReplyText {
  private readonly pieces: string[] = []
  private readonly starts: number[] = []
  length = 0

  push(piece: string): void {
    if (piece.length === 0) return
    this.pieces.push(piece)
    this.starts.push(this.length)
    this.length += piece.length
  }

  /** As String.prototype.slice(a, b) of the whole text, for 0 <= a <= b <= length. */
  slice(a: number, b: number): string {
    let lo = 0
    let hi = this.starts.length - 1
    while (lo < hi) {
      const mid = (lo + hi + 1) >> 1
      if (this.starts[mid]! <= a) lo = mid
      else hi = mid - 1
    }
    let out = ''
    for (let i = lo; i < this.pieces.length && this.starts[i]! < b; i++) {
      const start = this.starts[i]!
      out += this.pieces[i]!.slice(Math.max(0, a - start), b - start)
    }
    return out
  }

  toString(): string {
    return this.pieces.join('')
  }
}

/**
 * A response's text, decoded as it arrives in bounded pieces (Response.text() decodes a large body
 * in one long task). Yields to the page whenever about 20 ms of work have passed.
 */
export async function readReplyText(response: Response, pause: () => Promise<void> = nextTask): Promise<ReplyText> {
  const text = new ReplyText()
  if (!response.body) {
    text.push(await response.text())
    return text
  }
  const reader = response.body.getReader()
  const decoder = new TextDecoder()
  let since = performance.now()
  for (;;) {
    const { done, value } = await reader.read()
    if (done) break
    for (let at = 0; at < value.length; at += DECODE_BYTES) {
      // A character split between two reads is completed by the next one (stream mode).
      text.push(decoder.decode(value.subarray(at, at + DECODE_BYTES), { stream: true }))
      if (performance.now() - since >= SLICE_MS) {
        await pause()
        since = performance.now()
      }
    }
  }
  text.push(decoder.decode())
  return text
}

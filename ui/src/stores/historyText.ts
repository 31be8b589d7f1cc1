// The JSON text of a history record's results, made a slice at a time so that a large result list
// (100,000 values and more) never holds the page's thread for long: `step` works until its
// deadline or its share of values is done and can be called again from a later task.
//
// The text reads back (JSON.parse) as exactly the value JSON.stringify would write; it differs
// from JSON.stringify's text only in that every character outside ASCII is written as a \uXXXX
// escape. The stored history is then one-byte text, which local storage writes in about half the
// time of the same text with Chinese characters in it.
//
// Reactive wrappers are looked through (toRaw): their contents are written without going through
// the wrappers' property traps.
import { toRaw } from 'vue'

const NON_ASCII = /[\u0080-\uffff]/g

/** `text` with every character outside ASCII as a \uXXXX escape (valid JSON text stays valid). */
export function asciiJson(text: string): string {
  NON_ASCII.lastIndex = 0
  if (!NON_ASCII.test(text)) return text
  NON_ASCII.lastIndex = 0
  return text.replace(NON_ASCII, (c) => '\\u' + c.charCodeAt(0).toString(16).padStart(4, '0'))
}

/** JSON.stringify(value) with the escapes of `asciiJson`. */
export function asciiStringify(value: unknown): string | undefined {
  const text = JSON.stringify(value)
  return text === undefined ? undefined : asciiJson(text)
}

// Values handed whole to JSON.stringify: primitives and small flat objects and lists. Everything
// else is walked here, so that no single call writes more than a few thousand values.
const FLAT_KEYS = 32

function isFlat(v: unknown): boolean {
  if (v === null || typeof v !== 'object') return true
  if (Array.isArray(v)) {
    if (v.length > FLAT_KEYS) return false
    for (const x of v) if (x !== null && typeof x === 'object') return false
    return true
  }
  let n = 0
  for (const key in v) {
    if (++n > FLAT_KEYS) return false
    const x = (v as Record<string, unknown>)[key]
    if (x !== null && typeof x === 'object') return false
  }
  return true
}

const RUN = 2048

interface ListFrame {
  list: readonly unknown[]
  next: number
  holder: object
}

interface ObjectFrame {
  object: Record<string, unknown>
  keys: string[]
  next: number
  wrote: boolean
  holder: object
}

type Frame = ListFrame | ObjectFrame

/** A value as JSON.stringify sees it: its toJSON result, primitive wrappers opened. */
function jsonValue(value: unknown, key: string): unknown {
  let v: unknown = value !== null && typeof value === 'object' ? toRaw(value) : value
  if (v !== null && typeof v === 'object' && typeof (v as { toJSON?: unknown }).toJSON === 'function') {
    v = (v as { toJSON(key: string): unknown }).toJSON(key)
  }
  if (v instanceof Number || v instanceof String || v instanceof Boolean) v = v.valueOf()
  return v
}

// Left out of an object, and null in a list.
const isSkipped = (v: unknown) => v === undefined || typeof v === 'function' || typeof v === 'symbol'

/** The JSON text of one value, written a slice at a time. */
export class SlicedJson {
  private readonly parts: string[] = []
  private readonly stack: Frame[] = []
  private readonly open = new Set<object>()
  private done = false

  constructor(value: unknown) {
    const v = jsonValue(value, '')
    this.begin(isSkipped(v) ? null : v)
    if (this.stack.length === 0) this.done = true
  }

  /**
   * Writes until `deadline` (a performance.now() time) has passed or about `budget` values are
   * written; true when the whole text is made. Throws JSON.stringify's TypeError for a cycle.
   */
  step(deadline: number, budget = 50_000): boolean {
    let spent = 0
    while (!this.done) {
      if (spent >= budget || (spent > 0 && performance.now() >= deadline)) return false
      spent += this.advance()
    }
    return true
  }

  /** The text, once `step` has returned true. */
  text(): string {
    if (!this.done) throw new Error('the JSON text is not complete')
    return this.parts.join('')
  }

  // Writes a value as jsonValue gave it, not undefined, a function or a symbol (the caller checked).
  private begin(v: unknown) {
    if (v === null || typeof v !== 'object' || isFlat(v)) {
      this.parts.push(asciiStringify(v) ?? 'null')
      return
    }
    if (this.open.has(v)) throw new TypeError('Converting circular structure to JSON')
    this.open.add(v)
    if (Array.isArray(v)) {
      this.parts.push('[')
      this.stack.push({ list: v, next: 0, holder: v })
    } else {
      this.parts.push('{')
      this.stack.push({ object: v as Record<string, unknown>, keys: Object.keys(v), next: 0, wrote: false, holder: v })
    }
  }

  private close(frame: Frame) {
    this.stack.pop()
    this.open.delete(frame.holder)
    this.parts.push('list' in frame ? ']' : '}')
    if (this.stack.length === 0) this.done = true
  }

  // One piece of work on the innermost open list or object; returns about how many values it wrote.
  private advance(): number {
    const frame = this.stack[this.stack.length - 1]
    if ('list' in frame) {
      const { list } = frame
      if (frame.next >= list.length) {
        this.close(frame)
        return 1
      }
      // A run of flat elements goes to JSON.stringify as one slice of the list.
      let end = frame.next
      while (end < list.length && end - frame.next < RUN && isFlat(list[end])) end++
      if (end > frame.next) {
        const text = asciiStringify(list.slice(frame.next, end))!
        this.parts.push(frame.next > 0 ? ',' : '', text.slice(1, -1))
        const n = end - frame.next
        frame.next = end
        return n
      }
      if (frame.next > 0) this.parts.push(',')
      const v = jsonValue(list[frame.next], String(frame.next))
      frame.next++
      this.begin(isSkipped(v) ? null : v)
      return 1
    }
    if (frame.next >= frame.keys.length) {
      this.close(frame)
      return 1
    }
    const key = frame.keys[frame.next++]
    const v = jsonValue(frame.object[key], key)
    if (isSkipped(v)) return 1
    this.parts.push(frame.wrote ? ',' : '', asciiJson(JSON.stringify(key)), ':')
    frame.wrote = true
    this.begin(v)
    return 1
  }
}

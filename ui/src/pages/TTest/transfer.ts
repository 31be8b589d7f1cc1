// Messages between the page and the statistics thread: long lists of numbers (the values of a
// test, its Q-Q points) travel as typed arrays that are handed over whole. Copying a list of
// 100,000 numbers as a list costs the receiving thread a piece of work per number; a handed-over
// typed array costs it nothing, and making the list again from it is one quick pass. Every number
// arrives as the same double (−0 and not-a-number included); key order is kept.

const FROM = 256
const NUMBERS = '\u0000numbers'
const POINTS = '\u0000points'

type Packed = { [NUMBERS]: Float64Array } | { [POINTS]: [Float64Array, Float64Array] }

function numberList(v: unknown[]): boolean {
  for (const x of v) if (typeof x !== 'number') return false
  return true
}

// A list of Q-Q points: objects of exactly the keys theoretical and sample, in that order.
function pointList(v: unknown[]): boolean {
  for (const p of v) {
    if (p === null || typeof p !== 'object' || Array.isArray(p)) return false
    const keys = Object.keys(p)
    const q = p as { theoretical?: unknown; sample?: unknown }
    if (keys.length !== 2 || keys[0] !== 'theoretical' || keys[1] !== 'sample') return false
    if (typeof q.theoretical !== 'number' || typeof q.sample !== 'number') return false
  }
  return true
}

function pack(v: unknown, buffers: ArrayBuffer[]): unknown {
  if (v === null || typeof v !== 'object') return v
  if (Array.isArray(v)) {
    if (v.length >= FROM && numberList(v)) {
      const numbers = Float64Array.from(v as number[])
      buffers.push(numbers.buffer)
      return { [NUMBERS]: numbers }
    }
    if (v.length >= FROM && pointList(v)) {
      const points = v as Array<{ theoretical: number; sample: number }>
      const t = new Float64Array(points.length)
      const s = new Float64Array(points.length)
      points.forEach((p, i) => {
        t[i] = p.theoretical
        s[i] = p.sample
      })
      buffers.push(t.buffer, s.buffer)
      return { [POINTS]: [t, s] }
    }
    return v.map((x) => pack(x, buffers))
  }
  const out: Record<string, unknown> = {}
  for (const [key, value] of Object.entries(v)) out[key] = pack(value, buffers)
  return out
}

/** The message form of `value` and the buffers to hand over with it (postMessage's transfer list). */
export function packForTransfer(value: unknown): { message: unknown; transfer: ArrayBuffer[] } {
  const transfer: ArrayBuffer[] = []
  return { message: pack(value, transfer), transfer }
}

/** The value that `packForTransfer` packed. */
export function unpackTransferred<T>(message: unknown): T {
  const fills: Fill[] = []
  const value = unpack(message, fills)
  for (const fill of fills) fill(Infinity)
  return value as T
}

/**
 * The same, made a slice at a time: the Q-Q points of a long list are many small objects, and
 * making 100,000 of them at once would hold the page's thread for a noticeable time.
 */
export async function unpackTransferredInSlices<T>(message: unknown, yieldTask: () => Promise<void>): Promise<T> {
  const fills: Fill[] = []
  const value = unpack(message, fills)
  for (const fill of fills) {
    while (!fill(POINTS_PER_SLICE)) await yieldTask()
  }
  return value as T
}

const POINTS_PER_SLICE = 16_384

// Fills the next `count` places of a list of points; true when the list is complete.
type Fill = (count: number) => boolean

function unpack(v: unknown, fills: Fill[]): unknown {
  if (v === null || typeof v !== 'object') return v
  if (Array.isArray(v)) return v.map((x) => unpack(x, fills))
  const packed = v as Packed
  if (NUMBERS in packed) {
    // A plain loop: Array.from walks a typed array through its iterator, several times slower.
    const numbers = packed[NUMBERS]
    const list = new Array<number>(numbers.length)
    for (let i = 0; i < numbers.length; i++) list[i] = numbers[i]
    return list
  }
  if (POINTS in packed) {
    const [t, s] = packed[POINTS]
    const points = new Array<{ theoretical: number; sample: number }>(t.length)
    let next = 0
    fills.push((count) => {
      const end = Math.min(t.length, next + count)
      for (; next < end; next++) points[next] = { theoretical: t[next], sample: s[next] }
      return next >= t.length
    })
    return points
  }
  const out: Record<string, unknown> = {}
  for (const [key, value] of Object.entries(v)) out[key] = unpack(value, fills)
  return out
}

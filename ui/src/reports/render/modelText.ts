// A report model as text for the report worker: its JSON text in UTF-8, whose buffer moves to the
// worker without a copy (a structured copy of a model of a few thousand rows holds the page for a
// few hundred milliseconds, and even one copy of its text as a string a good part of a task).
// JSON alone would lose what a model may hold and JSON cannot (undefined entries and properties,
// NaN, infinities, -0); those few values travel beside the text as patches (a path and the value). A JSON replacer would find them too but calls back into script for every value,
// which costs more than the rest together.
//
// The text of a large model takes longer to build than one task of the page may last, so it is
// built a slice at a time: the walk goes down plain objects and arrays, and the entries of a long
// array (table rows, text lines) are each stringified whole and searched for patches; after about
// `SLICE_CHARS` of text the slice is encoded and the page gets a new task. The text is the one
// `JSON.stringify` gives.
import type { ReportModel } from '../model/types'
import { nextTask } from '../../utils/tasks'

type Special = 'undefined' | 'NaN' | 'Infinity' | '-Infinity' | '-0'
export type Patch = [path: (string | number)[], value: Special]

export interface ModelText {
  /** The JSON text, UTF-8. */
  utf8: Uint8Array
  patches: Patch[]
}

function special(value: unknown): Special | null {
  if (value === undefined) return 'undefined'
  if (typeof value !== 'number') return null
  if (Number.isNaN(value)) return 'NaN'
  if (value === Infinity) return 'Infinity'
  if (value === -Infinity) return '-Infinity'
  return Object.is(value, -0) ? '-0' : null
}

function findPatches(value: unknown, path: (string | number)[], patches: Patch[]): void {
  if (value === null || typeof value !== 'object') return
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) {
      const item: unknown = value[i]
      const s = special(item)
      if (s) patches.push([[...path, i], s])
      else if (item !== null && typeof item === 'object') {
        path.push(i)
        findPatches(item, path, patches)
        path.pop()
      }
    }
    return
  }
  const record = value as Record<string, unknown>
  for (const key in record) {
    if (!Object.hasOwn(record, key)) continue
    const item = record[key]
    const s = special(item)
    if (s) patches.push([[...path, key], s])
    else if (typeof item === 'function' || typeof item === 'symbol') throw new Error(`报表模型含有无法传递的值: ${key}`)
    else if (item !== null && typeof item === 'object') {
      path.push(key)
      findPatches(item, path, patches)
      path.pop()
    }
  }
}

const VALUES: Record<Special, unknown> = { undefined: undefined, NaN: NaN, Infinity: Infinity, '-Infinity': -Infinity, '-0': -0 }

/** Arrays at least this long are written an entry at a time, each entry whole. */
const LONG_ARRAY = 64
/** Text written in one task of the page, in characters. */
export const SLICE_CHARS = 1 << 18

/** Plain objects and arrays are walked; anything else (a Date) is stringified whole, as JSON does. */
function walked(value: unknown): value is object {
  if (value === null || typeof value !== 'object') return false
  if (Array.isArray(value)) return true
  const prototype: unknown = Object.getPrototypeOf(value)
  return prototype === Object.prototype || prototype === null
}

class TextBuilder {
  readonly patches: Patch[] = []
  private readonly done: Uint8Array[] = []
  private readonly encoder = new TextEncoder()
  private slice: string[] = []
  private size = 0
  private readonly open = new Set<object>()

  constructor(private readonly pause: () => Promise<void>) {}

  private put(text: string): void {
    this.slice.push(text)
    this.size += text.length
  }

  /** A value that is not walked: the patches inside it and its JSON text (`null` in an array). */
  private whole(value: unknown, path: (string | number)[], json: string | undefined = JSON.stringify(value)): void {
    this.put(json ?? 'null')
    if (value !== null && typeof value === 'object') findPatches(value, path, this.patches)
  }

  /** A slice holds whole pieces of JSON text, so no character pair is cut in two by its encoding. */
  private encodeSlice(): void {
    this.done.push(this.encoder.encode(this.slice.join('')))
    this.slice = []
    this.size = 0
  }

  private async breathe(): Promise<void> {
    if (this.size < SLICE_CHARS) return
    this.encodeSlice()
    await this.pause()
  }

  async write(value: object, path: (string | number)[]): Promise<void> {
    // JSON.stringify's own refusal of a cycle; cycles inside an entry written whole throw there
    if (this.open.has(value)) throw new TypeError('Converting circular structure to JSON')
    this.open.add(value)
    if (Array.isArray(value)) await this.writeArray(value, path)
    else await this.writeObject(value as Record<string, unknown>, path)
    this.open.delete(value)
  }

  private async writeArray(list: unknown[], path: (string | number)[]): Promise<void> {
    const long = list.length >= LONG_ARRAY
    this.put('[')
    for (let i = 0; i < list.length; i++) {
      if (i > 0) this.put(',')
      const item: unknown = list[i]
      const s = special(item)
      if (s) this.patches.push([[...path, i], s])
      path.push(i)
      if (!long && walked(item)) await this.write(item, path)
      else this.whole(item, path)
      path.pop()
      if (long) await this.breathe()
    }
    this.put(']')
  }

  private async writeObject(record: Record<string, unknown>, path: (string | number)[]): Promise<void> {
    this.put('{')
    let first = true
    for (const key in record) {
      if (!Object.hasOwn(record, key)) continue
      const item = record[key]
      const s = special(item)
      if (s) this.patches.push([[...path, key], s])
      else if (typeof item === 'function' || typeof item === 'symbol') throw new Error(`报表模型含有无法传递的值: ${key}`)
      const isWalked = walked(item)
      // JSON leaves out a property without a text (undefined, or an object whose toJSON gives none)
      const json = isWalked ? '' : JSON.stringify(item)
      if (json === undefined) continue
      this.put(first ? `${JSON.stringify(key)}:` : `,${JSON.stringify(key)}:`)
      first = false
      path.push(key)
      if (isWalked) await this.write(item, path)
      else this.whole(item, path, json)
      path.pop()
    }
    this.put('}')
  }

  utf8(): Uint8Array {
    this.encodeSlice()
    const all = new Uint8Array(this.done.reduce((n, part) => n + part.length, 0))
    let at = 0
    for (const part of this.done) {
      all.set(part, at)
      at += part.length
    }
    return all
  }
}

/** Rejects where the model cannot travel as data (a cycle, a function). */
export async function modelToText(model: ReportModel, pause: () => Promise<void> = nextTask): Promise<ModelText> {
  const builder = new TextBuilder(pause)
  await builder.write(model, [])
  return { utf8: builder.utf8(), patches: builder.patches }
}

export function modelFromText(text: ModelText): ReportModel {
  const model = JSON.parse(new TextDecoder().decode(text.utf8)) as ReportModel
  for (const [path, value] of text.patches) {
    if (!Object.hasOwn(VALUES, value) || path.length === 0) throw new Error(`报表模型数据损坏: ${JSON.stringify(path)}`)
    let at: unknown = model
    for (const key of path.slice(0, -1)) at = (at as Record<string | number, unknown>)[key]
    if (at === null || typeof at !== 'object') throw new Error(`报表模型数据损坏: ${JSON.stringify(path)}`)
    ;(at as Record<string | number, unknown>)[path[path.length - 1]] = VALUES[value]
  }
  return model
}

// A report model as text for the report worker. Handing a text to a worker is a single copy,
// where a structured copy of a model of a few thousand rows holds the page for a few hundred
// milliseconds. JSON alone would lose what a model may hold and JSON cannot (undefined entries and
// properties, NaN, infinities, -0); those few values travel beside the text as patches (a path
// and the value), found by one walk over the model. A JSON replacer would do the same but calls
// back into script for every value, which costs more than the rest together.
import type { ReportModel } from '../model/types'

type Special = 'undefined' | 'NaN' | 'Infinity' | '-Infinity' | '-0'
export type Patch = [path: (string | number)[], value: Special]

export interface ModelText {
  json: string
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

/** Throws where the model cannot travel as data (a cycle, a function). */
export function modelToText(model: ReportModel): ModelText {
  const json = JSON.stringify(model)
  const patches: Patch[] = []
  findPatches(model, [], patches)
  return { json, patches }
}

export function modelFromText(text: ModelText): ReportModel {
  const model = JSON.parse(text.json) as ReportModel
  for (const [path, value] of text.patches) {
    if (!Object.hasOwn(VALUES, value) || path.length === 0) throw new Error(`报表模型数据损坏: ${JSON.stringify(path)}`)
    let at: unknown = model
    for (const key of path.slice(0, -1)) at = (at as Record<string | number, unknown>)[key]
    if (at === null || typeof at !== 'object') throw new Error(`报表模型数据损坏: ${JSON.stringify(path)}`)
    ;(at as Record<string | number, unknown>)[path[path.length - 1]] = VALUES[value]
  }
  return model
}

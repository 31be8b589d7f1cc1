// A report model as one text for the report worker. Handing a text to a worker is a single copy,
// where a structured copy of a model of a few thousand rows holds the page for a few hundred
// milliseconds; JSON alone would lose what a model may hold and JSON cannot (undefined entries and
// properties, NaN, infinities, -0), so those travel as marked strings: a string that begins with
// U+0000 is a mark, and a model string that begins with it is marked itself.
import type { ReportModel } from '../model/types'

const MARK = '\u0000'
const UNDEFINED = MARK + 'u'
const NUMBER = MARK + 'n'
const STRING = MARK + 's'

function mark(_key: string, value: unknown): unknown {
  if (value === undefined) return UNDEFINED
  if (typeof value === 'number') {
    if (Number.isFinite(value)) return Object.is(value, -0) ? NUMBER + '-0' : value
    return NUMBER + String(value)
  }
  if (typeof value === 'string' && value.charCodeAt(0) === 0) return STRING + value
  return value
}

function unmark(text: string): unknown {
  if (text === UNDEFINED) return undefined
  if (text.startsWith(NUMBER)) return Number(text.slice(NUMBER.length))
  if (text.startsWith(STRING)) return text.slice(STRING.length)
  throw new Error(`报表模型数据损坏: ${JSON.stringify(text)}`)
}

/** Puts the marked values back in place (assigning, so that undefined properties stay present). */
function restore(value: unknown): unknown {
  if (typeof value === 'string') return value.charCodeAt(0) === 0 ? unmark(value) : value
  if (value === null || typeof value !== 'object') return value
  if (Array.isArray(value)) {
    for (let i = 0; i < value.length; i++) value[i] = restore(value[i])
  } else {
    const record = value as Record<string, unknown>
    for (const key of Object.keys(record)) record[key] = restore(record[key])
  }
  return value
}

export function modelToText(model: ReportModel): string {
  return JSON.stringify(model, mark)
}

export function modelFromText(text: string): ReportModel {
  return restore(JSON.parse(text)) as ReportModel
}

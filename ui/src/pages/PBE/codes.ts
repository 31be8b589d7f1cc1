// The codes the PBE input uses for life stages and products, and the page's reading of one cell as
// a number or as text.

import { defineOwn } from '../../utils/ownProperty'

/** One raw cell value as the workbook reader gives it; null or undefined for an empty cell. */
export type PbeCell = string | number | boolean | null | undefined

const STAGE_CODES: Record<string, string> = {
  b: 'B',
  beginning: 'B',
  begin: 'B',
  初期: 'B',
  m: 'M',
  middle: 'M',
  mid: 'M',
  中期: 'M',
  e: 'E',
  end: 'E',
  末期: 'E',
}

const PRODUCT_CODES: Record<string, string> = {
  ref: 'REF',
  reference: 'REF',
  r: 'REF',
  参比: 'REF',
  参比制剂: 'REF',
  test: 'TEST',
  t: 'TEST',
  受试: 'TEST',
  受试制剂: 'TEST',
}

const lookup = (table: Record<string, string>, key: string) => (Object.hasOwn(table, key) ? table[key] : undefined)

/**
 * "B", "M" or "E" for the known spellings of the three life stages; any other stage is coded by the
 * first character of its trimmed, upper-cased text ("" for an empty text).
 */
export function normalizeStage(text: string): string {
  const trimmed = text.trim()
  const known = lookup(STAGE_CODES, trimmed.toLowerCase())
  if (known !== undefined) return known
  const first = trimmed.toUpperCase()[Symbol.iterator]().next()
  return first.done ? '' : first.value
}

/** "REF" or "TEST" for the known spellings of the two products, else the trimmed text in upper case. */
export function normalizeProduct(text: string): string {
  const trimmed = text.trim()
  return lookup(PRODUCT_CODES, trimmed.toLowerCase()) ?? trimmed.toUpperCase()
}

/**
 * A row's cell under a column name. Only the row's own cells count: an empty cell is absent from
 * its row, and a column named "constructor" or "toString" must not read what every object has.
 */
export const rowCell = (row: object, column: string): PbeCell =>
  Object.hasOwn(row, column) ? (row as Record<string, PbeCell>)[column] : undefined

/** Sets a row's cell under any column name ("__proto__" too: an assignment would set the row's prototype). */
export function putRowCell<V extends PbeCell>(row: Record<string, V>, column: string, value: V): void {
  defineOwn(row, column, value)
}

/** A cell as text: "" when it is empty. */
export function cellText(value: PbeCell): string {
  return value === undefined || value === null ? '' : String(value)
}

/**
 * A cell as a number: an empty cell is not a number; a text is read as JavaScript reads numbers
 * (blank text is 0, surrounding blanks are ignored); a boolean is 1 or 0.
 */
export function cellNumber(value: PbeCell): number {
  return value === undefined || value === null ? Number.NaN : Number(value)
}

/** Whether the cell holds a value other than empty text. */
export function cellHasValue(value: PbeCell): boolean {
  return value !== undefined && value !== null && value !== ''
}

/** A text-to-code function that remembers its answers (a file repeats a few codes many times). */
export function memoized(code: (text: string) => string): (text: string) => string {
  const seen = new Map<string, string>()
  return (text) => {
    let out = seen.get(text)
    if (out === undefined) {
      out = code(text)
      if (seen.size < 10_000) seen.set(text, out)
    }
    return out
  }
}

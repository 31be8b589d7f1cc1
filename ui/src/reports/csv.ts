// CSV text for reports: fields quoted when they hold a comma, a quote or a line break (RFC 4180),
// the file written as UTF-8 behind a byte-order mark so that spreadsheet programs read it as UTF-8.
//
// A report writes texts from the user's files (file names, column and group names). A spreadsheet
// program may run a field that begins with "=", "+", "-", "@", a tab or a carriage return as a
// formula; such a text gets a leading apostrophe, so that it is shown as the text it is.
// Numbers are not texts: the report says which fields are numbers, and they are written unchanged.

export type CsvValue = string | number

/** A CSV field that is a number: written as it is, never given an apostrophe. */
export interface CsvNumber {
  number: string
}

export type CsvInput = CsvValue | CsvNumber

const FORMULA_START = /^[=+\-@\t\r]/

/** A text as a spreadsheet program shows it as text: an apostrophe before a formula's first character. */
export function asText(text: string): string {
  return FORMULA_START.test(text) ? `'${text}` : text
}

/** A field: a text kept from starting a formula, a number as it is, then quoted when needed. */
export function csvField(value: CsvInput): string {
  const text = typeof value === 'string' ? asText(value) : typeof value === 'number' ? String(value) : value.number
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text
}

export function csvLine(fields: readonly CsvInput[]): string {
  return fields.map(csvField).join(',')
}

/** Lines of fields joined by `eol`, no line break after the last; an empty list is an empty line. */
export function csvText(lines: readonly (readonly CsvInput[])[], eol = '\n'): string {
  return lines.map(csvLine).join(eol)
}

/** The bytes of a CSV file: the byte-order mark EF BB BF, then the text in UTF-8. */
export function csvBytes(text: string): Uint8Array {
  return new TextEncoder().encode(`\uFEFF${text}`)
}

// CSV text for reports: fields quoted when they hold a comma, a quote or a line break (RFC 4180),
// the file written as UTF-8 behind a byte-order mark so that spreadsheet programs read it as UTF-8.

export type CsvValue = string | number

export function csvField(value: CsvValue): string {
  const text = String(value)
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text
}

export function csvLine(fields: readonly CsvValue[]): string {
  return fields.map(csvField).join(',')
}

/** Lines of fields joined by `eol`, no line break after the last; an empty list is an empty line. */
export function csvText(lines: readonly (readonly CsvValue[])[], eol = '\n'): string {
  return lines.map(csvLine).join(eol)
}

/** The bytes of a CSV file: the byte-order mark EF BB BF, then the text in UTF-8. */
export function csvBytes(text: string): Uint8Array {
  return new TextEncoder().encode(`\uFEFF${text}`)
}

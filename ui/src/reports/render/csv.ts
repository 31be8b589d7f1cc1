// CSV rendering of a report model: one-field lines for title, meta, headings and text lines,
// tables row by row, sections apart by `gap` empty lines. The file is UTF-8 behind a byte-order mark.
// Every field is a text unless its cell is a number cell; texts are kept from starting a formula.
import { csvBytes, csvText, type CsvInput } from '../csv'
import type { ResolvedCell, ResolvedReport } from '../model/resolve'

const field = (c: ResolvedCell): CsvInput => (c.numeric ? { number: c.text } : c.text)

export function renderCsvText(report: ResolvedReport): string {
  const lines: CsvInput[][] = []
  if (report.title !== '') lines.push([report.title])
  for (const m of report.meta) lines.push([m])
  report.sections.forEach((section, i) => {
    if (i > 0) for (let g = 0; g < report.sections[i - 1].gap; g++) lines.push([])
    for (const block of section.blocks) {
      if (block.kind === 'heading') lines.push([block.text])
      else if (block.kind === 'text') for (const line of block.lines) lines.push([line])
      else for (const row of [...block.head, ...block.rows]) lines.push(row.map(field))
    }
  })
  return csvText(lines, report.csvEol)
}

export function renderCsv(report: ResolvedReport): Uint8Array {
  return csvBytes(renderCsvText(report))
}

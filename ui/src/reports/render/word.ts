// Word rendering of a report model with docx: one section, headings and text blocks as
// paragraphs, tables with a fixed layout and single borders.
import {
  AlignmentType,
  BorderStyle,
  Document,
  Packer,
  Paragraph,
  ShadingType,
  Table,
  TableCell,
  TableLayoutType,
  TableRow,
  TextRun,
  WidthType,
} from 'docx'
import type { ResolvedCell, ResolvedReport, ResolvedTable } from '../model/resolve'
import type { Style } from '../model/types'

const FONT = 'Microsoft YaHei'
const MONO = 'Consolas'
/** A4 width in twentieths of a point, and docx's default page margins. */
const A4_WIDTH = 11906
const DEFAULT_MARGIN = 1440

const ALIGN = { left: AlignmentType.LEFT, center: AlignmentType.CENTER, right: AlignmentType.RIGHT } as const
const shade = (fill: string | undefined) => (fill ? { type: ShadingType.CLEAR, color: 'auto', fill } : undefined)

interface Context {
  font: string
  border: string
  textWidth: number
}

function run(text: string, style: Style, ctx: Context, defaultSize: number): TextRun {
  return new TextRun({
    text,
    font: style.mono ? MONO : ctx.font,
    size: Math.round((style.size ?? defaultSize) * 2),
    ...(style.bold ? { bold: true } : {}),
    color: style.color ?? '000000',
  })
}

function paragraph(text: string, style: Style, ctx: Context, defaults: { size: number; align?: Style['align']; before?: number; after?: number }): Paragraph {
  const align = style.align ?? defaults.align
  return new Paragraph({
    ...(align ? { alignment: ALIGN[align] } : {}),
    spacing: { before: defaults.before ?? 0, after: defaults.after ?? 0 },
    ...(style.fill ? { shading: shade(style.fill) } : {}),
    children: [run(text, style, ctx, defaults.size)],
  })
}

function tableCell(c: ResolvedCell, style: Style, width: number | undefined, ctx: Context): TableCell {
  const line = { style: BorderStyle.SINGLE, size: 4, color: ctx.border }
  return new TableCell({
    borders: { top: line, bottom: line, left: line, right: line },
    ...(width === undefined ? {} : { width: { size: width, type: WidthType.DXA } }),
    ...(c.span > 1 ? { columnSpan: c.span } : {}),
    ...(style.fill ? { shading: shade(style.fill) } : {}),
    children: [paragraph(c.text, style, ctx, { size: 9, align: 'center', before: 40, after: 40 })],
  })
}

function table(block: ResolvedTable, ctx: Context): Table {
  const widthOf = (column: number, span: number) => {
    const ws = block.wordColumnWidths
    if (!ws) return undefined
    let sum = 0
    for (let k = column; k < column + span; k++) {
      const w = ws[k]
      if (w === undefined) return undefined
      sum += w
    }
    return sum
  }
  const row = (cells: ResolvedCell[], base: (column: number) => Style, header: boolean) => {
    let column = 0
    const children = cells.map((c) => {
      const cell = tableCell(c, { ...base(column), ...c.style }, widthOf(column, c.span), ctx)
      column += c.span
      return cell
    })
    return new TableRow({ ...(header ? { tableHeader: true } : {}), children })
  }
  const head = { bold: true, color: 'FFFFFF', ...block.headStyle }
  return new Table({
    rows: [
      ...block.head.map((r) => row(r, () => head, true)),
      ...block.rows.map((r) => row(r, (c) => block.columnStyles[c] ?? {}, false)),
    ],
    width: { size: Math.round(block.width * ctx.textWidth), type: WidthType.DXA },
    layout: TableLayoutType.FIXED,
  })
}

export async function renderWord(report: ResolvedReport): Promise<Uint8Array> {
  const margins = report.page.wordMargins
  const ctx: Context = {
    font: report.font ?? FONT,
    border: report.border ?? 'D1D5DB',
    textWidth: A4_WIDTH - (margins ? margins.left + margins.right : 2 * DEFAULT_MARGIN),
  }
  const spacing = report.headingSpacing
  const children: (Paragraph | Table)[] = []
  if (report.title !== '') children.push(paragraph(report.title, { bold: true, ...report.titleStyle }, ctx, { size: 16, align: 'center', after: 200 }))
  for (const m of report.meta) children.push(paragraph(m, { color: '6B7280', ...report.metaStyle }, ctx, { size: 8, align: 'center' }))
  for (const section of report.sections) {
    for (const block of section.blocks) {
      if (block.kind === 'heading') {
        const style = { bold: true, color: '1E293B', ...block.style }
        children.push(paragraph(block.text, style, ctx, { size: 12, before: spacing.before * 20, after: spacing.after * 20 }))
      } else if (block.kind === 'text') {
        for (const line of block.lines) children.push(paragraph(line, block.style, ctx, { size: 9, before: 60, after: 60 }))
      } else {
        children.push(table(block, ctx))
      }
    }
  }
  const doc = new Document({
    ...(report.documentTitle ? { title: report.documentTitle } : {}),
    sections: [{ ...(margins ? { properties: { page: { margin: margins } } } : {}), children }],
  })
  return new Uint8Array(await Packer.toArrayBuffer(doc))
}

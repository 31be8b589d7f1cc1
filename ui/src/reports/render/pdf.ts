// PDF rendering of a report model with jsPDF and its table plug-in: A4, millimetres, Helvetica for
// text and Courier for numbers; texts the standard fonts cannot show use the embedded CJK font.
import { jsPDF } from 'jspdf'
import autoTable, { type CellDef, type CellHookData, type Styles } from 'jspdf-autotable'
import type { ResolvedBlock, ResolvedCell, ResolvedReport, ResolvedTable } from '../model/resolve'
import type { PdfPage, Style } from '../model/types'
import { CJK_FONT, pdfText, registerCjkFont, setFontFor, standardFontsCanShow } from '../pdfFont'

type RGB = [number, number, number]

const DEFAULT_PAGE: PdfPage = { margin: 14, titleY: 16, metaY: 22, contentY: 28, gap: 6, headingGap: 6, pageTop: 15 }
const PT_TO_MM = 25.4 / 72

export function rgb(hex: string): RGB {
  const n = Number.parseInt(hex, 16)
  return [(n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff]
}

/** The cell styles of the table plug-in for a model style. */
function tableStyles(style: Style): Partial<Styles> {
  const out: Partial<Styles> = {}
  if (style.mono) out.font = 'courier'
  if (style.bold !== undefined) out.fontStyle = style.bold ? 'bold' : 'normal'
  if (style.color) out.textColor = rgb(style.color)
  if (style.fill) out.fillColor = rgb(style.fill)
  if (style.align) out.halign = style.align
  if (style.size) out.fontSize = style.size
  return out
}

function allTexts(report: ResolvedReport): string[] {
  const texts = [report.title, ...report.meta]
  if (report.footer) texts.push(report.footer.text)
  for (const section of report.sections) {
    for (const block of section.blocks) {
      if (block.kind === 'heading') texts.push(block.text)
      else if (block.kind === 'text') texts.push(...block.lines)
      else for (const row of [...block.head, ...block.rows]) for (const c of row) texts.push(c.text)
    }
  }
  return texts.map(pdfText)
}

/** Switches a cell to the CJK font when its text needs it (the font has a normal face only). */
function cjkWhereNeeded(data: CellHookData): void {
  if (!standardFontsCanShow(data.cell.text.join('\n'))) {
    data.cell.styles.font = CJK_FONT
    data.cell.styles.fontStyle = 'normal'
  }
}

const finalY = (doc: jsPDF) => (doc as unknown as { lastAutoTable: { finalY: number } }).lastAutoTable.finalY

function cellDef(c: ResolvedCell): CellDef {
  const def: CellDef = { content: pdfText(c.text) }
  if (c.span > 1) def.colSpan = c.span
  const styles = tableStyles(c.style)
  if (Object.keys(styles).length > 0) def.styles = styles
  return def
}

class PdfWriter {
  private y: number
  private pending = 0
  /** At the top of the content of a page: no space above the next block. */
  private fresh = true
  readonly width: number
  readonly height: number

  constructor(
    readonly doc: jsPDF,
    readonly page: PdfPage,
  ) {
    this.width = doc.internal.pageSize.getWidth()
    this.height = doc.internal.pageSize.getHeight()
    this.y = page.contentY
  }

  newPage(): void {
    this.doc.addPage()
    this.y = this.page.pageTop
    this.pending = 0
    this.fresh = true
  }

  /** Where the next block would start. */
  next(gap?: number): number {
    return this.fresh ? this.y : this.y + (gap ?? this.pending)
  }

  private line(text: string, x: number, y: number, style: Style, defaults: Style, align?: 'center'): void {
    const s = { ...defaults, ...style }
    setFontFor(this.doc, text, 'helvetica', s.bold ? 'bold' : 'normal')
    this.doc.setFontSize(s.size ?? 9)
    this.doc.setTextColor(...(s.color ? rgb(s.color) : ([30, 30, 30] as RGB)))
    this.doc.text(text, x, y, align ? { align } : undefined)
  }

  header(report: ResolvedReport): void {
    const mid = this.width / 2
    if (report.title !== '') this.line(pdfText(report.title), mid, this.page.titleY, report.titleStyle, { bold: true, size: 16 }, 'center')
    report.meta.forEach((m, i) => {
      this.line(pdfText(m), mid, this.page.metaY + i * 5, report.metaStyle, { size: 8, color: '787878' }, 'center')
    })
  }

  block(block: ResolvedBlock): void {
    this.y = this.next(block.pdfGap)
    this.fresh = false
    if (block.kind === 'heading') {
      this.line(pdfText(block.text), this.page.margin, this.y, block.style, { bold: true, size: 11 })
      this.pending = this.page.headingGap
    } else if (block.kind === 'text') {
      this.text(block.lines, block.style)
      this.pending = this.page.gap
    } else {
      this.table(block)
      this.pending = this.page.gap
    }
  }

  private text(lines: string[], style: Style): void {
    const size = style.size ?? 9
    const step = size * PT_TO_MM * 1.5
    const usable = this.width - 2 * this.page.margin
    // Each line is measured in the font it is drawn with (the CJK font for Chinese text, whose
    // characters are far wider than the standard fonts' width for an unknown character).
    const wrapped = lines.flatMap((l) => {
      const t = pdfText(l)
      setFontFor(this.doc, t, 'helvetica', style.bold ? 'bold' : 'normal')
      this.doc.setFontSize(size)
      return this.doc.splitTextToSize(t, usable) as string[]
    })
    wrapped.forEach((l, i) => {
      const y = this.y + i * step
      if (style.fill) {
        this.doc.setFillColor(...rgb(style.fill))
        this.doc.rect(this.page.margin, y - size * PT_TO_MM, usable, step, 'F')
      }
      this.line(l, this.page.margin, y, style, { size })
    })
    this.y += Math.max(0, wrapped.length - 1) * step
  }

  private table(block: ResolvedTable): void {
    const usable = this.width - 2 * this.page.margin
    const columnStyles: Record<number, Partial<Styles>> = {}
    block.columnStyles.forEach((s, i) => {
      const styles = tableStyles(s)
      const w = block.pdfColumnWidths?.[i]
      if (w !== undefined) styles.cellWidth = w
      if (Object.keys(styles).length > 0) columnStyles[i] = styles
    })
    autoTable(this.doc, {
      startY: this.y,
      theme: 'grid',
      margin: { left: this.page.margin, right: this.page.margin, top: this.page.pageTop },
      tableWidth: block.width >= 1 ? 'auto' : block.width * usable,
      head: block.head.map((r) => r.map(cellDef)),
      body: block.rows.map((r) => r.map(cellDef)),
      showHead: block.head.length > 0 ? 'everyPage' : 'never',
      headStyles: { textColor: 255, fontStyle: 'bold', fontSize: 8, halign: 'center', ...tableStyles(block.headStyle) },
      bodyStyles: { fontSize: 8, textColor: 30 },
      columnStyles,
      didParseCell: cjkWhereNeeded,
    })
    this.y = finalY(this.doc)
  }

  footer(text: string, align: 'center' | 'right', bottom: number): void {
    const pages = this.doc.getNumberOfPages()
    for (let i = 1; i <= pages; i++) {
      this.doc.setPage(i)
      const t = pdfText(text.replace('{page}', String(i)).replace('{pages}', String(pages)))
      setFontFor(this.doc, t, 'helvetica', 'normal')
      this.doc.setFontSize(7)
      this.doc.setTextColor(160)
      const x = align === 'right' ? this.width - this.page.margin : this.width / 2
      this.doc.text(t, x, this.height - bottom, { align })
    }
  }
}

export async function renderPdf(report: ResolvedReport): Promise<Uint8Array> {
  const page: PdfPage = { ...DEFAULT_PAGE, ...report.page.pdf }
  const doc = new jsPDF({ orientation: report.page.orientation ?? 'portrait', unit: 'mm', format: 'a4', compress: true })
  if (allTexts(report).some((t) => !standardFontsCanShow(t))) await registerCjkFont(doc)
  const writer = new PdfWriter(doc, page)
  writer.header(report)
  for (const section of report.sections) {
    if (section.pdf?.newPage) writer.newPage()
    else if (section.pdf?.breakBelow !== undefined && writer.next(section.blocks[0]?.pdfGap) > section.pdf.breakBelow) writer.newPage()
    for (const block of section.blocks) writer.block(block)
  }
  if (report.footer) writer.footer(report.footer.text, report.footer.align, report.footer.bottom)
  return new Uint8Array(doc.output('arraybuffer'))
}

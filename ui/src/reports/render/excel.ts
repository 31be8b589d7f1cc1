// Excel rendering of a report model with exceljs: one sheet per `sheet` section, merged rows for
// title, meta lines, headings and text lines, styled table rows with thin borders.
import ExcelJS from 'exceljs'
import type { ResolvedCell, ResolvedReport, ResolvedSection } from '../model/resolve'
import type { Style } from '../model/types'

const MONO = 'Consolas'
const argb = (rgb: string) => `FF${rgb.toUpperCase()}`
const merge = (...styles: (Style | undefined)[]): Style => Object.assign({}, ...styles.filter(Boolean))

interface Painter {
  font?: string
  border?: string
}

function borderOf(painter: Painter): Partial<ExcelJS.Borders> {
  const side: Partial<ExcelJS.Border> = painter.border ? { style: 'thin', color: { argb: argb(painter.border) } } : { style: 'thin' }
  return { top: side, left: side, bottom: side, right: side }
}

/** Writes a style onto a cell; `bordered` for table cells. */
function paint(cell: ExcelJS.Cell, style: Style, painter: Painter, bordered: boolean): void {
  const font: Partial<ExcelJS.Font> = {}
  const name = style.mono ? MONO : painter.font
  if (name) font.name = name
  if (style.bold) font.bold = true
  if (style.size) font.size = style.size
  if (style.color) font.color = { argb: argb(style.color) }
  if (Object.keys(font).length > 0) cell.font = font
  if (style.fill) cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: argb(style.fill) } }
  if (style.align || style.wrap) {
    cell.alignment = { vertical: 'middle', ...(style.align ? { horizontal: style.align } : {}), ...(style.wrap ? { wrapText: true } : {}) }
  }
  if (bordered) cell.border = borderOf(painter)
}

class SheetWriter {
  private row = 0

  constructor(
    private readonly sheet: ExcelJS.Worksheet,
    private readonly span: number,
    private readonly pad: boolean,
    private readonly painter: Painter,
  ) {}

  gap(count: number): void {
    this.row += count
  }

  private height(r: ExcelJS.Row, styles: Style[]): void {
    const h = Math.max(0, ...styles.map((s) => s.height ?? 0))
    if (h > 0) r.height = h
  }

  /** One text merged across `span` columns. */
  merged(text: string, style: Style, span = this.span): void {
    const r = this.sheet.getRow(++this.row)
    const cell = r.getCell(1)
    cell.value = text
    if (span > 1) this.sheet.mergeCells(this.row, 1, this.row, span)
    paint(cell, style, this.painter, false)
    this.height(r, [style])
  }

  /** A table row; `base` gives each column's style before the cell's own. */
  cells(cells: ResolvedCell[], base: (column: number) => Style): void {
    const r = this.sheet.getRow(++this.row)
    let column = 1
    const styles: Style[] = []
    for (const c of cells) {
      const style = merge(base(column - 1), c.style)
      const cell = r.getCell(column)
      cell.value = c.value !== undefined ? c.value : c.text
      paint(cell, style, this.painter, true)
      if (c.span > 1) {
        for (let k = 1; k < c.span; k++) paint(r.getCell(column + k), style, this.painter, true)
        this.sheet.mergeCells(this.row, column, this.row, column + c.span - 1)
      }
      styles.push(style)
      column += c.span
    }
    if (this.pad) {
      for (; column <= this.span; column++) {
        const cell = r.getCell(column)
        cell.value = null
        paint(cell, base(column - 1), this.painter, true)
      }
    }
    this.height(r, styles)
  }

  section(section: ResolvedSection): void {
    for (const block of section.blocks) {
      if (block.kind === 'heading') this.merged(block.text, block.style, block.span)
      else if (block.kind === 'text') for (const line of block.lines) this.merged(line, block.style, block.span)
      else {
        const body = (c: number) => block.columnStyles[c] ?? block.columnStyles[block.columnStyles.length - 1] ?? {}
        for (const head of block.head) this.cells(head, () => block.headStyle)
        for (const row of block.rows) this.cells(row, body)
      }
    }
  }
}

export async function renderExcel(report: ResolvedReport): Promise<Uint8Array> {
  const book = new ExcelJS.Workbook()
  book.created = new Date()
  const painter: Painter = { font: report.font, border: report.border }
  let writer: SheetWriter | null = null
  report.sections.forEach((section, i) => {
    if (section.sheet) {
      const spec = section.sheet
      const sheet = book.addWorksheet(spec.name, spec.defaultWidth ? { properties: { defaultColWidth: spec.defaultWidth } } : undefined)
      if (spec.widths) spec.widths.forEach((width, c) => (sheet.getColumn(c + 1).width = width))
      const first = writer === null
      writer = new SheetWriter(sheet, spec.span, spec.pad === true, painter)
      if (first && (report.title !== '' || report.meta.length > 0)) {
        if (report.title !== '') writer.merged(report.title, report.titleStyle)
        for (const m of report.meta) writer.merged(m, report.metaStyle)
        writer.gap(1)
      }
    } else if (writer === null) {
      throw new Error('报表的第一部分必须指定工作表')
    } else {
      writer.gap(report.sections[i - 1].gap)
    }
    writer!.section(section)
  })
  return new Uint8Array(await book.xlsx.writeBuffer())
}

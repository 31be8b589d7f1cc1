// The report model: one description of a report, built once per result type, that the four
// renderers (CSV, Excel, PDF, Word) turn into files. A report family writes only a model builder;
// layout, fonts, the CJK font in PDF files, borders, merges and page footers are the renderers'.
//
// Shape
//   ReportModel        title, meta lines below it, sections, page and theme settings
//   └ Section          a run of blocks; may begin an Excel sheet (`sheet`) or a PDF page (`pdf`)
//     └ Block          'heading' (one line), 'table' (head rows + body rows), 'text' (lines:
//                      formulas, worked steps, verdict banners)
//       └ Row / Cell   a cell is a text, optionally the number an Excel cell stores, a style and
//                      a column span
//
// Per-format differences are data, not code:
//   - `Varies<T>`: any text, style or width may be given per format with `byFormat({ pdf: … },
//     otherwise)`; a plain value holds for every format. A text that resolves to '' is left out
//     where it stands alone (a title, a meta line, a heading).
//   - `only: [...]` on a section, block or row keeps it to the listed formats (the CSV of a
//     result often lists fewer rows than the workbook, the PDF names rows in English).
//   - `option: 'rawData' | 'calculationProcess'` on a section or block keeps it out unless the
//     export options ask for it.
//
// How each renderer reads the model
//   CSV    title and meta lines as one-field lines, then the sections, one empty line between
//          them (`gap` lines); headings and text lines as one-field lines, tables row by row;
//          a text that a spreadsheet program would run as a formula (it begins with = + - @, a
//          tab or a carriage return) gets a leading apostrophe, a number cell (`value` a number,
//          or `numeric`) is written as it is; fields quoted when they hold a comma, a quote or a
//          line break (RFC 4180); UTF-8 with a byte-order mark; line ends from `csv.eol`. Styles
//          and spans are ignored.
//   Excel  a sheet per `sheet` (the first section must start one); the report title and the
//          meta lines open the first sheet, merged across `sheet.span` columns, then `gap` empty
//          rows; headings and text lines are merged rows across the span (or the block's own
//          `span`); table cells store `value` when it is given (a number, or null for an empty
//          cell), else their text; `sheet.pad` pads every table row to the span. Sections of
//          one sheet are separated by `gap` empty rows (none after the last).
//   PDF    A4 in millimetres, `page.orientation`; title and meta centred; headings at the left
//          margin; tables in the grid theme with `page.pdf.margin` at both sides; text lines at
//          the margin. A section may start a new page (`pdf.newPage`) or break when the position
//          is below `pdf.breakBelow`. Texts that the standard fonts cannot show are drawn with the
//          embedded CJK font; x̄ and subscript digits are spelt out. `page.footer` is drawn on
//          every page, "{page}" and "{pages}" replaced.
//   Word   one section; title and meta centred; headings as bold paragraphs; tables with a
//          fixed layout, `width` a fraction of the text width, single borders; text blocks as
//          paragraphs (a `fill` shades them).
//
// Units: sizes in points; colours 'RRGGBB'; Excel column widths in characters; PDF lengths in
// millimetres; Word lengths in twentieths of a point.

export type ReportFormat = 'csv' | 'excel' | 'pdf' | 'word'
export const REPORT_FORMATS: readonly ReportFormat[] = ['csv', 'excel', 'pdf', 'word']

/** The optional parts an export dialog may ask for. */
export type ReportOption = 'rawData' | 'calculationProcess'

export interface ReportOptions {
  includeRawData?: boolean
  includeCalculationProcess?: boolean
}

/** A value that differs by format: the entry of the format, else `otherwise`. */
export interface PerFormat<T> {
  readonly byFormat: Partial<Record<ReportFormat, T>>
  readonly otherwise?: T
}

export type Varies<T> = T | PerFormat<T>

export function byFormat<T>(values: Partial<Record<ReportFormat, T>>, otherwise?: T): PerFormat<T> {
  return otherwise === undefined ? { byFormat: values } : { byFormat: values, otherwise }
}

export type Text = Varies<string>

export interface Style {
  /** Text colour, 'RRGGBB'. */
  color?: string
  /** Background, 'RRGGBB'. */
  fill?: string
  bold?: boolean
  /** Font size in points. */
  size?: number
  /** The number font (Consolas in Excel and Word, Courier in PDF). */
  mono?: boolean
  align?: 'left' | 'center' | 'right'
  wrap?: boolean
  /** Excel row height in points (the tallest given in a row wins). */
  height?: number
}

export interface Cell {
  text: Text
  /** What an Excel cell stores instead of the text: a number, or null for an empty cell. */
  value?: number | null
  /**
   * The text writes a number (a cell with a numeric `value` is one too): the CSV leaves it as it
   * is, while a text cell is kept from starting a formula.
   */
  numeric?: boolean
  style?: Varies<Style | undefined>
  /** Columns this cell covers (merged); 1 when absent. */
  span?: number
}

/** A plain text is a cell without style. */
export type CellInput = Cell | string

export interface Row {
  cells: CellInput[]
  style?: Varies<Style | undefined>
  only?: readonly ReportFormat[]
}

export type RowInput = Row | CellInput[]

interface BlockBase {
  only?: readonly ReportFormat[]
  option?: ReportOption
  /** PDF: space in millimetres above the block, instead of `page.pdf.gap`. */
  pdfGap?: number
}

export interface HeadingBlock extends BlockBase {
  kind: 'heading'
  text: Text
  style?: Varies<Style | undefined>
  /** Excel: columns the merged row covers, instead of the sheet's span. */
  span?: number
}

export interface TableBlock extends BlockBase {
  kind: 'table'
  /** Header rows, drawn in the head style; none for a table without a head. */
  head?: RowInput[]
  rows: RowInput[]
  headStyle?: Varies<Style | undefined>
  bodyStyle?: Varies<Style | undefined>
  /** Body styles by column (the first entry styles the first column). */
  columnStyles?: Varies<readonly (Style | undefined)[] | undefined>
  /** PDF and Word: width as a fraction of the text width; 1 when absent. */
  width?: Varies<number | undefined>
  /** PDF: column widths in millimetres (undefined entries are automatic). */
  pdfColumnWidths?: readonly (number | undefined)[]
  /** Word: column widths in twentieths of a point. */
  wordColumnWidths?: readonly (number | undefined)[]
}

export interface TextBlock extends BlockBase {
  kind: 'text'
  lines: Text[]
  style?: Varies<Style | undefined>
  /** Excel: columns each merged line covers, instead of the sheet's span. */
  span?: number
}

export type Block = HeadingBlock | TableBlock | TextBlock

export interface SheetSpec {
  name: string
  /** Columns that merged rows (title, meta, headings, text lines) cover. */
  span: number
  /** Column widths from column A on. */
  widths?: readonly number[]
  defaultWidth?: number
  /** Pad every table row to `span` cells (the padding takes the row's style). */
  pad?: boolean
}

export interface Section {
  blocks: Block[]
  /** Excel: this section begins a new sheet. */
  sheet?: SheetSpec
  pdf?: {
    /** Begin a new page (at `page.pdf.pageTop`). */
    newPage?: boolean
    /** Begin a new page when the position is further down than this (mm from the top). */
    breakBelow?: number
  }
  /** Empty lines (CSV) or rows (Excel) before the next section; 1 when absent. */
  gap?: Varies<number | undefined>
  only?: readonly ReportFormat[]
  option?: ReportOption
}

export interface PdfPage {
  /** Margin at both sides. */
  margin: number
  /** Baseline of the title, of the first meta line, and where the content starts. */
  titleY: number
  metaY: number
  contentY: number
  /** Space between blocks, and between a heading's baseline and the table under it. */
  gap: number
  headingGap: number
  /** Where content continues on a new page. */
  pageTop: number
}

export interface ReportFooter {
  /** "{page}" and "{pages}" are replaced. */
  text: Text
  align: 'center' | 'right'
  /** Baseline in millimetres above the bottom edge; 6 when absent. */
  bottom?: number
}

export interface ReportModel {
  title: Text
  titleStyle?: Varies<Style | undefined>
  meta?: Text[]
  metaStyle?: Varies<Style | undefined>
  sections: Section[]
  /** Word: the document's title property. */
  documentTitle?: string
  page?: {
    orientation?: 'portrait' | 'landscape'
    footer?: ReportFooter
    pdf?: Partial<PdfPage>
    /** Word page margins. */
    wordMargins?: { top: number; bottom: number; left: number; right: number }
  }
  csv?: { eol?: '\n' | '\r\n' }
  theme?: {
    /** Text font of Excel and Word (Excel keeps its own default when absent). */
    font?: string
    /** Border colour of table cells ('RRGGBB'); Excel draws plain thin borders when absent. */
    border?: Varies<string | undefined>
    /** Word: space before and after a heading, in points. */
    headingSpacing?: { before: number; after: number }
  }
}

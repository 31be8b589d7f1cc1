// A report model as one format sees it: per-format values picked, rows, blocks and sections of
// other formats or of options not asked for left out, plain texts turned into cells.
import type {
  Block,
  CellInput,
  PerFormat,
  ReportFooter,
  ReportFormat,
  ReportModel,
  ReportOption,
  ReportOptions,
  RowInput,
  Section,
  SheetSpec,
  Style,
  Varies,
} from './types'

export interface ResolvedCell {
  text: string
  value?: number | null
  /** The text writes a number (see `Cell.numeric`). */
  numeric?: true
  style: Style
  span: number
}

export interface ResolvedHeading {
  kind: 'heading'
  text: string
  style: Style
  span?: number
  pdfGap?: number
}

export interface ResolvedTable {
  kind: 'table'
  head: ResolvedCell[][]
  rows: ResolvedCell[][]
  headStyle: Style
  /** Body style per column, merged with the table's body style (cells carry their own). */
  columnStyles: Style[]
  width: number
  pdfColumnWidths?: readonly (number | undefined)[]
  wordColumnWidths?: readonly (number | undefined)[]
  pdfGap?: number
}

export interface ResolvedText {
  kind: 'text'
  lines: string[]
  style: Style
  span?: number
  pdfGap?: number
}

export type ResolvedBlock = ResolvedHeading | ResolvedTable | ResolvedText

export interface ResolvedSection {
  blocks: ResolvedBlock[]
  sheet?: SheetSpec
  pdf?: Section['pdf']
  gap: number
}

export interface ResolvedReport {
  format: ReportFormat
  title: string
  titleStyle: Style
  meta: string[]
  metaStyle: Style
  sections: ResolvedSection[]
  documentTitle?: string
  page: NonNullable<ReportModel['page']>
  footer?: { text: string; align: ReportFooter['align']; bottom: number }
  csvEol: string
  font?: string
  border?: string
  headingSpacing: { before: number; after: number }
}

function isPerFormat<T>(v: Varies<T>): v is PerFormat<T> {
  return typeof v === 'object' && v !== null && !Array.isArray(v) && 'byFormat' in v
}

/** The value of a `Varies` for one format. */
export function pick<T>(v: Varies<T> | undefined, format: ReportFormat): T | undefined {
  if (v === undefined) return undefined
  if (isPerFormat(v)) return format in v.byFormat ? v.byFormat[format] : v.otherwise
  return v
}

const wanted = (only: readonly ReportFormat[] | undefined, format: ReportFormat) => !only || only.includes(format)

function chosen(option: ReportOption | undefined, options: ReportOptions): boolean {
  if (option === 'rawData') return options.includeRawData === true
  if (option === 'calculationProcess') return options.includeCalculationProcess === true
  return true
}

const merge = (...styles: (Style | undefined)[]): Style => Object.assign({}, ...styles.filter(Boolean))

export function resolveReport(model: ReportModel, format: ReportFormat, options: ReportOptions = {}): ResolvedReport {
  const text = (t: Varies<string> | undefined) => pick(t, format) ?? ''
  const style = (s: Varies<Style | undefined> | undefined) => pick(s, format)

  const cell = (input: CellInput, rowStyle: Style | undefined): ResolvedCell => {
    if (typeof input === 'string') return { text: input, style: merge(rowStyle), span: 1 }
    const resolved: ResolvedCell = { text: text(input.text), style: merge(rowStyle, style(input.style)), span: input.span ?? 1 }
    if (input.value !== undefined) resolved.value = input.value
    if (input.numeric === true || typeof input.value === 'number') resolved.numeric = true
    return resolved
  }

  const rows = (inputs: RowInput[] | undefined): ResolvedCell[][] =>
    (inputs ?? []).flatMap((row) => {
      if (Array.isArray(row)) return [row.map((c) => cell(c, undefined))]
      if (!wanted(row.only, format)) return []
      const rowStyle = style(row.style)
      return [row.cells.map((c) => cell(c, rowStyle))]
    })

  const block = (b: Block): ResolvedBlock[] => {
    if (!wanted(b.only, format) || !chosen(b.option, options)) return []
    const gap = b.pdfGap === undefined ? {} : { pdfGap: b.pdfGap }
    switch (b.kind) {
      case 'heading': {
        const t = text(b.text)
        if (t === '') return []
        return [{ kind: 'heading', text: t, style: merge(style(b.style)), ...(b.span ? { span: b.span } : {}), ...gap }]
      }
      case 'text':
        return [{ kind: 'text', lines: b.lines.map(text), style: merge(style(b.style)), ...(b.span ? { span: b.span } : {}), ...gap }]
      case 'table': {
        const body = merge(style(b.bodyStyle))
        const perColumn = pick(b.columnStyles, format) ?? []
        const bodyRows = rows(b.rows)
        const head = rows(b.head)
        const columns = Math.max(0, ...[...head, ...bodyRows].map((r) => r.reduce((n, c) => n + c.span, 0)), perColumn.length)
        return [
          {
            kind: 'table',
            head,
            rows: bodyRows,
            headStyle: merge(style(b.headStyle)),
            columnStyles: Array.from({ length: columns }, (_, i) => merge(body, perColumn[i])),
            width: pick(b.width, format) ?? 1,
            ...(b.pdfColumnWidths ? { pdfColumnWidths: b.pdfColumnWidths } : {}),
            ...(b.wordColumnWidths ? { wordColumnWidths: b.wordColumnWidths } : {}),
            ...gap,
          },
        ]
      }
    }
  }

  const sections: ResolvedSection[] = model.sections
    .filter((s) => wanted(s.only, format) && chosen(s.option, options))
    .map((s) => ({
      blocks: s.blocks.flatMap(block),
      ...(s.sheet ? { sheet: s.sheet } : {}),
      ...(s.pdf ? { pdf: s.pdf } : {}),
      gap: pick(s.gap, format) ?? 1,
    }))

  const footer = model.page?.footer
  return {
    format,
    title: text(model.title),
    titleStyle: merge(style(model.titleStyle)),
    meta: (model.meta ?? []).map(text).filter((t) => t !== ''),
    metaStyle: merge(style(model.metaStyle)),
    sections,
    ...(model.documentTitle === undefined ? {} : { documentTitle: model.documentTitle }),
    page: model.page ?? {},
    ...(footer ? { footer: { text: text(footer.text), align: footer.align, bottom: footer.bottom ?? 6 } } : {}),
    csvEol: model.csv?.eol ?? '\n',
    ...(model.theme?.font ? { font: model.theme.font } : {}),
    ...(pick(model.theme?.border, format) ? { border: pick(model.theme?.border, format) } : {}),
    headingSpacing: model.theme?.headingSpacing ?? { before: 15, after: 5 },
  }
}

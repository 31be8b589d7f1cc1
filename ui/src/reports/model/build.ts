// Small constructors for report models, so that builders read as the report reads.
import type { Block, Cell, CellInput, HeadingBlock, ReportFormat, Row, Style, TableBlock, Text, TextBlock, Varies } from './types'

/** A text cell, optionally styled. */
export const cell = (text: Text, style?: Varies<Style | undefined>): Cell => (style === undefined ? { text } : { text, style })

/** A number that Excel stores as a number and the other formats write as `text`. */
export const num = (value: number, text: string, style?: Varies<Style | undefined>): Cell =>
  style === undefined ? { text, value } : { text, value, style }

/** A number written as text in every format (Excel stores the text): the CSV writes it as it is. */
export const numText = (text: Text, style?: Varies<Style | undefined>): Cell =>
  style === undefined ? { text, numeric: true } : { text, numeric: true, style }

/** An empty cell (Excel leaves it without a value). */
export const blank = (): Cell => ({ text: '', value: null })

export const row = (cells: CellInput[], extra: Omit<Row, 'cells'> = {}): Row => ({ cells, ...extra })

export const heading = (text: Text, extra: Omit<HeadingBlock, 'kind' | 'text'> = {}): Block => ({ kind: 'heading', text, ...extra })

export const text = (lines: Text[], extra: Omit<TextBlock, 'kind' | 'lines'> = {}): Block => ({ kind: 'text', lines, ...extra })

export const table = (rows: TableBlock['rows'], extra: Omit<TableBlock, 'kind' | 'rows'> = {}): Block => ({ kind: 'table', rows, ...extra })

/** Keeps a row, block or section to some formats. */
export const only = (...formats: ReportFormat[]): { only: ReportFormat[] } => ({ only: formats })

// The row checks of a PBE file as the user reads them: where (the row in the file, or on its
// sheet when sheets were merged), which column, which value and what is wrong with it. The
// preview and a failed run list the same lines; a result lists them for the rows it was
// calculated without.
import { quotedHeader } from '../../components/analysis/importNotes'
import { quotedHeaders, type PbeImportedFile, type PbeRowError } from './workbook'

/** Row errors listed by name; the rest are counted. */
export const ROW_ERRORS_SHOWN = 5

// "3,05" or "1,5": a number written with a decimal comma (or a thousands separator).
const COMMA_NUMBER = /^\s*[+-]?\d+(,\d+)+\s*$/

/** What is wrong with a value, as a row error's line words it. */
export function findingReason(message: string, value: string): string {
  return COMMA_NUMBER.test(value) ? `${message}（数值中有逗号：请用 "." 作小数点，不要用千位分隔符）` : message
}

/** What is wrong, without the sheet tag the row check puts in front. */
function reason(e: PbeRowError): string {
  const tag = e.sheet !== undefined ? `[${e.sheet}] ` : ''
  const bare = tag && e.message.startsWith(tag) ? e.message.slice(tag.length) : e.message
  return findingReason(bare, e.value)
}

/**
 * One row error as one line, e.g. `第 6 行，"Measurement" 列，值 "3,05"：测量值必须为正数（…）`, or
 * `工作表 "受试制剂" 第 4 行，…` in a file of merged sheets. The column and the value are quoted
 * as the header notes quote a header: long texts cut, line breaks shown as ↵.
 */
export function rowErrorLine(e: PbeRowError): string {
  const place = e.merged ? `工作表 "${e.sheet ?? ''}" 第 ${e.row} 行` : `第 ${e.row} 行`
  const value = e.value === '' ? '值为空' : `值 ${quotedHeader(e.value)}`
  return `${place}，${quotedHeader(e.column)} 列，${value}：${reason(e)}`
}

export interface RowErrorSummary {
  /** How many checks failed, and in how many rows. */
  heading: string
  /** The first ROW_ERRORS_SHOWN of them. */
  lines: string[]
  /** What to do about them. */
  advice: string
}

/** The file's failed row checks for the preview and a failed run; null when every row passed. */
export function rowErrorSummary(file: PbeImportedFile): RowErrorSummary | null {
  const errors = file.validation.rowErrors
  if (errors.length === 0) return null
  const rows = file.validation.invalidRows
  const first = errors.length > ROW_ERRORS_SHOWN ? `，以下是前 ${ROW_ERRORS_SHOWN} 处` : ''
  return {
    heading: `文件中有 ${errors.length} 处数据错误（涉及 ${rows} 行）${first}:`,
    lines: errors.slice(0, ROW_ERRORS_SHOWN).map(rowErrorLine),
    advice: '请在文件中改正这些值后重新导入。',
  }
}

/** The summary as one block of text (for a message). */
export function rowErrorText(summary: RowErrorSummary): string {
  return [summary.heading, ...summary.lines.map((l) => `  - ${l}`), summary.advice].join('\n')
}

// ------------------------------------------------------------------ rows a result left out

/**
 * The rows of a file that a result was calculated without: how many, and the first
 * ROW_ERRORS_SHOWN as the preview's lines. Kept with the result item, so history keeps it too.
 */
export interface LeftOutRows {
  count: number
  lines: string[]
}

/**
 * Rows a result was calculated without, as stored: a stored record is read back from local storage,
 * so only a whole positive count and well-formed lines are taken; null when there are none.
 */
function keptRows(stored: unknown): LeftOutRows | null {
  const kept = stored as Partial<LeftOutRows> | null | undefined
  if (!kept || typeof kept.count !== 'number' || !Number.isInteger(kept.count) || kept.count <= 0) return null
  const lines = Array.isArray(kept.lines) ? kept.lines.filter((l): l is string => typeof l === 'string').slice(0, ROW_ERRORS_SHOWN) : []
  return { count: kept.count, lines }
}

/** A result's left-out rows as stored, well-formed; null when it has none. */
export const keptLeftOutRows = (item: { leftOutRows?: unknown }): LeftOutRows | null => keptRows(item.leftOutRows)

/** The notice of a result's left-out rows; null for a result without them (or stored before they
 *  were kept). */
export function leftOutSummary(item: { leftOutRows?: unknown }): RowErrorSummary | null {
  const kept = keptLeftOutRows(item)
  if (!kept) return null
  const { lines } = kept
  const first = kept.count > lines.length && lines.length > 0 ? `，以下是前 ${lines.length} 行` : ''
  return {
    heading: `本结果的计算未使用文件中的 ${kept.count} 行数据${first}${lines.length > 0 ? ':' : '。'}`,
    lines,
    advice: '如需计入这些行，请在文件中改正这些值后重新导入并计算。',
  }
}

// ------------------------------------------------------------------ sheets a result did not read

/**
 * The rows of the later sheets that were not read (their header row lacks some of the first
 * sheet's header texts): how many rows, in how many sheets, and a line for each of the first
 * ROW_ERRORS_SHOWN sheets. Kept with the result item, so history keeps it too.
 */
export interface UnreadRows {
  count: number
  sheets: number
  lines: string[]
}

/** The file's sheets that were not read and hold rows; null when there are none. */
export function unreadRowsOf(file: Pick<PbeImportedFile, 'unreadSheets'>): UnreadRows | null {
  const sheets = (file.unreadSheets ?? []).filter((s) => s.rows > 0)
  if (sheets.length === 0) return null
  return {
    count: sheets.reduce((n, s) => n + s.rows, 0),
    sheets: sheets.length,
    lines: sheets.slice(0, ROW_ERRORS_SHOWN).map((s) => `工作表 "${s.name}" 的 ${s.rows} 行：表头行缺少 ${quotedHeaders(s.missing)}`),
  }
}

/** A result's unread rows as stored, well-formed (a stored record is read back from local
 *  storage); null when it has none. */
export function keptUnreadRows(item: { unreadRows?: unknown }): UnreadRows | null {
  const rows = keptRows(item.unreadRows)
  if (!rows) return null
  const { sheets } = item.unreadRows as Partial<UnreadRows>
  return { ...rows, sheets: typeof sheets === 'number' && Number.isInteger(sheets) && sheets > 0 ? sheets : 1 }
}

/** The notice of a result's unread sheets; null for a result without them (or stored before they
 *  were kept). */
export function unreadSummary(item: { unreadRows?: unknown }): RowErrorSummary | null {
  const kept = keptUnreadRows(item)
  if (!kept) return null
  const { sheets, lines } = kept
  const first = sheets > lines.length && lines.length > 0 ? `，以下是前 ${lines.length} 个工作表` : ''
  return {
    heading: `本结果的计算未读取 ${sheets} 个工作表中的 ${kept.count} 行数据${first}${lines.length > 0 ? ':' : '。'}`,
    lines,
    advice: '这些工作表的表头行与第一个数据工作表不同。如需计入这些行，请给它们与第一个数据工作表相同的表头行后重新导入并计算。',
  }
}

/** The notices of a result, in the order the detail shows them: rows left out, sheets not read. */
export function resultNotices(item: { leftOutRows?: unknown; unreadRows?: unknown }): RowErrorSummary[] {
  return [leftOutSummary(item), unreadSummary(item)].filter((s): s is RowErrorSummary => s !== null)
}

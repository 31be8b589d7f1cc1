// The row checks of a PBE file as the user reads them: where (the row in the file, or on its
// sheet when sheets were merged), which column, which value and what is wrong with it. The
// preview and a failed run list the same lines; a result lists them for the rows it was
// calculated without.
import { quotedHeader } from '../../components/analysis/importNotes'
import type { PbeImportedFile, PbeRowError } from './workbook'

/** Row errors listed by name; the rest are counted. */
export const ROW_ERRORS_SHOWN = 5

// "3,05" or "1,5": a number written with a decimal comma (or a thousands separator).
const COMMA_NUMBER = /^\s*[+-]?\d+(,\d+)+\s*$/

/** What is wrong, without the sheet tag the row check puts in front. */
function reason(e: PbeRowError): string {
  const tag = e.sheet !== undefined ? `[${e.sheet}] ` : ''
  const bare = tag && e.message.startsWith(tag) ? e.message.slice(tag.length) : e.message
  return COMMA_NUMBER.test(e.value) ? `${bare}（数值中有逗号：请用 "." 作小数点，不要用千位分隔符）` : bare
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

/** The notice of a result's left-out rows; null for a result without them (or stored before they
 *  were kept). A stored record is read back from local storage: only well-formed lines are shown. */
export function leftOutSummary(item: { leftOutRows?: unknown }): RowErrorSummary | null {
  const kept = item.leftOutRows as Partial<LeftOutRows> | null | undefined
  if (!kept || typeof kept.count !== 'number' || !Number.isInteger(kept.count) || kept.count <= 0) return null
  const lines = Array.isArray(kept.lines) ? kept.lines.filter((l): l is string => typeof l === 'string').slice(0, ROW_ERRORS_SHOWN) : []
  const first = kept.count > lines.length && lines.length > 0 ? `，以下是前 ${lines.length} 行` : ''
  return {
    heading: `本结果的计算未使用文件中的 ${kept.count} 行数据${first}${lines.length > 0 ? ':' : '。'}`,
    lines,
    advice: '如需计入这些行，请在文件中改正这些值后重新导入并计算。',
  }
}

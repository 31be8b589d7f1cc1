// The import's messages about a file that matter on every page, such as the hint naming the sheet
// that was read when a workbook has several. The import also checks every file against the IVPT
// columns (donor, replicate, treat, AMT, Jmax); those header messages concern only the IVPT page
// and would be wrong on the others, so they are left out here.
//
// The import's notes on repeated and empty headers say which column the rows keyed by header text
// hold. A page that shows every column by position (fileColumns) reads them all, so it shows its
// own notes instead: which columns share a header and the names it tells them apart by.
import type { ValidationSummary } from '../../api/importTypes'
import { isBlankText } from './columnNames'
import { columnPlace, type FileColumn } from './fileColumns'

const IVPT_HEADER_CHECK = [/^表头数量不足: /, /^提示: 检测到 \d+ 个额外列将被忽略: /, /^第 \d+ 列表头错误: /, /^缺少第 \d+ 列: /]

type Notes = Partial<Pick<ValidationSummary, 'header_errors'>> | null | undefined

/** The file's import messages without the IVPT column check, in their order. */
export function importNotes(validation: Notes): string[] {
  const messages = validation?.header_errors
  if (!Array.isArray(messages)) return []
  return messages.filter((m) => !IVPT_HEADER_CHECK.some((check) => check.test(m)))
}

/** Whether a message is the import's note on a repeated header or on fields under an empty header. */
export const isImportColumnNote = (m: string) =>
  m.startsWith('提示: ') && (m.includes('（表头重复）') || m.includes('的表头为空') || /^提示: 另有 \d+ 组表头重复/.test(m))

// ------------------------------------------------------------------ quoting a header

/** Characters (as the user sees them) of a header that a note quotes before cutting it. */
export const QUOTED_HEADER_CHARS = 60
/** Columns a note lists before "等 N 列". */
export const NOTED_COLUMNS = 5
/** Repeated header texts noted one by one; past them one note says how many more. */
export const REPEAT_NOTES = 20

const LINE_BREAK = /\r\n|[\n\r\v\f\u0085\u2028\u2029]/g

let segmenter: Intl.Segmenter | null | undefined
function graphemes(text: string): string[] {
  if (segmenter === undefined) segmenter = typeof Intl !== 'undefined' && 'Segmenter' in Intl ? new Intl.Segmenter(undefined, { granularity: 'grapheme' }) : null
  if (!segmenter) return Array.from(text)
  return Array.from(segmenter.segment(text), (s) => s.segment)
}

/**
 * A header text as a note quotes it, between straight double quotes: line breaks shown as "↵" so
 * that the note stays one line, quote marks as the file writes them, and cut after
 * QUOTED_HEADER_CHARS characters with "…" (never inside a character made of several code points,
 * such as an emoji with joiners).
 */
export function quotedHeader(header: string): string {
  // Only the start is looked at: a header of millions of characters costs what its cut costs.
  const head = header.length > QUOTED_HEADER_CHARS * 16 ? header.slice(0, QUOTED_HEADER_CHARS * 16) : header
  const chars = graphemes(head)
  const cut = chars.length > QUOTED_HEADER_CHARS || head.length < header.length
  const shown = chars.slice(0, QUOTED_HEADER_CHARS).join('').replace(LINE_BREAK, '↵')
  return `"${shown}${cut ? '…' : ''}"`
}

/** "第 3 列", "第 3 列和第 6 列", "第 2 列、第 4 列和第 5 列", "第 1 列、…、第 5 列等 40 列". */
export function columnList(columns: readonly number[]): string {
  const first = columns.slice(0, NOTED_COLUMNS)
  const all = first.length === columns.length
  let out = ''
  first.forEach((c, i) => {
    if (i > 0) out += i + 1 === first.length && all ? '和' : '、'
    out += columnPlace(c)
  })
  return all ? out : `${out}等 ${columns.length} 列`
}

// ------------------------------------------------------------------ notes of a positional page

/**
 * The notes of a page that shows every column: for each header text over several columns, which
 * columns and the name of the first later one; for columns without a header, the names they are
 * shown by. Bounded as the import's notes are.
 */
export function columnNameNotes(columns: ReadonlyArray<Pick<FileColumn, 'column' | 'header' | 'name'>>): string[] {
  type Named = (typeof columns)[number]
  const byHeader = new Map<string, Named[]>()
  const unnamed: Named[] = []
  for (const c of columns) {
    if (c.header === null || isBlankText(c.header)) {
      unnamed.push(c)
      continue
    }
    const group = byHeader.get(c.header)
    if (group) group.push(c)
    else byHeader.set(c.header, [c])
  }
  const notes: string[] = []
  let more = 0
  for (const [header, group] of byHeader) {
    if (group.length < 2) continue
    if (notes.length >= REPEAT_NOTES) {
      more++
      continue
    }
    notes.push(
      `提示: ${columnList(group.map((c) => c.column))}的表头都是 ${quotedHeader(header)}（表头重复），各列都已读取，` +
        `后面的列按列号区分显示，如 ${quotedHeader(group[1].name)}；如需其他名称，请改成不同的表头后重新导入`,
    )
  }
  if (more > 0) notes.push(`提示: 另有 ${more} 组表头重复，各列都已读取，后面的列按列号区分显示；如需其他名称，请改成不同的表头后重新导入`)
  if (unnamed.length > 0) {
    const shownAs = unnamed.length === 1 ? `该列显示为 ${quotedHeader(unnamed[0].name)}` : `这些列按列号显示，如 ${quotedHeader(unnamed[0].name)}`
    notes.push(`提示: ${columnList(unnamed.map((c) => c.column))}的表头为空，${shownAs}；如需其他名称，请填写表头后重新导入`)
  }
  return notes
}

/**
 * The notes a page that shows every column by position gives for a file: the import's notes
 * without the IVPT column check and without its notes on repeated and empty headers, then the
 * page's own notes on the columns it shows (none when the file's first row is read as data).
 */
export function positionalNotes(validation: Notes, columns: readonly FileColumn[] | null): string[] {
  const kept = importNotes(validation).filter((m) => !isImportColumnNote(m))
  return columns ? [...kept, ...columnNameNotes(columns)] : kept
}

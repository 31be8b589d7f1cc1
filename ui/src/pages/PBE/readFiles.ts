// Reading PBE files: every sheet of each file through read_workbook_sheets, merged by
// parsePbeWorkbook; a file that cannot be read or merged that way is read again through
// read_excel_files (first sheet only, with a note saying so). A file that neither road can read is
// reported with the reason, never dropped in silence.
import { readExcelFilesNative, readWorkbookSheetsNative, type FileImportResult, type WorkbookSheet } from '../../api/command-bridge'
import { lastPathComponent } from '../../composables/fileIntake'
import { failureText } from '../../reports/exportRoad'
import { fileColumns, positionalRow } from '../../components/analysis/fileColumns'
import { columnNameNotes, positionalNotes } from '../../components/analysis/importNotes'
import { importedColumns } from './columns'
import { runInSlices, runToEnd, type Steps } from './slices'
import { FALLBACK_NOTE, fileSteps, parsePbeWorkbookInSlices, type PbeImportedFile, type PbeTablePart } from './workbook'

/** The two native reads, passed in so that the reading runs without a window. */
export interface PbeReaders {
  readSheets(path: string): Promise<WorkbookSheet[]>
  readFirstSheet(paths: string[]): Promise<FileImportResult[]>
}

export interface PbeReadFailure {
  name: string
  path: string
  /** Why the full read failed, and why the first-sheet read failed when its reason differs. */
  reason: string
}

export interface PbeReadOutcome {
  files: PbeImportedFile[]
  failures: PbeReadFailure[]
}

/** The bridge's readers. */
export const bridgeReaders: PbeReaders = {
  readSheets: (path) => readWorkbookSheetsNative(path),
  readFirstSheet: (paths) => readExcelFilesNative(paths),
}

/** The file row of each data row, from the import's row checks (the header is row 1). */
function importRowNumbers(result: FileImportResult): number[] {
  const kept = (result.validation.row_validations ?? []).filter((v) => v.status === 'valid' || v.status === 'invalid')
  return result.data.map((_, k) => kept[k]?.row_index ?? k + 2)
}

/**
 * The record of a file read through read_excel_files: its first sheet, marked as such, with the
 * reason why all its sheets could not be read. Every column is read by position with its own
 * values (the import's rows keyed by header text hold one column of a repeated header), and the
 * rows are checked as on a sheet read.
 */
export function fallbackRecord(result: FileImportResult, reason?: string): PbeImportedFile {
  return runToEnd(fallbackSteps(result, reason))
}

function* fallbackSteps(result: FileImportResult, reason?: string): Steps<PbeImportedFile> {
  const read = fileColumns(result)
  const columns = importedColumns(read)
  const numbers = importRowNumbers(result)
  const total = result.validation.total_rows
  const part: PbeTablePart = {
    rows: { count: result.data.length, cells: (k) => positionalRow(read, k), number: (k) => numbers[k] },
    notes: columnNameNotes(columns),
    totalRows: typeof total === 'number' ? total : result.data.length + 1,
  }
  // The import's own messages, without its IVPT column check and its notes on repeated and empty
  // headers (which describe its keyed rows); the page's own notes on the columns come with the part.
  const lead = [FALLBACK_NOTE, ...(reason ? [`未能读取全部工作表的原因: ${reason}`] : []), ...positionalNotes(result.validation, null)]
  return yield* fileSteps(result.name, columns, [part], lead)
}

/**
 * Reads the files one after the other, in path order. Never rejects: a file that neither road can
 * read is listed in `failures` with the reason.
 */
export async function readPbeFiles(paths: readonly string[], readers: PbeReaders = bridgeReaders): Promise<PbeReadOutcome> {
  const outcome: PbeReadOutcome = { files: [], failures: [] }
  for (const path of paths) {
    const name = lastPathComponent(path)
    let firstReason: string
    try {
      const sheets = await readers.readSheets(path)
      const file = await parsePbeWorkbookInSlices(sheets, name)
      file.path = path
      outcome.files.push(file)
      continue
    } catch (e) {
      firstReason = failureText(e)
      console.warn('[PBE] 读取全部工作表失败，改为读取第一个工作表:', path, e)
    }
    try {
      const results = await readers.readFirstSheet([path])
      if (results.length === 0) throw new Error('文件中没有可读取的数据')
      for (const result of results) outcome.files.push(await runInSlices(fallbackSteps(result, firstReason)))
    } catch (e) {
      console.error('[PBE] 读取文件失败:', path, e)
      outcome.failures.push({ name, path, reason: failureReason(name, firstReason, failureText(e)) })
    }
  }
  return outcome
}

/**
 * What a reader's failure text says beyond the file's name and the step that failed: the sheets
 * reader writes "文件 {name} 无法读取: …", the first-sheet reader "Excel解析失败: 无法打开文件: …".
 */
function failureDetail(name: string, text: string): string {
  const own = `文件 ${name} 无法读取: `
  if (text.startsWith(own)) return text.slice(own.length)
  const stage = /^Excel解析失败: (?:无法打开文件|读取工作表失败|读取CSV表头失败|读取CSV数据行失败): /.exec(text)
  return stage ? text.slice(stage[0].length) : text
}

/**
 * Why a file could not be read, for the line that already names it: the first road's reason, and
 * the first-sheet road's when it says something else.
 */
export function failureReason(name: string, first: string, second?: string): string {
  const a = failureDetail(name, first)
  const b = second ? failureDetail(name, second) : ''
  return b && b !== a ? `${a}（读取第一个工作表也失败: ${b}）` : a
}

export const READ_FAILURE_TITLE = '部分文件读取失败'

/** The one message after a read that names every file that could not be read, and why. */
export function readFailureNotice(failures: readonly PbeReadFailure[]): string {
  const lines = failures.map((f) => `${f.name}: ${f.reason}`)
  return `以下 ${failures.length} 个文件无法读取，未加入列表:\n${lines.join('\n')}\n\n请确认文件是有效的 Excel 或 CSV 文件、未被其他程序占用，改正后重新添加。`
}

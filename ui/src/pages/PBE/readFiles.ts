// Reading PBE files: every sheet of each file through read_workbook_sheets, merged by
// parsePbeWorkbook; a file that cannot be read or merged that way is read again through
// read_excel_files (first sheet only, with a note saying so). A file that neither road can read is
// reported with the reason, never dropped in silence.
import { readExcelFilesNative, readWorkbookSheetsNative, type FileImportResult, type WorkbookSheet } from '../../api/command-bridge'
import { lastPathComponent } from '../../composables/fileIntake'
import { failureText } from '../../reports/exportRoad'
import { putRowCell } from './codes'
import { EXPECTED_HEADERS, FALLBACK_NOTE, parsePbeWorkbookInSlices, type PbeImportedFile, type PbeRow } from './workbook'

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

/** A row of read_excel_files as a PBE row: empty cells left out. */
function withoutEmptyCells(row: Record<string, unknown>): PbeRow {
  const out: PbeRow = {}
  for (const key in row) {
    const v = row[key]
    if (typeof v === 'string' ? v !== '' : typeof v === 'number' || typeof v === 'boolean') putRowCell(out, key, v as string | number | boolean)
  }
  return out
}

/** The import's notes on repeated headers and on columns left out under an empty header. */
const isColumnNote = (m: string) => m.startsWith('提示: ') && (m.includes('（表头重复）') || m.includes('的表头为空'))

/** The file row of each data row, from the import's row checks (the header is row 1). */
function importRowNumbers(result: FileImportResult): number[] {
  const kept = (result.validation.row_validations ?? []).filter((v) => v.status === 'valid' || v.status === 'invalid')
  return result.data.map((_, k) => kept[k]?.row_index ?? k + 2)
}

/** The record of a file read through read_excel_files: its first sheet, marked as such, with the
 *  reason why all its sheets could not be read and the import's notes on its columns. */
export function fallbackRecord(result: FileImportResult, reason?: string): PbeImportedFile {
  const data = result.data.map(withoutEmptyCells)
  const notes = result.validation.header_errors.filter(isColumnNote)
  // The import keeps a repeated header's last column: only that column shows its values.
  const last = new Map<string, number>()
  result.headers.forEach((h, i) => last.set(h, i))
  return {
    name: result.name,
    data,
    headers: [...result.headers],
    validation: {
      headerValid: true,
      headerErrors: [FALLBACK_NOTE, ...(reason ? [`未能读取全部工作表的原因: ${reason}`] : []), ...notes],
      expectedHeaders: [...EXPECTED_HEADERS],
      actualHeaders: [...result.headers],
      rowErrors: [],
      totalRows: data.length + 1,
      validRows: data.length,
      invalidRows: 0,
    },
    rowNumbers: importRowNumbers(result),
    headerKeys: result.headers.map((h, i) => (last.get(h) === i ? h : null)),
  }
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
      for (const result of results) outcome.files.push(fallbackRecord(result, firstReason))
    } catch (e) {
      console.error('[PBE] 读取文件失败:', path, e)
      const second = failureText(e)
      const reason = second && second !== firstReason ? `${firstReason}（读取第一个工作表也失败: ${second}）` : firstReason
      outcome.failures.push({ name, path, reason })
    }
  }
  return outcome
}

export const READ_FAILURE_TITLE = '部分文件读取失败'

/** The one message after a read that names every file that could not be read, and why. */
export function readFailureNotice(failures: readonly PbeReadFailure[]): string {
  const lines = failures.map((f) => `${f.name}: ${f.reason}`)
  return `以下 ${failures.length} 个文件无法读取，未加入列表:\n${lines.join('\n')}\n\n请确认文件是有效的 Excel 或 CSV 文件、未被其他程序占用，改正后重新添加。`
}

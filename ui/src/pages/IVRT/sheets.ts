// Which sheets of a workbook hold IVRT data. The import reads the first sheet only; a workbook in
// which another sheet also holds cells in the wide or long layout (the downloaded template with its
// two example sheets, one of them filled in) would be calculated from a sheet the user may not
// have meant. Such a file is read, checked here and refused at the run until one data sheet is
// left.
import { readWorkbookSheetsNative, type WorkbookSheet } from '../../api/command-bridge'
import type { ImportedFile } from '../../api/importTypes'
import { readImportedFiles } from '../../composables/fileIntake'
import { failureMessage } from '../../components/analysis/analysisRun'
import { columnNames } from '../../components/analysis/columnNames'
import { findIvrtColumns, readNumber, wideTimeColumns } from './mapRows'

/** What the check of a file's sheets found. */
export type IvrtSheetCheck =
  /** a CSV file, or a workbook with at most one sheet of IVRT data */
  | { kind: 'one' }
  /** the names of the sheets with IVRT data, in workbook order (two or more) */
  | { kind: 'several'; sheets: string[] }
  /** the sheets could not be read: why */
  | { kind: 'unchecked'; reason: string }

/** An imported IVRT file with the check of its sheets. */
export type IvrtImportedFile = ImportedFile & { sheetCheck?: IvrtSheetCheck }

const hasContent = (cell: unknown) => (typeof cell === 'string' ? cell.trim() !== '' : cell !== null && cell !== undefined)

/** A header cell's own text: texts as written, numbers and logical values as text; null for any other cell. */
function ownHeader(cell: unknown): string | null {
  if (typeof cell === 'string') return cell
  if (typeof cell === 'number' || typeof cell === 'boolean') return String(cell)
  return null
}

/**
 * The header row of a sheet named as every page names columns (columnNames), so as the import
 * names them: firstColumn is the sheet column of the row's first cell (A = 1).
 */
export function sheetHeaders(row: readonly unknown[], firstColumn = 1): string[] {
  return columnNames(row.map((cell, i) => ({ column: firstColumn + i, header: ownHeader(cell) })))
}

/**
 * Whether a sheet holds IVRT data: its first row with content has a cell and a label column and
 * either a time and a release column (long) or two time columns (wide), and a row below it would
 * be read by the mapping (it has content and its cell number is not a text that is not a number,
 * as a note line's is). The columns are found as the mapping finds them, by their place in the row.
 */
export function sheetHoldsIvrtData(sheet: WorkbookSheet): boolean {
  const rows = sheet.rows
  const top = rows.findIndex((row) => row.some(hasContent))
  if (top < 0) return false
  const headers = sheetHeaders(rows[top], sheet.firstColumn ?? 1)
  const cols = findIvrtColumns(headers)
  if (cols.cell === undefined || cols.treat === undefined) return false
  const long = cols.time !== undefined && cols.release !== undefined
  if (!long && wideTimeColumns(headers, cols).length < 2) return false
  const cellColumn = cols.cell
  for (let r = top + 1; r < rows.length; r++) {
    const row = rows[r]
    if (!row.some(hasContent)) continue
    const cell = row[cellColumn]
    if (typeof cell === 'string' && readNumber(cell).kind === 'not-a-number') continue
    return true
  }
  return false
}

/** The names of the sheets that hold IVRT data, in workbook order. */
export function ivrtDataSheets(sheets: readonly WorkbookSheet[]): string[] {
  return sheets.filter(sheetHoldsIvrtData).map((s) => s.name)
}

const isCsv = (pathOrName: string) => pathOrName.toLowerCase().endsWith('.csv')

/** Checks the sheets of one imported file (a CSV file has one sheet and is not read again). */
export async function checkIvrtSheets(file: { name: string; path?: string }, readSheets: (path: string) => Promise<WorkbookSheet[]>): Promise<IvrtSheetCheck> {
  if (isCsv(file.path ?? file.name)) return { kind: 'one' }
  if (!file.path) return { kind: 'unchecked', reason: '未能确定文件的路径' }
  try {
    const names = ivrtDataSheets(await readSheets(file.path))
    return names.length > 1 ? { kind: 'several', sheets: names } : { kind: 'one' }
  } catch (e) {
    console.warn('[IVRT] 读取全部工作表失败:', file.path, e)
    return { kind: 'unchecked', reason: failureMessage(e) || '未知错误' }
  }
}

export interface IvrtReaders {
  readTables(paths: string[]): Promise<ImportedFile[]>
  readSheets(path: string): Promise<WorkbookSheet[]>
}

const bridgeReaders: IvrtReaders = {
  readTables: readImportedFiles,
  readSheets: (path) => readWorkbookSheetsNative(path),
}

/** The page's reader: the import of every file, each with the check of its sheets. */
export async function readIvrtFiles(paths: string[], readers: IvrtReaders = bridgeReaders): Promise<IvrtImportedFile[]> {
  const files: IvrtImportedFile[] = await readers.readTables(paths)
  for (const file of files) file.sheetCheck = await checkIvrtSheets(file, readers.readSheets)
  return files
}

const quoted = (names: readonly string[]) => names.map((n) => `“${n}”`).join('、')

/** Why a file is not calculated after the check of its sheets, with the title of that kind; null when it may be. */
export function sheetCheckRefusal(fileName: string, check: IvrtSheetCheck | undefined): { message: string; title: string } | null {
  if (!check || check.kind === 'one') return null
  if (check.kind === 'several') {
    return {
      message:
        `文件 ${fileName} 中有 ${check.sheets.length} 个工作表含有 IVRT 数据：${quoted(check.sheets)}。` +
        `程序只读取第一个工作表，无法确定应计算哪一个，因此未计算此文件。` +
        `请删除或清空不使用的工作表，只保留一个含数据的工作表并将它放在最前面，然后从文件列表中移除此文件并重新导入。`,
      title: '多个数据工作表',
    }
  }
  return {
    message:
      `文件 ${fileName} 的其他工作表无法检查（${check.reason}），无法确认只有一个工作表含有 IVRT 数据，因此未计算此文件。` +
      `请将数据另存为只有一个工作表的 Excel 文件或 CSV 文件，然后从文件列表中移除此文件并重新导入。`,
    title: '无法检查工作表',
  }
}

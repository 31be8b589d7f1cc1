// The road of a report to disk: a path from the save dialog (or a folder chosen once for a batch),
// the bytes through `write_file`, and the offer to reveal the file with `show_in_folder`. The
// native functions and the dialog service come in as parameters, so the road runs without a window.
//
// `write_file` takes the bytes as a JSON array of numbers: a report of a megabyte is a text of a
// few megabytes, too long to build in one task of the page. `writeFileArguments` builds it a
// slice of bytes at a time, and the page's bridge sends the finished text as it is.
import { BatchFileNames } from './fileName'
import { joinFolderPath, platformSeparator } from './paths'
import { nextTask } from '../utils/tasks'

export interface DialogFilter {
  name: string
  extensions: string[]
}

/** The framework functions the road needs: invoke, `write_file` and the dialog facility's save and open. */
export interface NativeAccess {
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>
  /** `write_file` with these bytes (see `writeFileArguments`). */
  writeFile(path: string, bytes: Uint8Array): Promise<unknown>
  save(options: { defaultPath?: string; filters?: DialogFilter[] }): Promise<string | null>
  open(options: { directory?: boolean; multiple?: boolean; title?: string }): Promise<string | string[] | null>
}

/** The page's dialog service (only the members the road calls). */
export interface DialogService {
  confirm(message: string, title?: string, type?: string, confirmText?: string, cancelText?: string): Promise<boolean>
  error(message: string, title?: string): Promise<boolean>
}

export interface BuiltReport {
  fileName: string
  bytes: Uint8Array
}

/** The text of a failure: an error's message, or a native command's plain rejection text. */
export function failureText(failure: unknown): string {
  if (failure instanceof Error) return failure.message
  if (typeof failure === 'string') return failure
  return String(failure)
}

/** Bytes written in one task of the page. */
export const BYTES_PER_SLICE = 1 << 16

const BYTE_TEXTS = Array.from({ length: 256 }, (_, i) => String(i))

/**
 * The arguments of `write_file` as JSON text, `{"path":…,"contents":[n,…]}`, the text
 * `JSON.stringify` gives for the bytes as a plain array, built a slice of bytes per task.
 */
export async function writeFileArguments(path: string, bytes: Uint8Array, pause: () => Promise<void> = nextTask): Promise<string> {
  const parts = [`{"path":${JSON.stringify(path)},"contents":[`]
  for (let start = 0; start < bytes.length; start += BYTES_PER_SLICE) {
    if (start > 0) await pause()
    const end = Math.min(start + BYTES_PER_SLICE, bytes.length)
    const texts = new Array<string>(end - start)
    for (let i = start; i < end; i++) texts[i - start] = BYTE_TEXTS[bytes[i]]
    parts.push(start > 0 ? `,${texts.join(',')}` : texts.join(','))
  }
  parts.push(']}')
  return parts.join('')
}

export function writeReportFile(native: NativeAccess, path: string, bytes: Uint8Array): Promise<unknown> {
  return native.writeFile(path, bytes)
}

export function showInFolder(native: NativeAccess, path: string): Promise<unknown> {
  return native.invoke('show_in_folder', { path })
}

export interface SingleExportTexts {
  /** The success question; gets the written path. */
  savedMessage(path: string): string
  savedTitle: string
  /** Prefix of a failure message ("导出失败: "). */
  failurePrefix: string
  failureTitle: string
  /** Whether a failure to reveal the file is shown to the user (else it is only logged). */
  reportRevealFailure: boolean
  /**
   * The message of a failure to reveal the written file, when it is not to read like a failed
   * export (the file is on disk); gets the failure's text. Without it the failure prefix is used.
   */
  revealFailure?: { message(reason: string): string; title: string }
}

/**
 * One report through the save dialog: cancelling ends quietly with null; a failure while building,
 * writing or revealing shows one error and gives null (the file stays written if it was).
 */
export async function exportSingleReport(
  native: NativeAccess,
  dialog: DialogService,
  build: () => Promise<BuiltReport> | BuiltReport,
  filter: DialogFilter,
  texts: SingleExportTexts,
): Promise<string | null> {
  let path: string | null = null
  try {
    const report = await build()
    path = await native.save({ defaultPath: report.fileName, filters: [filter] })
    if (!path) return null
    await writeReportFile(native, path, report.bytes)
  } catch (failure) {
    console.error('report export failed', failure)
    void dialog.error(texts.failurePrefix + failureText(failure), texts.failureTitle)
    return null
  }
  const written = path
  const reveal = await dialog.confirm(texts.savedMessage(written), texts.savedTitle, 'success', '查看', '关闭')
  if (reveal) {
    try {
      await showInFolder(native, written)
    } catch (failure) {
      console.error('show_in_folder failed', failure)
      if (!texts.reportRevealFailure) return written
      if (texts.revealFailure) void dialog.error(texts.revealFailure.message(failureText(failure)), texts.revealFailure.title)
      else void dialog.error(texts.failurePrefix + failureText(failure), texts.failureTitle)
    }
  }
  return written
}

/** Writes one report into the batch folder and gives its path; throws on failure. */
export async function writeReportToFolder(
  native: NativeAccess,
  folder: string,
  report: BuiltReport,
  names: BatchFileNames,
  separator: string = platformSeparator(),
): Promise<string> {
  const path = joinFolderPath(folder, names.claim(report.fileName), separator)
  await writeReportFile(native, path, report.bytes)
  return path
}

export interface BatchFailure {
  label: string
  reason: string
}

export interface BatchOutcome {
  total: number
  written: string[]
  failures: BatchFailure[]
}

/** The punctuation of a batch's closing message, which differs between the report families. */
export interface BatchMarks {
  exclamation: string
  question: string
}

export const ASCII_MARKS: BatchMarks = { exclamation: '!', question: '?' }
export const FULL_WIDTH_MARKS: BatchMarks = { exclamation: '！', question: '？' }

export interface BatchExportOptions<T> {
  items: readonly T[]
  marks: BatchMarks
  /** A name for an item in the failure list (its report's base name). */
  label(item: T, index: number): string
  /** Builds and writes one item's report into the folder; resolves with the written path. */
  exportItem(item: T, folder: string, names: BatchFileNames): Promise<string>
}

export function batchSummaryText(outcome: BatchOutcome, marks: BatchMarks): string {
  const { total, written, failures } = outcome
  const question = `是否打开导出文件夹${marks.question}`
  if (failures.length === 0) return `成功导出 ${written.length} 个文件${marks.exclamation}\n\n${question}`
  const lines = failures.map((f) => `${f.label}: ${f.reason}`).join('\n')
  const head = `已导出 ${written.length} / ${total} 个文件，以下 ${failures.length} 个导出失败：\n${lines}`
  return written.length > 0 ? `${head}\n\n${question}` : head
}

/**
 * Every item into one folder chosen in the folder dialog (none chosen: nothing happens, null).
 * A failing item does not stop the batch; the closing message counts the written files against
 * all files and names every failure, and offers to reveal the first written file.
 */
export async function exportReportBatch<T>(
  native: NativeAccess,
  dialog: DialogService,
  options: BatchExportOptions<T>,
): Promise<BatchOutcome | null> {
  try {
    const chosen = await native.open({ directory: true, multiple: false, title: '选择导出文件夹' })
    const folder = Array.isArray(chosen) ? chosen[0] : chosen
    if (!folder) return null
    const names = new BatchFileNames()
    const outcome: BatchOutcome = { total: options.items.length, written: [], failures: [] }
    for (const [index, item] of options.items.entries()) {
      try {
        outcome.written.push(await options.exportItem(item, folder, names))
      } catch (failure) {
        console.error('batch report failed', failure)
        outcome.failures.push({ label: options.label(item, index), reason: failureText(failure) })
      }
    }
    const text = batchSummaryText(outcome, options.marks)
    if (outcome.failures.length > 0 && outcome.written.length === 0) {
      void dialog.error(text, '批量导出失败')
      return outcome
    }
    const title = outcome.failures.length === 0 ? '批量导出成功' : '批量导出部分失败'
    const type = outcome.failures.length === 0 ? 'success' : 'warning'
    if ((await dialog.confirm(text, title, type, '查看', '关闭')) && outcome.written.length > 0) {
      await showInFolder(native, outcome.written[0])
    }
    return outcome
  } catch (failure) {
    console.error('batch export failed', failure)
    void dialog.error(`批量导出失败: ${failureText(failure)}`, '导出失败')
    return null
  }
}

// One run of an analysis page over its files: the files with validation errors are named in one
// question before anything runs, every other file is calculated one after the other, and the
// failures of single files are collected and shown together in one message after the run, so no
// failed file goes unseen. With at least one result the run becomes one history record.
//
// Usage (in a page's run function):
//
//   await runAnalysisFiles({
//     files: files.value,
//     type: 'IVRT',
//     skipReasons: (f) => [...],            // optional: a file with reasons is skipped (IVPT)
//     calculate: async (f) => result,       // throw an Error whose message names the file; null: no result
//     stored: (results) => [...],           // optional: what the history record keeps of them
//     show: (results) => { ... },           // the page shows the new results (result tab, selection)
//     setRunning: (on) => (running.value = on),
//     dialog: useDialog(),
//     addRecord: history.addRecord,
//   })
//
// `calculate` wraps its own errors into the page's per-file texts ("文件 {name} 计算失败: …");
// a thrown `FileRunError` may also carry the title of that kind of failure.
import { historyRecordName, type HistoryType, type NewHistoryRecord } from '../../stores/history'

/** The least a file of a run has: its name and, when known, the path it was read from. */
export interface RunFile {
  name: string
  path?: string
}

/** A per-file failure with the title of its kind ("数据映射失败", "计算错误"). */
export class FileRunError extends Error {
  constructor(
    message: string,
    readonly title: string,
  ) {
    super(message)
    this.name = 'FileRunError'
  }
}

export interface RunFailure {
  fileName: string
  message: string
  title: string
}

export interface RunDialog {
  confirm(message: string, title?: string, type?: string, confirmText?: string, cancelText?: string): Promise<boolean>
  warning(message: string, title?: string): Promise<boolean>
  error(message: string, title?: string): Promise<boolean>
}

export interface AnalysisRunOptions<F extends RunFile, R> {
  files: readonly F[]
  type: HistoryType
  /** Reasons why a file cannot take part (empty: it can); files with reasons are skipped after a question. */
  skipReasons?: (file: F) => string[]
  calculate: (file: F) => Promise<R | null>
  /** What the history record keeps of the results (default: the results themselves). */
  stored?: (results: R[]) => unknown[]
  /** Shows the new results (called once after the loop, also with an empty list). */
  show: (results: R[]) => void
  setRunning: (running: boolean) => void
  dialog: RunDialog
  addRecord: (record: NewHistoryRecord) => string
}

export interface RunOutcome<R> {
  results: R[]
  failures: RunFailure[]
  /** the files that took part (not skipped) */
  used: RunFile[]
  historyId: string | null
}

export const DEFAULT_FAILURE_TITLE = '计算错误'

/** The message of a failure: an error's message or a plain rejection text. */
export function failureMessage(failure: unknown): string {
  if (failure instanceof Error) return failure.message
  if (typeof failure === 'string') return failure
  return String(failure)
}

/** The question before a run that skips files; `skipped` pairs each file's name with its reasons. */
export function skipQuestion(skipped: ReadonlyArray<{ name: string; reasons: readonly string[] }>, usable: number): string {
  const lines = skipped.map((s) => `${s.name} (${s.reasons.join(', ')})`)
  return `以下 ${skipped.length} 个文件因数据验证错误将被跳过:\n\n${lines.join('\n')}\n\n是否继续计算其余 ${usable} 个文件?`
}

export const SKIP_TITLE = '跳过验证错误的文件'
export const NO_USABLE_FILE = '没有可以计算的有效文件,请修正数据验证错误后重试'
export const NO_USABLE_TITLE = '无有效文件'
export const RUN_FAILED = '计算过程中发生错误'
export const RUN_FAILED_TITLE = '计算失败'

/**
 * The one message after a run with failures: a single failure keeps its own text and title;
 * several are listed together with how many files did give a result.
 */
export function failureSummary(failures: readonly RunFailure[], resultCount: number): { message: string; title: string } | null {
  if (failures.length === 0) return null
  if (failures.length === 1) return { message: failures[0].message, title: failures[0].title }
  const head =
    resultCount > 0
      ? `${resultCount} 个文件已得到结果，以下 ${failures.length} 个文件计算失败:`
      : `全部 ${failures.length} 个文件计算失败:`
  const lines = failures.map((f) => `• ${f.message}`).join('\n')
  return { message: `${head}\n${lines}\n\n请按提示修正这些文件后重新运行计算。`, title: DEFAULT_FAILURE_TITLE }
}

/** The history record of a run: named after the files that took part. */
export function runHistoryRecord<R>(type: HistoryType, used: readonly RunFile[], results: R[], stored: unknown[] = results): NewHistoryRecord {
  const fileNames = used.map((f) => f.name)
  const filePaths = used.map((f) => f.path).filter((p): p is string => typeof p === 'string' && p !== '')
  const record: NewHistoryRecord = {
    type,
    name: historyRecordName(fileNames),
    status: '已完成',
    fileNames,
    resultData: stored,
    resultCount: results.length,
  }
  if (filePaths.length > 0) record.filePaths = filePaths
  return record
}

/**
 * Runs the files and settles the page. Resolves with the outcome, or null when nothing ran (no
 * files, the skip question answered no, or no usable file).
 */
export async function runAnalysisFiles<F extends RunFile, R>(o: AnalysisRunOptions<F, R>): Promise<RunOutcome<R> | null> {
  if (o.files.length === 0) return null
  let used: F[] = [...o.files]
  if (o.skipReasons) {
    const skipped: Array<{ name: string; reasons: string[] }> = []
    used = []
    for (const file of o.files) {
      const reasons = o.skipReasons(file)
      if (reasons.length > 0) skipped.push({ name: file.name, reasons })
      else used.push(file)
    }
    if (skipped.length > 0 && !(await o.dialog.confirm(skipQuestion(skipped, used.length), SKIP_TITLE, 'warning'))) return null
    if (used.length === 0) {
      void o.dialog.warning(NO_USABLE_FILE, NO_USABLE_TITLE)
      return null
    }
  }

  o.setRunning(true)
  try {
    const results: R[] = []
    const failures: RunFailure[] = []
    for (const file of used) {
      try {
        const result = await o.calculate(file)
        if (result !== null && result !== undefined) results.push(result)
      } catch (failure) {
        console.error(`[运行] 文件 ${file.name} 未得到结果:`, failure)
        const title = failure instanceof FileRunError ? failure.title : DEFAULT_FAILURE_TITLE
        failures.push({ fileName: file.name, message: failureMessage(failure), title })
      }
    }
    o.show(results)
    const summary = failureSummary(failures, results.length)
    if (summary) void o.dialog.error(summary.message, summary.title)
    const historyId = results.length > 0 ? o.addRecord(runHistoryRecord(o.type, used, results, o.stored ? o.stored(results) : results)) : null
    return { results, failures, used, historyId }
  } catch (failure) {
    console.error('计算过程中发生错误:', failure)
    void o.dialog.error(RUN_FAILED, RUN_FAILED_TITLE)
    return null
  } finally {
    o.setRunning(false)
  }
}

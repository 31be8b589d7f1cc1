// The PBE run: each file's command input, the calculate_pbe call and its result item, one file
// after the other; and the form in which a run's items are kept in the history.
import type { PbeInput, PbeResult } from '../../api/command-bridge'
import { runAnalysisFiles, type RunDialog, type RunOutcome } from '../../components/analysis/analysisRun'
import { failureText } from '../../reports/exportRoad'
import { formatFixed } from './format'
import { pbeDesignWarnings, preparePbeInputInSlices, type PbePreparedInput } from './input'
import { rowErrorSummary, rowErrorText, unreadRowsOf, type LeftOutRows } from './rowErrors'
import { decidingFigures, localTimestamp, type PbeResultItem } from './resultItem'
import type { NewHistoryRecord } from '../../stores/history'
import { HEADER_ROW_ADVICE, fieldKeys, validatePbeHeaders } from './columns'
import { columnsOf, type PbeImportedFile } from './workbook'

export type PbeCalculate = (input: PbeInput) => Promise<PbeResult>

/** A value the list item needs that the command could not compute. */
function requireFinite(v: number | null | undefined, label: string): number {
  if (typeof v !== 'number' || !Number.isFinite(v)) {
    throw new Error(`${label} 无法计算 (结果不是有限数值)，请检查批次、容器和阶段的数据是否完整`)
  }
  return v
}

/** The item of one calculated file, with the rows of the file it was calculated without (rows
 *  left out, sheets not read). Throws when σR, σT or the deciding bound is not a number. */
export function buildResultItem(
  file: PbeImportedFile,
  details: PbeResult,
  at: Date = new Date(),
  leftOut: LeftOutRows | null = null,
): PbeResultItem {
  const sigmaR = requireFinite(details.sigmaR, 'σR')
  const sigmaT = requireFinite(details.sigmaT, 'σT')
  const heta = requireFinite(decidingFigures(details).heta, 'Hη')
  const unread = unreadRowsOf(file)
  return {
    fileName: file.name,
    sigmaR: formatFixed(sigmaR),
    sigmaT: formatFixed(sigmaT),
    scaleType: details.scaleType,
    heta: formatFixed(heta),
    pass: details.isEquivalent,
    timestamp: localTimestamp(at),
    details,
    rawData: file.data,
    rawHeaders: file.headers,
    rawFields: fieldKeys(columnsOf(file)),
    ...(leftOut ? { leftOutRows: leftOut } : {}),
    ...(unread ? { unreadRows: unread } : {}),
  }
}

/**
 * The command's text with its stage codes named as the file writes them. The command knows only
 * the codes the page sent ("E"); the user knows the stage as "末期".
 */
function withStageNames(text: string, stageName: (code: string) => string): string {
  return text.replace(/在阶段 (.+?) 有不止一个测量值/gu, (whole, code: string) => {
    const name = stageName(code)
    return name === code ? whole : `在阶段 ${name} 有不止一个测量值`
  })
}

/**
 * One file of a run: its input, the command, its item. A failure is thrown as the file's text
 * "文件 {name} 计算失败: {reason}": a header row too short to name the five columns is the reason by
 * itself; otherwise the file's bad values come first, then the reason, and when the command
 * refused a design with gaps, the gaps.
 */
export async function calculatePbeFile(file: PbeImportedFile, calculate: PbeCalculate, at?: () => Date): Promise<PbeResultItem> {
  const lead = `文件 ${file.name} 计算失败:`
  if (!file.validation.headerValid) {
    const check = validatePbeHeaders(columnsOf(file))
    const message = check.valid ? file.validation.headerErrors.join('；') : check.messages.join('；')
    throw new Error(`${lead} ${message}。${HEADER_ROW_ADVICE}`)
  }
  const rowErrors = rowErrorSummary(file)
  const fail = (reason: string, extra: string[] = []): never => {
    const more = extra.length > 0 ? `\n${extra.map((l) => `  - ${l}`).join('\n')}` : ''
    const before = rowErrors ? `\n${rowErrorText(rowErrors)}\n其他问题: ` : ' '
    throw new Error(`${lead}${before}${reason}${more}`)
  }
  let prepared: PbePreparedInput
  try {
    prepared = await preparePbeInputInSlices(file)
  } catch (e) {
    return fail(failureText(e))
  }
  const { input, stageName, leftOut } = prepared
  let details: PbeResult
  try {
    details = await calculate(input)
  } catch (e) {
    return fail(withStageNames(failureText(e), stageName), pbeDesignWarnings(input, stageName))
  }
  try {
    return buildResultItem(file, details, at?.(), leftOut)
  } catch (e) {
    return fail(failureText(e))
  }
}

/** Raw rows kept with a history record: characters of their stored text over all items (256 KiB as UTF-16). */
export const HISTORY_RAW_BUDGET = 128 * 1024

/** The stored text size of rows and headers; stops counting once past `limit`. */
function storedSize(rows: readonly object[], headers: readonly string[], limit: number): number {
  let size = JSON.stringify(headers).length + 2
  for (const row of rows) {
    size += JSON.stringify(row).length + 1
    if (size > limit) break
  }
  return size
}

/**
 * The items as a history record keeps them: each with its raw rows while they fit in the budget
 * (in item order), the others without; their reports then say that the rows were not kept.
 */
export function historyItems(items: readonly PbeResultItem[], budget = HISTORY_RAW_BUDGET): PbeResultItem[] {
  let left = budget
  return items.map((item) => {
    const { rawData, rawHeaders, ...rest } = item
    if (!rawData) return { ...rest }
    const size = storedSize(rawData, rawHeaders ?? [], left)
    if (size > left) return { ...rest }
    left -= size
    return { ...rest, rawData, rawHeaders }
  })
}

export interface PbeRunDeps {
  calculate: PbeCalculate
  dialog: RunDialog
  addRecord: (record: NewHistoryRecord) => string
  show: (items: PbeResultItem[]) => void
  setRunning: (running: boolean) => void
}

/**
 * The run over the page's files: every file in list order, a failed file reported and passed
 * over, the items shown, one history record (its items with their raw rows while these stay
 * small). Resolves with the outcome, or null when there was nothing to run.
 */
export function runPbeCalculation(files: readonly PbeImportedFile[], deps: PbeRunDeps): Promise<RunOutcome<PbeResultItem> | null> {
  return runAnalysisFiles<PbeImportedFile, PbeResultItem>({
    files,
    type: 'PBE',
    calculate: (file) => calculatePbeFile(file, deps.calculate),
    stored: (items) => historyItems(items),
    show: deps.show,
    setRunning: deps.setRunning,
    dialog: deps.dialog,
    addRecord: deps.addRecord,
  })
}

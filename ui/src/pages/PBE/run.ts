// One PBE run: each file to its command input, one calculate_pbe call per file (one after the
// other), one result item per file that succeeds, the failures collected, and the history record.
import type { PbeInput, PbeResult } from '../../api/command-bridge'
import { failureText } from '../../reports/exportRoad'
import { historyRecordName, type NewHistoryRecord } from '../../stores/history'
import { formatFixed } from './format'
import { toPbeInput } from './input'
import { decidingFigures, localTimestamp, type PbeResultItem } from './resultItem'
import type { PbeImportedFile } from './workbook'

export type PbeCalculate = (input: PbeInput) => Promise<PbeResult>

export interface PbeRunFailure {
  name: string
  message: string
}

export interface PbeRunOutcome {
  items: PbeResultItem[]
  failures: PbeRunFailure[]
}

/** A value the list item needs that the command could not compute. */
function requireFinite(v: number | null | undefined, label: string): number {
  if (typeof v !== 'number' || !Number.isFinite(v)) {
    throw new Error(`${label} 无法计算 (结果不是有限数值)，请检查批次、容器和阶段的数据是否完整`)
  }
  return v
}

/** The item of one calculated file. Throws when σR, σT or the deciding bound is not a number. */
export function buildResultItem(file: PbeImportedFile, details: PbeResult, at: Date = new Date()): PbeResultItem {
  const sigmaR = requireFinite(details.sigmaR, 'σR')
  const sigmaT = requireFinite(details.sigmaT, 'σT')
  const heta = requireFinite(decidingFigures(details).heta, 'Hη')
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
  }
}

/** Every file in list order; a file that fails is recorded and the run goes on. */
export async function runPbeFiles(files: readonly PbeImportedFile[], calculate: PbeCalculate): Promise<PbeRunOutcome> {
  const outcome: PbeRunOutcome = { items: [], failures: [] }
  for (const file of files) {
    try {
      const details = await calculate(toPbeInput(file))
      outcome.items.push(buildResultItem(file, details))
    } catch (e) {
      console.error(`[PBE] 文件 ${file.name} 计算失败:`, e)
      outcome.failures.push({ name: file.name, message: failureText(e) })
    }
  }
  return outcome
}

export const RUN_FAILURE_TITLE = '计算错误'

/** The one message after a run that names every file that failed, and why. */
export function runFailureNotice(failures: readonly PbeRunFailure[], calculated: number): string {
  const lines = failures.map((f) => `文件 ${f.name} 计算失败: ${f.message}`).join('\n')
  const head = calculated > 0 ? `${calculated} 个文件计算完成，${failures.length} 个文件计算失败:` : `${failures.length} 个文件全部计算失败:`
  return `${head}\n${lines}\n\n请按提示改正这些文件后重新导入并运行计算。`
}

/** Raw rows kept with a history record, in bytes of their stored text over all items. */
export const HISTORY_RAW_BUDGET = 256 * 1024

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

/** The history record of a run with at least one item. */
export function pbeHistoryRecord(files: readonly PbeImportedFile[], items: readonly PbeResultItem[]): NewHistoryRecord {
  const fileNames = files.map((f) => f.name)
  const filePaths = files.map((f) => f.path).filter((p): p is string => typeof p === 'string')
  const record: NewHistoryRecord = {
    type: 'PBE',
    name: historyRecordName(fileNames),
    status: '已完成',
    fileNames,
    resultData: historyItems(items),
    resultCount: items.length,
  }
  if (filePaths.length > 0) record.filePaths = filePaths
  return record
}

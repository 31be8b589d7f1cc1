// One IVPT run: the usable files (no header or row errors) one after the other through
// calculate_ivpt, one IvptFileResult per file with both endpoints, one history record.
import { calculateIvptNative, type IvptDataRow, type IvptResult } from '../../api/command-bridge'
import type { ImportedFile } from '../../api/importTypes'
import { FileRunError, runAnalysisFiles, type RunDialog, type RunOutcome } from '../../components/analysis/analysisRun'
import type { NewHistoryRecord } from '../../stores/history'
import { estimateFormed } from './display'
import { storedIvptResults } from './historyRecord'
import { unassignedLabelsOf, type UnassignedLabels } from './labels'
import { mapImportToIvptData, validRowNumbers } from './mapping'
import { fixedText } from './settings'

/** One calculated file; stored unchanged as a history record's resultData entry. */
export interface IvptFileResult {
  fileName: string
  /** the Jmax point estimate with the decimals of the time ("N/A" without one) */
  jmax: string
  /** the AMT point estimate likewise (the key is "tlag" in stored records) */
  tlag: string
  pass: boolean
  timestamp: string
  details: { jmax: IvptResult; amt: IvptResult }
  /**
   * The rows calculated with a label that is neither T nor R (how many, the first few with their
   * row in the file); absent when there were none, and in records stored before it was kept.
   */
  unassignedLabels?: UnassignedLabels
}

const pad = (n: number) => String(n).padStart(2, '0')

/** Local time "YYYY-MM-DD HH:mm:ss". */
export function localTimestamp(at: Date = new Date()): string {
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())} ${pad(at.getHours())}:${pad(at.getMinutes())}:${pad(at.getSeconds())}`
}

/** Why a file is not calculated: "表头错误" and/or "{n}行数据有误"; empty when it can be. */
export function ivptSkipReasons(file: Pick<ImportedFile, 'validation'>): string[] {
  const v = file.validation as { header_valid?: boolean; invalid_rows?: number } | undefined | null
  if (!v) return []
  const reasons: string[] = []
  if (v.header_valid === false) reasons.push('表头错误')
  if (typeof v.invalid_rows === 'number' && v.invalid_rows > 0) reasons.push(`${v.invalid_rows}行数据有误`)
  return reasons
}

/** The point estimate as stored with a record: fixed-point text, or "N/A" where there is none. */
export function pointEstimateText(r: IvptResult, places: number): string {
  return estimateFormed(r) ? fixedText(r.pointEst, places) : 'N/A'
}

/** The result of one file from the reply, or null when the reply lacks an endpoint. */
export function buildIvptFileResult(
  fileName: string,
  reply: readonly IvptResult[],
  places: number,
  at = new Date(),
  unassignedLabels?: UnassignedLabels,
): IvptFileResult | null {
  const jmax = reply.find((r) => r.endpoint === 'Jmax')
  const amt = reply.find((r) => r.endpoint === 'AMT')
  if (!jmax || !amt) return null
  return {
    fileName,
    jmax: pointEstimateText(jmax, places),
    tlag: pointEstimateText(amt, places),
    pass: jmax.beConclusion === true && amt.beConclusion === true,
    timestamp: localTimestamp(at),
    details: { jmax, amt },
    ...(unassignedLabels && unassignedLabels.count > 0 ? { unassignedLabels } : {}),
  }
}

export const calculationFailureText = (name: string, failure: unknown) => {
  const message = failure instanceof Error ? failure.message : typeof failure === 'string' ? failure : ''
  return `文件 ${name} 计算失败: ${message || '未知错误'}`
}

export interface IvptRunDeps {
  calculate?: (rows: IvptDataRow[]) => Promise<IvptResult[]>
  dialog: RunDialog
  addRecord: (record: NewHistoryRecord) => string
  decimalPlaces: () => number
  show: (results: IvptFileResult[]) => void
  setRunning: (running: boolean) => void
}

/** The run over the page's files; resolves with the outcome, or null when nothing ran. */
export function runIvptCalculation(files: readonly ImportedFile[], deps: IvptRunDeps): Promise<RunOutcome<IvptFileResult> | null> {
  const calculate = deps.calculate ?? calculateIvptNative
  return runAnalysisFiles<ImportedFile, IvptFileResult>({
    files,
    type: 'IVPT',
    skipReasons: ivptSkipReasons,
    calculate: async (file) => {
      let rows: IvptDataRow[]
      try {
        rows = mapImportToIvptData(file)
      } catch (e) {
        throw new FileRunError(e instanceof Error ? e.message : String(e), '数据映射失败')
      }
      let reply: IvptResult[]
      try {
        reply = await calculate(rows)
      } catch (e) {
        throw new FileRunError(calculationFailureText(file.name, e), '计算错误')
      }
      const unassigned = unassignedLabelsOf(rows, validRowNumbers(file.data, file.validation))
      return buildIvptFileResult(file.name, reply, deps.decimalPlaces(), new Date(), unassigned)
    },
    stored: storedIvptResults,
    show: deps.show,
    setRunning: deps.setRunning,
    dialog: deps.dialog,
    addRecord: deps.addRecord,
  })
}

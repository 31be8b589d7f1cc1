// One run of the IVRT page: every listed file is mapped to its diffusion cells and calculated on
// its own. A workbook with IVRT data on more than one sheet, a file that cannot be read, has no
// cells, fails in the calculation or gives a result that is not a number somewhere is reported
// with its name and left out; the other files keep their results. The calculation, the dialogs
// and the history come in as parameters.
import { markRaw } from 'vue'
import type { IvrtRawRow, IvrtRegression, IvrtResult } from '../../api/command-bridge'
import { FileRunError, runAnalysisFiles, type RunDialog, type RunFile, type RunOutcome } from '../../components/analysis/analysisRun'
import type { NewHistoryRecord } from '../../stores/history'
import { mapIvrtRows, type IvrtSourceFile } from './mapRows'
import { isFiniteNumber } from './numberText'
import { sheetCheckRefusal, type IvrtSheetCheck } from './sheets'

/** A listed file of the run: its table and what the check of its workbook's sheets found. */
export type IvrtRunFile = IvrtSourceFile & { sheetCheck?: IvrtSheetCheck }

/** One calculated file: the page's result record and the `resultData` entry of its history record. */
export interface IvrtResultItem {
  fileName: string
  /** test mean slope with 4 decimals */
  testMeanSlope: string
  /** reference mean slope with 4 decimals */
  refMeanSlope: string
  pass: boolean
  /** local time of the calculation, "YYYY-MM-DD HH:mm:ss" */
  timestamp: string
  details: IvrtResult
}

export type IvrtCalculate = (rows: IvrtRawRow[]) => Promise<IvrtResult>

const pad = (n: number, width = 2) => String(n).padStart(width, '0')

/** Local time as "YYYY-MM-DD HH:mm:ss". */
export function localTimestamp(at: Date): string {
  return `${at.getFullYear()}-${pad(at.getMonth() + 1)}-${pad(at.getDate())} ${pad(at.getHours())}:${pad(at.getMinutes())}:${pad(at.getSeconds())}`
}

const cellLabel = (r: Pick<IvrtRegression, 'cellId'>, test: boolean) => `${test ? 'TS' : 'RS'}${r.cellId}`

/**
 * Why a result cannot be shown or reported: a slope, intercept, R², mean, ratio or interval limit
 * that is not a finite number. Null when every value is sound. A CV may be missing only for a
 * product with a single cell (its standard deviation has no degree of freedom).
 */
export function unsoundResultReason(result: IvrtResult): string | null {
  const groups: Array<[IvrtRegression[], boolean]> = [
    [result.testSlopes, true],
    [result.refSlopes, false],
  ]
  for (const [cells, test] of groups) {
    for (const r of cells) {
      if (!isFiniteNumber(r.slope) || !isFiniteNumber(r.intercept) || !isFiniteNumber(r.rSquared)) {
        return `扩散池 ${cellLabel(r, test)} 的释放速率无法计算（结果不是有限数值），请检查该扩散池的时间点（不能为负）与释放量`
      }
    }
  }
  for (const r of result.refSlopes) {
    if (r.slope === 0) return `参比扩散池 ${cellLabel(r, false)} 的斜率为 0，无法计算 T/R 斜率比值，请检查该扩散池的释放量`
  }
  const cvSound = (cv: number | null, cells: number) => isFiniteNumber(cv) || (cv === null && cells === 1)
  const stage = result.stage1
  const sound =
    isFiniteNumber(result.testMeanSlope) &&
    isFiniteNumber(result.refMeanSlope) &&
    cvSound(result.testCv, result.testSlopes.length) &&
    cvSound(result.refCv, result.refSlopes.length) &&
    result.slopeRatios.every((r) => isFiniteNumber(r.ratio)) &&
    result.sortedRatios.every(isFiniteNumber) &&
    stage !== undefined &&
    stage !== null &&
    isFiniteNumber(stage.ci90Lower) &&
    isFiniteNumber(stage.ci90Upper) &&
    isFiniteNumber(stage.ci90LowerPct) &&
    isFiniteNumber(stage.ci90UpperPct)
  return sound ? null : '计算结果中含有非有限数值（均值、比值或置信区间），请检查各扩散池的数据'
}

const errorText = (e: unknown): string => {
  if (e instanceof Error) return e.message
  if (typeof e === 'string') return e
  return ''
}

/**
 * The page's record of one calculated file. It never changes once made, so it is kept out of
 * Vue's deep reactivity (the result list and the history hold many of them).
 */
export function ivrtResultItem(fileName: string, result: IvrtResult, at: Date): IvrtResultItem {
  return markRaw({
    fileName,
    testMeanSlope: (result.testMeanSlope as number).toFixed(4),
    refMeanSlope: (result.refMeanSlope as number).toFixed(4),
    pass: result.finalPass,
    timestamp: localTimestamp(at),
    details: result,
  })
}

/**
 * Maps and calculates one file. Gives its result record, or throws a `FileRunError` whose message
 * names the file and the cause.
 */
export async function calculateIvrtFile(file: IvrtRunFile, calculate: IvrtCalculate, now: () => Date = () => new Date()): Promise<IvrtResultItem> {
  const refusal = sheetCheckRefusal(file.name, file.sheetCheck)
  if (refusal) throw new FileRunError(refusal.message, refusal.title)
  const mapped = mapIvrtRows(file)
  if (!mapped.ok) throw new FileRunError(mapped.message, '数据映射失败')
  if (mapped.rows.length === 0) throw new FileRunError(`文件 ${file.name} 未解析到有效数据`, '数据为空')
  let result: IvrtResult
  try {
    result = await calculate(mapped.rows)
  } catch (e) {
    throw new FileRunError(`文件 ${file.name} 计算失败: ${errorText(e) || '未知错误'}`, '计算错误')
  }
  const unsound = unsoundResultReason(result)
  if (unsound !== null) throw new FileRunError(`文件 ${file.name} 计算失败: ${unsound}`, '计算错误')
  return ivrtResultItem(file.name, result, now())
}

export interface IvrtRunOptions<F extends IvrtRunFile & RunFile> {
  files: readonly F[]
  calculate: IvrtCalculate
  show: (results: IvrtResultItem[]) => void
  setRunning: (running: boolean) => void
  dialog: RunDialog
  addRecord: (record: NewHistoryRecord) => string
  now?: () => Date
}

/**
 * The run of the button "运行计算": every listed file in order; the failed files are named
 * together after the run, and a run with at least one result becomes an "IVRT" history record.
 */
export function runIvrtCalculation<F extends IvrtRunFile & RunFile>(o: IvrtRunOptions<F>): Promise<RunOutcome<IvrtResultItem> | null> {
  return runAnalysisFiles<F, IvrtResultItem>({
    files: o.files,
    type: 'IVRT',
    calculate: (file) => calculateIvrtFile(file, o.calculate, o.now),
    show: o.show,
    setRunning: o.setRunning,
    dialog: o.dialog,
    addRecord: o.addRecord,
  })
}

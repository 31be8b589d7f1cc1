// The pages' road to the four data commands and to the native file dialogs.
//
// This is the one place where records change their key names between the page (camelCase) and the
// native side (snake_case). Every translation copies the listed keys only; a page value that is
// undefined is left out of the JSON (the native side sees the key as absent), null is sent as null.
import {
  ask,
  confirm,
  invoke,
  message,
  open as openDialog,
  save as saveDialog,
  type OpenDialogOptions,
  type SaveDialogOptions,
} from '../framework'

import type { FileImportResult, IvptResult, IvrtResult, IvrtStage, PbeResult, WorkbookSheet } from './contract'
import { TABLE_FILE_FILTER } from './tableFiles'

export type {
  FileImportResult,
  IvptDonorSummary,
  IvptRawDataRow,
  IvptResult,
  IvrtRegression,
  IvrtResult,
  IvrtSlopeRatio,
  IvrtStage,
  PbeIntermediate,
  PbeResult,
  PbeStep,
  WorkbookSheet,
} from './contract'

type Obj = Record<string, unknown>

// ------------------------------------------------------------------ page-form input records

export interface IvptDataRow {
  donor: number
  replicate: number
  treat: string
  amt: number
  jmax: number
  lamt?: number | null
  ljmax?: number | null
}

export interface IvrtRawRow {
  cellId: number
  treat: string
  timePoints: number[]
  cumulativeRelease: number[]
  area?: number | null
}

export interface PbeMeasurement {
  batch: string
  container: number
  stage: string
  product: string
  measurement: number
}

export interface PbeInput {
  referenceData: PbeMeasurement[]
  testData: PbeMeasurement[]
  stageCount: number
  referenceBatchCount: number
  testBatchCount: number
  referenceSamplesPerBatch: number
  testSamplesPerBatch: number
}

// ------------------------------------------------------------------ key tables

/** [target key, source key] pairs. */
type KeyTable = ReadonlyArray<readonly [string, string]>

/** Copies the listed keys from source to a new object; undefined values are left out. */
export function pickKeys(source: Obj, table: KeyTable): Obj {
  const out: Obj = {}
  for (const [to, from] of table) {
    const v = source[from]
    if (v !== undefined) out[to] = v
  }
  return out
}

const same = (...keys: string[]): KeyTable => keys.map((k) => [k, k] as const)

const IVPT_DATA_KEYS = same('donor', 'replicate', 'treat', 'amt', 'jmax', 'lamt', 'ljmax')

const IVPT_RESULT_KEYS: KeyTable = [
  ['endpoint', 'endpoint'],
  ['dataType', 'data_type'],
  ['swr', 'swr'],
  ['ihat', 'ihat'],
  ['testMean', 'test_mean'],
  ['refMean', 'ref_mean'],
  ['pointEst', 'point_est'],
  ['lPointEst', 'l_point_est'],
  ['ub', 'ub'],
  ['ci90Lower', 'ci90_lower'],
  ['ci90Upper', 'ci90_upper'],
  ['ci95Lower', 'ci95_lower'],
  ['ci95Upper', 'ci95_upper'],
  ['beConclusion', 'be_conclusion'],
  ['swr2', 'swr2'],
  ['nTotal', 'n_total'],
  ['nTest', 'n_test'],
  ['nRef', 'n_ref'],
  ['nDonors', 'n_donors'],
  ['replicates', 'replicates'],
  ['rStar', 'r_star'],
  ['df', 'df'],
  ['se', 'se'],
  ['tValue90', 't_value_90'],
  ['tValue95', 't_value_95'],
  ['theta', 'theta'],
  ['sigmaW0', 'sigma_w0'],
]

const IVPT_RAW_ROW_KEYS: KeyTable = [...same('donor', 'replicate', 'treat', 'value'), ['logValue', 'log_value']]

const IVPT_DONOR_KEYS: KeyTable = [
  ['donor', 'donor'],
  ['testValues', 'test_values'],
  ['refValues', 'ref_values'],
  ['testMean', 'test_mean'],
  ['refMean', 'ref_mean'],
  ['testLogMean', 'test_log_mean'],
  ['refLogMean', 'ref_log_mean'],
]

const IVRT_ROW_KEYS: KeyTable = [
  ['cell_id', 'cellId'],
  ['treat', 'treat'],
  ['time_points', 'timePoints'],
  ['cumulative_release', 'cumulativeRelease'],
  ['area', 'area'],
]

const IVRT_RESULT_SCALAR_KEYS: KeyTable = [
  ['testMeanSlope', 'test_mean_slope'],
  ['refMeanSlope', 'ref_mean_slope'],
  ['testCv', 'test_cv'],
  ['refCv', 'ref_cv'],
  ['finalPass', 'final_pass'],
  ['method', 'method'],
]

const IVRT_REGRESSION_KEYS: KeyTable = [
  ['cellId', 'cell_id'],
  ['treat', 'treat'],
  ['slope', 'slope'],
  ['intercept', 'intercept'],
  ['rSquared', 'r_squared'],
  ['nPoints', 'n_points'],
]

const IVRT_RATIO_KEYS: KeyTable = [
  ['testCell', 'test_cell'],
  ['refCell', 'ref_cell'],
  ['testSlope', 'test_slope'],
  ['refSlope', 'ref_slope'],
  ['ratio', 'ratio'],
]

const IVRT_STAGE_KEYS: KeyTable = [
  ['stage', 'stage'],
  ['nTest', 'n_test'],
  ['nRef', 'n_ref'],
  ['nRatios', 'n_ratios'],
  ['ci90Lower', 'ci90_lower'],
  ['ci90Upper', 'ci90_upper'],
  ['ci90LowerPct', 'ci90_lower_pct'],
  ['ci90UpperPct', 'ci90_upper_pct'],
  ['lowerRank', 'lower_rank'],
  ['upperRank', 'upper_rank'],
  ['pass', 'pass'],
]

const PBE_MEASUREMENT_KEYS = same('batch', 'container', 'stage', 'product', 'measurement')

const PBE_INPUT_COUNT_KEYS: KeyTable = [
  ['stage_count', 'stageCount'],
  ['reference_batch_count', 'referenceBatchCount'],
  ['test_batch_count', 'testBatchCount'],
  ['reference_samples_per_batch', 'referenceSamplesPerBatch'],
  ['test_samples_per_batch', 'testSamplesPerBatch'],
]

// ------------------------------------------------------------------ translations

const mapList = (list: unknown, table: KeyTable): Obj[] => (list as Obj[]).map((row) => pickKeys(row, table))
const present = (v: unknown) => v !== undefined && v !== null

export function toNativeIvptRows(rows: readonly object[]): Obj[] {
  return mapList(rows, IVPT_DATA_KEYS)
}

export function fromNativeIvptResult(native: Obj): IvptResult {
  const out = pickKeys(native, IVPT_RESULT_KEYS)
  out.rawData = present(native.raw_data) ? mapList(native.raw_data, IVPT_RAW_ROW_KEYS) : undefined
  out.donorSummary = present(native.donor_summary) ? mapList(native.donor_summary, IVPT_DONOR_KEYS) : undefined
  return out as unknown as IvptResult
}

export function toNativeIvrtRows(rows: readonly object[]): Obj[] {
  return mapList(rows, IVRT_ROW_KEYS)
}

function fromNativeIvrtStage(native: unknown): IvrtStage {
  return pickKeys(native as Obj, IVRT_STAGE_KEYS) as unknown as IvrtStage
}

export function fromNativeIvrtResult(native: Obj): IvrtResult {
  const listOr = (v: unknown, table: KeyTable) => (present(v) ? mapList(v, table) : [])
  const out: Obj = {
    testSlopes: listOr(native.test_slopes, IVRT_REGRESSION_KEYS),
    refSlopes: listOr(native.ref_slopes, IVRT_REGRESSION_KEYS),
  }
  Object.assign(out, pickKeys(native, IVRT_RESULT_SCALAR_KEYS.slice(0, 4)))
  out.slopeRatios = listOr(native.slope_ratios, IVRT_RATIO_KEYS)
  out.sortedRatios = present(native.sorted_ratios) ? native.sorted_ratios : []
  out.stage1 = fromNativeIvrtStage(native.stage1)
  out.stage2 = present(native.stage2) ? fromNativeIvrtStage(native.stage2) : undefined
  Object.assign(out, pickKeys(native, IVRT_RESULT_SCALAR_KEYS.slice(4)))
  return out as unknown as IvrtResult
}

export function toNativePbeInput(input: PbeInput | Obj): Obj {
  const src = input as Obj
  return {
    reference_data: mapList(src.referenceData, PBE_MEASUREMENT_KEYS),
    test_data: mapList(src.testData, PBE_MEASUREMENT_KEYS),
    ...pickKeys(src, PBE_INPUT_COUNT_KEYS),
  }
}

// ------------------------------------------------------------------ native wrappers

/** Runs a wrapper's whole body; any failure is logged once and rethrown as an Error. */
async function guarded<T>(consoleText: string, body: () => Promise<T>): Promise<T> {
  try {
    return await body()
  } catch (e) {
    console.error(consoleText, e)
    throw new Error(e instanceof Error ? e.message : String(e))
  }
}

export function readExcelFilesNative(filePaths: string[]): Promise<FileImportResult[]> {
  return guarded('Error reading Excel files:', () => invoke<FileImportResult[]>('read_excel_files', { filePaths }))
}

export function calculateIvptNative(rows: readonly object[]): Promise<IvptResult[]> {
  return guarded('Error calculating IVPT:', async () => {
    const reply = await invoke<Obj[]>('calculate_ivpt', { dataList: toNativeIvptRows(rows) })
    return reply.map(fromNativeIvptResult)
  })
}

export function calculateIvrtNative(rows: readonly object[]): Promise<IvrtResult> {
  return guarded('Error calculating IVRT:', async () => {
    const reply = await invoke<Obj>('calculate_ivrt', { data: toNativeIvrtRows(rows) })
    return fromNativeIvrtResult(reply)
  })
}

export function calculatePbeNative(input: PbeInput | Obj): Promise<PbeResult> {
  return guarded('Error calculating PBE:', () => invoke<PbeResult>('calculate_pbe', { input: toNativePbeInput(input) }))
}

/** Every sheet of one CSV or workbook file, in order. */
export function readWorkbookSheetsNative(path: string): Promise<WorkbookSheet[]> {
  return guarded('Error reading workbook sheets:', () => invoke<WorkbookSheet[]>('read_workbook_sheets', { path }))
}

export const commandBridge = {
  readExcelFilesNative,
  calculateIvptNative,
  calculateIvrtNative,
  calculatePbeNative,
}

// ------------------------------------------------------------------ dialogs

export interface SelectExcelFilesOptions {
  title?: string
  multiple?: boolean | null
}

/** Native open dialog for table files: the chosen paths, or an empty list. Never rejects. */
export async function selectExcelFiles(options: SelectExcelFilesOptions = {}): Promise<string[]> {
  try {
    const request: OpenDialogOptions = {
      multiple: options.multiple ?? true,
      filters: [TABLE_FILE_FILTER],
    }
    if (options.title !== undefined) request.title = options.title
    const chosen = await openDialog(request)
    if (chosen === null || chosen === undefined || chosen === '') return []
    return Array.isArray(chosen) ? chosen : [chosen]
  } catch (e) {
    console.error('Error selecting files:', e)
    return []
  }
}

export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return openDialog(options)
}

export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return saveDialog(options)
}

export { message, ask, confirm }

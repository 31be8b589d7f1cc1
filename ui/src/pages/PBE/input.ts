// From one read PBE file to the input of calculate_pbe: the measurements of each product and the
// design counts derived from them.
import type { PbeInput, PbeMeasurement } from '../../api/command-bridge'
import { cellNumber, cellText, memoized, normalizeProduct, normalizeStage, rowCell } from './codes'
import { fieldKeys } from './columns'
import { ROW_ERRORS_SHOWN, rowErrorLine, type LeftOutRows } from './rowErrors'
import { SLICE_ROWS, runInSlices, runToEnd, type Steps } from './slices'
import { columnsOf, leftOutFinding, mergedPlace, type PbeImportedFile } from './workbook'

/** A failure of toPbeInput; its message is shown to the user for the file. */
export class PbeInputError extends Error {
  override name = 'PbeInputError'
}

const INT32_MIN = -(2 ** 31)
const INT32_MAX = 2 ** 31 - 1

/** The mean of the values, rounded to the nearest integer with halves rounded up. */
function roundedMean(values: readonly number[]): number {
  if (values.length === 0) return 0
  let sum = 0
  for (const v of values) sum += v
  return Math.floor(sum / values.length + 0.5)
}

/** Per batch text, the number of distinct container numbers; the mean of these, rounded. */
function samplesPerBatch(list: readonly PbeMeasurement[]): number {
  const containers = new Map<string, Set<number>>()
  for (const m of list) {
    let set = containers.get(m.batch)
    if (!set) containers.set(m.batch, (set = new Set()))
    set.add(m.container)
  }
  return roundedMean([...containers.values()].map((s) => s.size))
}

const distinctCount = (values: Iterable<string>) => new Set(values).size

/**
 * The command input of one file. A row is used when its product is REF or TEST and its measurement
 * is a positive number; other rows are left out (the row checks have counted them). Throws a
 * PbeInputError when one product has no rows, or when a used row's container is not a whole number
 * (the command could not take it).
 */
export function toPbeInput(file: PbeImportedFile): PbeInput {
  return runToEnd(inputSteps(file)).input
}

/** The command input; for messages, each stage code's name as the file writes it; the rows left out. */
export interface PbePreparedInput {
  input: PbeInput
  stageName: (code: string) => string
  /** The rows of the file the input leaves out (a product other than REF or TEST, a measurement
   *  that is not a positive number); null when it uses every row. */
  leftOut: LeftOutRows | null
}

/** toPbeInput with the stage names, the page's thread given back every few thousand rows. */
export function preparePbeInputInSlices(file: PbeImportedFile): Promise<PbePreparedInput> {
  return runInSlices(inputSteps(file))
}

/** Spellings of one stage kept for its name in messages. */
const STAGE_SPELLINGS = 3

/** A stage code's name: the file's spellings ("末期", "末期/End"), the code where the file wrote it so. */
function stageNamer(spellings: ReadonlyMap<string, string[]>): (code: string) => string {
  return (code) => {
    const texts = spellings.get(code)
    if (!texts || texts.length === 0) return code
    const shown = texts.slice(0, STAGE_SPELLINGS).map((t) => (t === '' ? '(空)' : t))
    return texts.length > STAGE_SPELLINGS ? `${shown.join('/')}等` : shown.join('/')
  }
}

function* inputSteps(file: PbeImportedFile): Steps<PbePreparedInput> {
  const [batchKey, containerKey, stageKey, productKey, measurementKey] = fieldKeys(columnsOf(file))
  const referenceData: PbeMeasurement[] = []
  const testData: PbeMeasurement[] = []
  const productCode = memoized(normalizeProduct)
  const stageCode = memoized(normalizeStage)
  const stages = new Set<string>()
  const spellings = new Map<string, string[]>()
  const leftOut: LeftOutRows = { count: 0, lines: [] }
  /** A row left out, named by its first finding as the row check words it. */
  const leave = (i: number) => {
    leftOut.count++
    if (leftOut.lines.length >= ROW_ERRORS_SHOWN) return
    const finding = leftOutFinding(file.data[i], productKey, measurementKey, productCode)
    const place = { row: file.rowNumbers?.[i] ?? i + 2, ...mergedPlace(file, i) }
    leftOut.lines.push(rowErrorLine({ ...place, column: measurementKey, message: '', value: '', ...finding }))
  }
  for (let i = 0; i < file.data.length; i++) {
    if (i > 0 && i % SLICE_ROWS === 0) yield
    const row = file.data[i]
    const cell = (column: string) => rowCell(row, column)
    const product = productCode(cellText(cell(productKey)))
    const measurement = cellNumber(cell(measurementKey))
    if (Number.isNaN(measurement) || measurement <= 0 || (product !== 'REF' && product !== 'TEST')) {
      leave(i)
      continue
    }
    const container = cellNumber(cell(containerKey))
    if (!Number.isInteger(container) || container < INT32_MIN || container > INT32_MAX) {
      throw new PbeInputError(
        `容器编号必须是整数，当前值: ${cellText(cell(containerKey)) || '(空)'}。请在文件中补全或改正容器编号后重新导入。`,
      )
    }
    const stageText = cellText(cell(stageKey))
    const m: PbeMeasurement = {
      batch: cellText(cell(batchKey)),
      container,
      stage: stageCode(stageText),
      product,
      measurement,
    }
    stages.add(m.stage)
    let texts = spellings.get(m.stage)
    if (!texts) spellings.set(m.stage, (texts = []))
    const spelled = stageText.trim()
    // One more than shown, so that the name can say there are others.
    if (texts.length <= STAGE_SPELLINGS && !texts.includes(spelled)) texts.push(spelled)
    ;(product === 'REF' ? referenceData : testData).push(m)
  }
  if (referenceData.length === 0) throw new PbeInputError('未找到参比制剂(REF)数据')
  if (testData.length === 0) throw new PbeInputError('未找到受试制剂(TEST)数据')
  const input: PbeInput = {
    referenceData,
    testData,
    stageCount: stages.size,
    referenceBatchCount: distinctCount(referenceData.map((m) => m.batch)),
    testBatchCount: distinctCount(testData.map((m) => m.batch)),
    referenceSamplesPerBatch: samplesPerBatch(referenceData),
    testSamplesPerBatch: samplesPerBatch(testData),
  }
  return { input, stageName: stageNamer(spellings), leftOut: leftOut.count > 0 ? leftOut : null }
}

const PRODUCT_NAMES = { REF: '参比制剂', TEST: '受试制剂' } as const
const MAX_LISTED = 5

/**
 * Where the measurements do not fill the design counts derived from them: batches with another
 * number of containers than the samples per batch, containers without one measurement per stage.
 * Empty for a balanced design. The command refuses such data; these lines tell the user where,
 * naming stages by `stageName` (the file's own spelling).
 */
export function pbeDesignWarnings(input: PbeInput, stageName: (code: string) => string = (code) => code): string[] {
  const lines: string[] = []
  const stages = new Set([...input.referenceData, ...input.testData].map((m) => m.stage))
  const check = (list: readonly PbeMeasurement[], product: 'REF' | 'TEST', perBatch: number) => {
    const name = PRODUCT_NAMES[product]
    const batches = new Map<string, Map<number, string[]>>()
    for (const m of list) {
      let containers = batches.get(m.batch)
      if (!containers) batches.set(m.batch, (containers = new Map()))
      const seen = containers.get(m.container)
      if (seen) seen.push(m.stage)
      else containers.set(m.container, [m.stage])
    }
    const found: string[] = []
    for (const [batch, containers] of batches) {
      if (containers.size !== perBatch) found.push(`${name}批次 ${batch} 有 ${containers.size} 个容器 (按每批 ${perBatch} 个计算)`)
      for (const [container, got] of containers) {
        const missing = [...stages].filter((s) => !got.includes(s))
        if (missing.length > 0) found.push(`${name}批次 ${batch} 容器 ${container} 缺少阶段 ${missing.map(stageName).join(', ')}`)
        else if (got.length !== stages.size) found.push(`${name}批次 ${batch} 容器 ${container} 有 ${got.length} 个测量值 (应为 ${stages.size} 个)`)
      }
    }
    lines.push(...found.slice(0, MAX_LISTED))
    if (found.length > MAX_LISTED) lines.push(`${name}另有 ${found.length - MAX_LISTED} 处不完整`)
  }
  check(input.referenceData, 'REF', input.referenceSamplesPerBatch)
  check(input.testData, 'TEST', input.testSamplesPerBatch)
  return lines
}

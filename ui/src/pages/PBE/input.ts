// From one read PBE file to the input of calculate_pbe: the measurements of each product and the
// design counts derived from them.
import type { PbeInput, PbeMeasurement } from '../../api/command-bridge'
import { cellNumber, cellText, normalizeProduct, normalizeStage } from './codes'
import { columnKeys, type PbeImportedFile } from './workbook'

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
  const [batchKey, containerKey, stageKey, productKey, measurementKey] = columnKeys(file.headers)
  const referenceData: PbeMeasurement[] = []
  const testData: PbeMeasurement[] = []
  for (const row of file.data) {
    const product = normalizeProduct(cellText(row[productKey]))
    const measurement = cellNumber(row[measurementKey])
    if (Number.isNaN(measurement) || measurement <= 0) continue
    if (product !== 'REF' && product !== 'TEST') continue
    const container = cellNumber(row[containerKey])
    if (!Number.isInteger(container) || container < INT32_MIN || container > INT32_MAX) {
      throw new PbeInputError(
        `容器编号必须是整数，当前值: ${cellText(row[containerKey]) || '(空)'}。请在文件中补全或改正容器编号后重新导入。`,
      )
    }
    const m: PbeMeasurement = {
      batch: cellText(row[batchKey]),
      container,
      stage: normalizeStage(cellText(row[stageKey])),
      product,
      measurement,
    }
    ;(product === 'REF' ? referenceData : testData).push(m)
  }
  if (referenceData.length === 0) throw new PbeInputError('未找到参比制剂(REF)数据')
  if (testData.length === 0) throw new PbeInputError('未找到受试制剂(TEST)数据')
  return {
    referenceData,
    testData,
    stageCount: distinctCount([...referenceData, ...testData].map((m) => m.stage)),
    referenceBatchCount: distinctCount(referenceData.map((m) => m.batch)),
    testBatchCount: distinctCount(testData.map((m) => m.batch)),
    referenceSamplesPerBatch: samplesPerBatch(referenceData),
    testSamplesPerBatch: samplesPerBatch(testData),
  }
}

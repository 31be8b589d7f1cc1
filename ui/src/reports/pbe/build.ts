// The bytes of a PBE report in the chosen format.
import type { ExportOptions } from '../../components/exportOptions'
import type { PbeResultItem } from '../../pages/PBE/resultItem'
import { csvBytes } from '../csv'
import { buildPbeCsv } from './csv'

export async function buildPbeReportBytes(item: PbeResultItem, options: ExportOptions): Promise<Uint8Array> {
  if (options.format === 'csv') return csvBytes(buildPbeCsv(item))
  throw new Error(`暂不支持的导出格式: ${options.format}`)
}

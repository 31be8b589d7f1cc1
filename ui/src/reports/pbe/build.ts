// The bytes of a PBE report in the chosen format, rendered from the one model.
import type { ExportOptions } from '../../components/exportOptions'
import type { PbeResultItem } from '../../pages/PBE/resultItem'
import { renderReport, renderReportCsvText } from '../render'
import { buildPbeModel } from './model'

const reportOptions = (options: ExportOptions) => ({
  includeRawData: options.includeRawData === true,
  includeCalculationProcess: options.includeCalculationProcess === true,
})

export function buildPbeReportBytes(item: PbeResultItem, options: ExportOptions): Promise<Uint8Array> {
  const chosen = reportOptions(options)
  return renderReport(buildPbeModel(item, chosen), options.format, chosen)
}

/** The CSV report as text (the file adds the byte-order mark). */
export function buildPbeCsv(item: PbeResultItem): string {
  return renderReportCsvText(buildPbeModel(item), {})
}

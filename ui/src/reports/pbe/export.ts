// Writing PBE reports: one through the save dialog, or every result of a run into one folder.
import type { ExportOptions } from '../../components/exportOptions'
import type { PbeResultItem } from '../../pages/PBE/resultItem'
import { ASCII_MARKS, exportReportBatch, writeReportToFolder, type BatchOutcome, type BuiltReport, type DialogService, type NativeAccess } from '../exportRoad'
import { REPORT_EXTENSIONS, timestampedFileName, withoutLastExtension, type ReportFormat } from '../fileName'
import { exportReportAs, isReportFormat, reportFilters, savedFileTexts } from '../formats'
import { buildPbeReportBytes } from './build'

const FILTERS = reportFilters()

/** "{source file name without its last extension}_{HHmmssSSS}.{ext}". */
export function pbeExportFileName(item: Pick<PbeResultItem, 'fileName'>, format: ReportFormat, at = new Date()): string {
  return timestampedFileName(withoutLastExtension(item.fileName), REPORT_EXTENSIONS[format], at)
}

/** The report's file name and bytes for the chosen options. */
export async function buildPbeReport(item: PbeResultItem, options: ExportOptions, at = new Date()): Promise<BuiltReport> {
  if (!isReportFormat(options.format)) throw new Error(`不支持的导出格式: ${String(options.format)}`)
  return { fileName: pbeExportFileName(item, options.format, at), bytes: await buildPbeReportBytes(item, options) }
}

/** One report through the save dialog; the written path, or null when cancelled or failed. */
export function exportPbeResult(
  item: PbeResultItem,
  options: ExportOptions,
  native: NativeAccess,
  dialog: DialogService & { warning(message: string, title?: string): Promise<boolean> },
): Promise<string | null> {
  return exportReportAs(options.format, native, dialog, () => buildPbeReport(item, options), FILTERS, (format) =>
    savedFileTexts(format, { reportRevealFailure: false }),
  )
}

/** Every result, in list order, into one folder chosen in the folder dialog. */
export function exportPbeBatch(
  items: readonly PbeResultItem[],
  options: ExportOptions,
  native: NativeAccess,
  dialog: DialogService,
): Promise<BatchOutcome | null> {
  return exportReportBatch(native, dialog, {
    marks: ASCII_MARKS,
    items,
    label: (item) => withoutLastExtension(item.fileName),
    exportItem: async (item, folder, names) => writeReportToFolder(native, folder, await buildPbeReport(item, options), names),
  })
}

// Writing IVPT reports: one through the save dialog, or every result of a run into one folder.
import type { ExportOptions } from '../../components/exportOptions'
import type { IvptFileResult } from '../../pages/IVPT/run'
import {
  exportReportBatch,
  exportSingleReport,
  writeReportToFolder,
  type BatchOutcome,
  type BuiltReport,
  type DialogFilter,
  type DialogService,
  type NativeAccess,
} from '../exportRoad'
import { withoutLastExtension, type ReportFormat } from '../fileName'
import { renderReportCsvText } from '../render'
import { buildReportFile } from '../reportFile'
import { buildIvptModel } from './model'

const FILTERS: Record<ReportFormat, DialogFilter> = {
  csv: { name: 'CSV 文件', extensions: ['csv'] },
  excel: { name: 'Excel 文件', extensions: ['xlsx'] },
  pdf: { name: 'PDF 文件', extensions: ['pdf'] },
  word: { name: 'Word 文件', extensions: ['docx'] },
}

const FORMAT_NAMES: Record<ReportFormat, string> = { csv: 'CSV', excel: 'Excel', pdf: 'PDF', word: 'Word' }

const isFormat = (f: unknown): f is ReportFormat => typeof f === 'string' && f in FILTERS

/** The base of the report file names: the source file's name without its last extension. */
export const ivptReportBaseName = (result: Pick<IvptFileResult, 'fileName'>) => withoutLastExtension(result.fileName)

const optionsOf = (choice: ExportOptions) =>
  choice.format === 'csv' ? {} : { includeRawData: choice.includeRawData === true, includeCalculationProcess: choice.includeCalculationProcess === true }

/** The CSV text (the file adds the byte-order mark). */
export const buildIvptCsv = (result: IvptFileResult, places?: number): string => renderReportCsvText(buildIvptModel(result, {}, places))

/** The report's file name and bytes for the chosen format. */
export function buildIvptReport(result: IvptFileResult, choice: ExportOptions, at = new Date()): Promise<BuiltReport> {
  const options = optionsOf(choice)
  return buildReportFile(buildIvptModel(result, options), choice.format, options, ivptReportBaseName(result), at)
}

/** One report through the save dialog; the written path, or null when cancelled or failed. */
export async function exportIvptResult(
  result: IvptFileResult,
  choice: ExportOptions,
  native: NativeAccess,
  dialog: DialogService & { warning(message: string, title?: string): Promise<boolean> },
): Promise<string | null> {
  if (!isFormat(choice.format)) {
    void dialog.warning(`不支持的导出格式: ${String(choice.format)}`, '格式错误')
    return null
  }
  const name = FORMAT_NAMES[choice.format]
  return exportSingleReport(native, dialog, () => buildIvptReport(result, choice), FILTERS[choice.format], {
    savedMessage: () => `${name} 文件已成功保存!\n\n是否在文件管理器中显示文件?`,
    savedTitle: '导出成功',
    failurePrefix: choice.format === 'csv' ? '导出失败: ' : `${name} 导出失败: `,
    failureTitle: '导出失败',
    reportRevealFailure: false,
  })
}

/** Every result, in list order, into one folder chosen in the folder dialog. */
export function exportIvptBatch(
  results: readonly IvptFileResult[],
  choice: ExportOptions,
  native: NativeAccess,
  dialog: DialogService,
): Promise<BatchOutcome | null> {
  return exportReportBatch(native, dialog, {
    items: results,
    label: (result) => result.fileName,
    exportItem: async (result, folder, names) => writeReportToFolder(native, folder, await buildIvptReport(result, choice), names),
  })
}

// Writing PBE reports: one through the save dialog, or every result of a run into one folder.
import type { ExportOptions } from '../../components/exportOptions'
import type { PbeResultItem } from '../../pages/PBE/resultItem'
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
import { REPORT_EXTENSIONS, timestampedFileName, withoutLastExtension, type ReportFormat } from '../fileName'
import { buildPbeReportBytes } from './build'

const FILTERS: Record<ReportFormat, DialogFilter> = {
  csv: { name: 'CSV 文件', extensions: ['csv'] },
  excel: { name: 'Excel 文件', extensions: ['xlsx'] },
  pdf: { name: 'PDF 文件', extensions: ['pdf'] },
  word: { name: 'Word 文件', extensions: ['docx'] },
}

const KIND_NAMES: Record<ReportFormat, string> = { csv: 'CSV', excel: 'Excel', pdf: 'PDF', word: 'Word' }

/** "{source file name without its last extension}_{HHmmssSSS}.{ext}". */
export function pbeExportFileName(item: Pick<PbeResultItem, 'fileName'>, format: ReportFormat, at = new Date()): string {
  return timestampedFileName(withoutLastExtension(item.fileName), REPORT_EXTENSIONS[format], at)
}

/** The report's file name and bytes for the chosen options. */
export async function buildPbeReport(item: PbeResultItem, options: ExportOptions, at = new Date()): Promise<BuiltReport> {
  if (!Object.hasOwn(REPORT_EXTENSIONS, options.format)) throw new Error(`不支持的导出格式: ${String(options.format)}`)
  return { fileName: pbeExportFileName(item, options.format, at), bytes: await buildPbeReportBytes(item, options) }
}

/** One report through the save dialog; the written path, or null when cancelled or failed. */
export function exportPbeResult(
  item: PbeResultItem,
  options: ExportOptions,
  native: NativeAccess,
  dialog: DialogService & { warning(message: string, title?: string): Promise<boolean> },
): Promise<string | null> {
  if (!Object.hasOwn(FILTERS, options.format)) {
    void dialog.warning(`不支持的导出格式: ${String(options.format)}`, '格式错误')
    return Promise.resolve(null)
  }
  const kind = KIND_NAMES[options.format]
  return exportSingleReport(native, dialog, () => buildPbeReport(item, options), FILTERS[options.format], {
    savedMessage: () => `${kind} 文件已成功保存!\n\n是否在文件管理器中显示文件?`,
    savedTitle: '导出成功',
    failurePrefix: options.format === 'csv' ? '导出失败: ' : `${kind} 导出失败: `,
    failureTitle: '导出失败',
    reportRevealFailure: false,
  })
}

/** Every result, in list order, into one folder chosen in the folder dialog. */
export function exportPbeBatch(
  items: readonly PbeResultItem[],
  options: ExportOptions,
  native: NativeAccess,
  dialog: DialogService,
): Promise<BatchOutcome | null> {
  return exportReportBatch(native, dialog, {
    items,
    label: (item) => withoutLastExtension(item.fileName),
    exportItem: async (item, folder, names) => writeReportToFolder(native, folder, await buildPbeReport(item, options), names),
  })
}

// Writing IVRT reports: one through the save dialog, or every result of a run into one folder.
import type { IvrtResultItem } from '../../pages/IVRT/run'
import {
  exportReportBatch,
  exportSingleReport,
  writeReportToFolder,
  type BatchOutcome,
  type BuiltReport,
  type DialogFilter,
  type DialogService,
  type NativeAccess,
  type SingleExportTexts,
} from '../exportRoad'
import { REPORT_EXTENSIONS, timestampedFileName, withoutLastExtension, type ReportFormat } from '../fileName'
import { renderReport } from '../render'
import { buildIvrtModel } from './model'

/** The choice of the IVRT export dialog: the format only. */
export interface IvrtExportChoice {
  format: ReportFormat
}

const FILTERS: Record<ReportFormat, DialogFilter> = {
  csv: { name: 'CSV Files', extensions: ['csv'] },
  excel: { name: 'Excel Files', extensions: ['xlsx'] },
  pdf: { name: 'PDF 文件', extensions: ['pdf'] },
  word: { name: 'Word 文件', extensions: ['docx'] },
}

const SAVED: Record<ReportFormat, string> = {
  csv: 'CSV 文件已成功保存!',
  excel: 'Excel 文件已成功保存!',
  pdf: 'PDF 文件已成功保存!',
  word: 'Word 文件已成功保存!',
}

const FAILURE_PREFIX: Record<ReportFormat, string> = {
  csv: '导出失败: ',
  excel: '导出失败: ',
  pdf: 'PDF 导出失败: ',
  word: 'Word 导出失败: ',
}

/** "{source name without its last extension}_IVRT_{HHmmssSSS}.{extension}", the base made safe. */
export function ivrtExportFileName(sourceName: string, extension: string, at: Date = new Date()): string {
  return timestampedFileName(`${withoutLastExtension(sourceName)}_IVRT`, extension, at)
}

/** The report's file name and bytes for the chosen format. */
export async function buildIvrtReport(item: IvrtResultItem, format: ReportFormat, at: Date = new Date()): Promise<BuiltReport> {
  const extension = REPORT_EXTENSIONS[format]
  if (!extension) throw new Error(`不支持的导出格式: ${String(format)}`)
  return { fileName: ivrtExportFileName(item.fileName, extension, at), bytes: await renderReport(buildIvrtModel(item), format) }
}

export function singleExportTexts(format: ReportFormat): SingleExportTexts {
  return {
    savedMessage: () => `${SAVED[format]}\n\n是否在文件管理器中显示文件?`,
    savedTitle: '导出成功',
    failurePrefix: FAILURE_PREFIX[format] ?? '导出失败: ',
    failureTitle: '导出失败',
    reportRevealFailure: true,
    revealFailure: { message: (reason) => `文件已保存，但无法打开所在文件夹: ${reason}`, title: '无法打开文件夹' },
  }
}

/** One report through the save dialog; the written path, or null when cancelled or failed. */
export function exportIvrtReport(item: IvrtResultItem, choice: IvrtExportChoice, native: NativeAccess, dialog: DialogService): Promise<string | null> {
  return exportSingleReport(native, dialog, () => buildIvrtReport(item, choice.format), FILTERS[choice.format] ?? FILTERS.csv, singleExportTexts(choice.format))
}

/** Every result, in list order, into one folder chosen in the folder dialog. */
export function exportIvrtBatch(
  items: readonly IvrtResultItem[],
  choice: IvrtExportChoice,
  native: NativeAccess,
  dialog: DialogService,
): Promise<BatchOutcome | null> {
  return exportReportBatch(native, dialog, {
    items,
    label: (item) => item.fileName,
    exportItem: async (item, folder, names) => writeReportToFolder(native, folder, await buildIvrtReport(item, choice.format), names),
  })
}

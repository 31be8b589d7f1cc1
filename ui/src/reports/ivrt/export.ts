// Writing IVRT reports: one through the save dialog, or every result of a run into one folder.
import type { IvrtResultItem } from '../../pages/IVRT/run'
import {
  ASCII_MARKS,
  exportReportBatch,
  exportSingleReport,
  writeReportToFolder,
  type BatchOutcome,
  type BuiltReport,
  type DialogService,
  type NativeAccess,
  type SingleExportTexts,
} from '../exportRoad'
import { REPORT_EXTENSIONS, timestampedFileName, withoutLastExtension, type ReportFormat } from '../fileName'
import { reportFilters, savedFileTexts } from '../formats'
import { renderReport } from '../render'
import { buildIvrtModel } from './model'

/** The choice of the IVRT export dialog: the format only. */
export interface IvrtExportChoice {
  format: ReportFormat
}

const FILTERS = reportFilters({ csv: 'CSV Files', excel: 'Excel Files' })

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
  return savedFileTexts(format, {
    plainFailure: ['csv', 'excel'],
    reportRevealFailure: true,
    revealFailure: { message: (reason) => `文件已保存，但无法打开所在文件夹: ${reason}`, title: '无法打开文件夹' },
  })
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
    marks: ASCII_MARKS,
    items,
    label: (item) => item.fileName,
    exportItem: async (item, folder, names) => writeReportToFolder(native, folder, await buildIvrtReport(item, choice.format), names),
  })
}

// Writing t-test reports: one through the save dialog, or every result into one folder.
import type { TTestResultRecord } from '../../stats/types'
import { csvBytes } from '../csv'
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
import { REPORT_EXTENSIONS, timestampedFileName, type ReportFormat } from '../fileName'
import { reportBaseName } from './common'
import { buildTTestCsv } from './csv'
import { buildTTestDocx } from './docx'
import { buildTTestPdf } from './pdf'
import { buildTTestWorkbook } from './workbook'

/** The choice of the export dialog; a missing `includeRawData` counts as false. */
export interface TTestExportChoice {
  format: ReportFormat
  includeRawData?: boolean
}

const FILTERS: Record<ReportFormat, DialogFilter> = {
  csv: { name: 'CSV', extensions: ['csv'] },
  excel: { name: 'Excel', extensions: ['xlsx'] },
  pdf: { name: 'PDF 文件', extensions: ['pdf'] },
  word: { name: 'Word 文件', extensions: ['docx'] },
}

/** The report's file name and bytes for the chosen format. */
export async function buildTTestReport(result: TTestResultRecord, choice: TTestExportChoice, at = new Date()): Promise<BuiltReport> {
  const raw = choice.includeRawData === true
  const extension = REPORT_EXTENSIONS[choice.format]
  if (!extension) throw new Error(`不支持的导出格式: ${String(choice.format)}`)
  const fileName = timestampedFileName(reportBaseName(result), extension, at)
  switch (choice.format) {
    case 'csv':
      return { fileName, bytes: csvBytes(buildTTestCsv(result, raw)) }
    case 'excel':
      return { fileName, bytes: await buildTTestWorkbook(result, raw) }
    case 'pdf':
      return { fileName, bytes: await buildTTestPdf(result, raw) }
    case 'word':
      return { fileName, bytes: await buildTTestDocx(result, raw) }
  }
}

/** One report through the save dialog; the written path, or null when cancelled or failed. */
export function exportTTestResult(
  result: TTestResultRecord,
  choice: TTestExportChoice,
  native: NativeAccess,
  dialog: DialogService,
): Promise<string | null> {
  return exportSingleReport(native, dialog, () => buildTTestReport(result, choice), FILTERS[choice.format], {
    savedMessage: (path) => `成功导出到:\n${path}\n\n是否在文件夹中显示?`,
    savedTitle: '导出成功',
    failurePrefix: '导出失败: ',
    failureTitle: '导出失败',
    reportRevealFailure: true,
  })
}

/** Every result, in list order, into one folder chosen in the folder dialog. */
export function exportTTestBatch(
  results: readonly TTestResultRecord[],
  choice: TTestExportChoice,
  native: NativeAccess,
  dialog: DialogService,
): Promise<BatchOutcome | null> {
  return exportReportBatch(native, dialog, {
    items: results,
    label: (result) => reportBaseName(result),
    exportItem: async (result, folder, names) =>
      writeReportToFolder(native, folder, await buildTTestReport(result, choice), names),
  })
}

// Writing t-test reports: one through the save dialog, or every result into one folder.
import type { TTestResultRecord } from '../../stats/types'
import {
  FULL_WIDTH_MARKS,
  exportReportBatch,
  exportSingleReport,
  writeReportToFolder,
  type BatchOutcome,
  type BuiltReport,
  type DialogService,
  type NativeAccess,
} from '../exportRoad'
import type { ReportFormat } from '../fileName'
import { reportFilters } from '../formats'
import { renderReport, renderReportCsvText } from '../render'
import { buildReportFile } from '../reportFile'
import { reportBaseName } from './common'
import { buildTTestModel } from './model'

/** The choice of the export dialog; a missing `includeRawData` counts as false. */
export interface TTestExportChoice {
  format: ReportFormat
  includeRawData?: boolean
}

const FILTERS = reportFilters({ csv: 'CSV', excel: 'Excel' })

/** The report as CSV text (the file adds the byte-order mark). */
export const buildTTestCsv = (result: TTestResultRecord, includeRawData = false): string =>
  renderReportCsvText(buildTTestModel(result), { includeRawData })

/** The workbook's xlsx bytes. */
export const buildTTestWorkbook = (result: TTestResultRecord, includeRawData = false): Promise<Uint8Array> =>
  renderReport(buildTTestModel(result), 'excel', { includeRawData })

/** The PDF's bytes. */
export const buildTTestPdf = (result: TTestResultRecord, includeRawData = false): Promise<Uint8Array> =>
  renderReport(buildTTestModel(result), 'pdf', { includeRawData })

/** The Word document's bytes. */
export const buildTTestDocx = (result: TTestResultRecord, includeRawData = false): Promise<Uint8Array> =>
  renderReport(buildTTestModel(result), 'word', { includeRawData })

/** The report's file name and bytes for the chosen format. */
export function buildTTestReport(result: TTestResultRecord, choice: TTestExportChoice, at = new Date()): Promise<BuiltReport> {
  const options = { includeRawData: choice.includeRawData === true }
  return buildReportFile(buildTTestModel(result), choice.format, options, reportBaseName(result), at)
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
    marks: FULL_WIDTH_MARKS,
    items: results,
    label: (result) => reportBaseName(result),
    exportItem: async (result, folder, names) =>
      writeReportToFolder(native, folder, await buildTTestReport(result, choice), names),
  })
}

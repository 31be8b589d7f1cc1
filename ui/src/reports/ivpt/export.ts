// Writing IVPT reports: one through the save dialog, or every result of a run into one folder.
import type { ExportOptions } from '../../components/exportOptions'
import type { IvptFileResult } from '../../pages/IVPT/run'
import { ASCII_MARKS, exportReportBatch, writeReportToFolder, type BatchOutcome, type BuiltReport, type DialogService, type NativeAccess } from '../exportRoad'
import { withoutLastExtension } from '../fileName'
import { exportReportAs, reportFilters, savedFileTexts } from '../formats'
import { renderReportCsvText } from '../render'
import { buildReportFile } from '../reportFile'
import { buildIvptModel } from './model'

const FILTERS = reportFilters()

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
export function exportIvptResult(
  result: IvptFileResult,
  choice: ExportOptions,
  native: NativeAccess,
  dialog: DialogService & { warning(message: string, title?: string): Promise<boolean> },
): Promise<string | null> {
  return exportReportAs(choice.format, native, dialog, () => buildIvptReport(result, choice), FILTERS, (format) =>
    savedFileTexts(format, { reportRevealFailure: false }),
  )
}

/** Every result, in list order, into one folder chosen in the folder dialog. */
export function exportIvptBatch(
  results: readonly IvptFileResult[],
  choice: ExportOptions,
  native: NativeAccess,
  dialog: DialogService,
): Promise<BatchOutcome | null> {
  return exportReportBatch(native, dialog, {
    marks: ASCII_MARKS,
    items: results,
    label: (result) => result.fileName,
    exportItem: async (result, folder, names) => writeReportToFolder(native, folder, await buildIvptReport(result, choice), names),
  })
}

// One report file from a model: the bytes of the chosen format and the timestamped file name.
import type { BuiltReport } from './exportRoad'
import { REPORT_EXTENSIONS, timestampedFileName } from './fileName'
import type { ReportFormat, ReportModel, ReportOptions } from './model/types'
import { renderReport } from './render'

export async function buildReportFile(
  model: ReportModel,
  format: ReportFormat,
  options: ReportOptions,
  baseName: string,
  at: Date = new Date(),
): Promise<BuiltReport> {
  const extension = REPORT_EXTENSIONS[format]
  if (!extension) throw new Error(`不支持的导出格式: ${String(format)}`)
  return { fileName: timestampedFileName(baseName, extension, at), bytes: await renderReport(model, format, options) }
}

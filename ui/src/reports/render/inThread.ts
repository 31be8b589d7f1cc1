// Rendering a report model into the bytes of one format, on the thread that calls it (the report
// worker, or the page when no worker can run). Callers use `renderReport` from './index'.
import { resolveReport } from '../model/resolve'
import type { ReportFormat, ReportModel, ReportOptions } from '../model/types'
import { renderCsv, renderCsvText } from './csv'
import { renderExcel } from './excel'
import { renderPdf } from './pdf'
import { renderWord } from './word'

/** The file's bytes: CSV (UTF-8 with a byte-order mark), xlsx, PDF or docx. */
export async function renderReportInThread(model: ReportModel, format: ReportFormat, options: ReportOptions = {}): Promise<Uint8Array> {
  const resolved = resolveReport(model, format, options)
  switch (format) {
    case 'csv':
      return renderCsv(resolved)
    case 'excel':
      return renderExcel(resolved)
    case 'pdf':
      return renderPdf(resolved)
    case 'word':
      return renderWord(resolved)
    default:
      throw new Error(`不支持的导出格式: ${String(format)}`)
  }
}

/** The CSV text without the byte-order mark. */
export function renderReportCsvText(model: ReportModel, options: ReportOptions = {}): string {
  return renderCsvText(resolveReport(model, 'csv', options))
}

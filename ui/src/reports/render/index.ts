// Rendering a report model into the bytes of one format. Excel, PDF and Word files are built by
// the report worker where one can run (see './offPage'), CSV on the page.
import type { ReportFormat, ReportModel, ReportOptions } from '../model/types'
import { renderReportInThread } from './inThread'
import { ReportRenderer, type WorkerPort } from './offPage'

export { renderReportCsvText } from './inThread'

const startWorker =
  typeof Worker === 'undefined' ? null : (): WorkerPort => new Worker(new URL('./report.worker.ts', import.meta.url), { type: 'module' })

const renderer = new ReportRenderer(startWorker, renderReportInThread)

/** The file's bytes: CSV (UTF-8 with a byte-order mark), xlsx, PDF or docx. */
export function renderReport(model: ReportModel, format: ReportFormat, options: ReportOptions = {}): Promise<Uint8Array> {
  return renderer.render(model, format, options)
}

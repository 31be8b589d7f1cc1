// What every report family says about its four formats on the way to disk: the save dialog's
// filter, the success question and the failure prefix, and the check of a format from a dialog.
import type { DialogFilter, DialogService, NativeAccess, SingleExportTexts, BuiltReport } from './exportRoad'
import { exportSingleReport } from './exportRoad'
import { REPORT_EXTENSIONS, type ReportFormat } from './fileName'

export const FORMAT_NAMES: Record<ReportFormat, string> = { csv: 'CSV', excel: 'Excel', pdf: 'PDF', word: 'Word' }

export const isReportFormat = (format: unknown): format is ReportFormat => typeof format === 'string' && Object.hasOwn(REPORT_EXTENSIONS, format)

/** The save dialog's filters: "{format} 文件" and the format's extension, unless a family names one otherwise. */
export function reportFilters(names: Partial<Record<ReportFormat, string>> = {}): Record<ReportFormat, DialogFilter> {
  const filter = (format: ReportFormat): DialogFilter => ({ name: names[format] ?? `${FORMAT_NAMES[format]} 文件`, extensions: [REPORT_EXTENSIONS[format]] })
  return { csv: filter('csv'), excel: filter('excel'), pdf: filter('pdf'), word: filter('word') }
}

export interface FormatTextChoices {
  /** Formats whose failures read "导出失败: " without the format's name (CSV when absent). */
  plainFailure?: readonly ReportFormat[]
  reportRevealFailure: boolean
  revealFailure?: SingleExportTexts['revealFailure']
}

/** "{format} 文件已成功保存!" with the offer to reveal the file; failures "{format} 导出失败: ". */
export function savedFileTexts(format: ReportFormat, choices: FormatTextChoices): SingleExportTexts {
  const name = FORMAT_NAMES[format]
  const plain = (choices.plainFailure ?? ['csv']).includes(format) || name === undefined
  return {
    savedMessage: () => `${name} 文件已成功保存!\n\n是否在文件管理器中显示文件?`,
    savedTitle: '导出成功',
    failurePrefix: plain ? '导出失败: ' : `${name} 导出失败: `,
    failureTitle: '导出失败',
    reportRevealFailure: choices.reportRevealFailure,
    ...(choices.revealFailure ? { revealFailure: choices.revealFailure } : {}),
  }
}

/**
 * One report through the save dialog for a format chosen in an export dialog: a format the
 * program does not write is refused with a warning; else as `exportSingleReport`.
 */
export function exportReportAs(
  format: unknown,
  native: NativeAccess,
  dialog: DialogService & { warning(message: string, title?: string): Promise<boolean> },
  build: () => Promise<BuiltReport>,
  filters: Record<ReportFormat, DialogFilter>,
  texts: (format: ReportFormat) => SingleExportTexts,
): Promise<string | null> {
  if (!isReportFormat(format)) {
    void dialog.warning(`不支持的导出格式: ${String(format)}`, '格式错误')
    return Promise.resolve(null)
  }
  return exportSingleReport(native, dialog, build, filters[format], texts(format))
}

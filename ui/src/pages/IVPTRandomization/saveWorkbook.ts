// Saving the randomisation workbook: save dialog, `write_file`, then the offer to reveal the file.
import { exportSingleReport, type DialogService, type NativeAccess } from '../../reports/exportRoad'
import { buildRandomizationWorkbook, defaultWorkbookFileName, workbookBytes, type WorkbookInput } from './workbook'

export const EXCEL_FILTER = { name: 'Excel Files', extensions: ['xlsx'] }

/**
 * Builds the workbook and writes it where the user chooses. Gives the written path, or null when
 * the dialog was cancelled or something failed (the failure has then been shown as "导出失败").
 */
export function saveRandomizationWorkbook(native: NativeAccess, dialog: DialogService, input: WorkbookInput): Promise<string | null> {
  // A failure without a reason still tells the user that the export failed.
  const dialogWithFallback: DialogService = {
    confirm: dialog.confirm,
    error: (message, title) => dialog.error(message === '' ? '导出失败' : message, title),
  }
  return exportSingleReport(
    native,
    dialogWithFallback,
    async () => ({
      fileName: defaultWorkbookFileName(input.fileName),
      bytes: await workbookBytes(buildRandomizationWorkbook({ ...input, generatedAt: input.generatedAt ?? new Date() })),
    }),
    EXCEL_FILTER,
    {
      savedMessage: () => 'Excel 已导出，是否在文件管理器中定位文件？',
      savedTitle: '导出成功',
      failurePrefix: '',
      failureTitle: '导出失败',
      reportRevealFailure: true,
    },
  )
}

// Saving an input template where the user chooses: the template's bytes (an embedded file fetched
// from the page's origin, or a workbook built in the page), the native save dialog, `write_file`,
// and one message for success or failure. Cancelling the dialog ends quietly.
//
// Usage: await saveTemplate(frameworkNative, useDialog(), 'ivpt-template.xlsx',
//                           () => fetchEmbeddedTemplate('/templates/ivpt-template.xlsx'))
import { failureText, writeReportFile, type NativeAccess } from '../../reports/exportRoad'

export interface TemplateDialog {
  success(message: string, title?: string): Promise<boolean>
  error(message: string, title?: string): Promise<boolean>
}

export const TEMPLATE_FILTER = { name: 'Excel Files', extensions: ['xlsx'] }

/** The bytes of an embedded front-end file; a failed request is "模板文件加载失败". */
export async function fetchEmbeddedTemplate(url: string, fetcher: typeof fetch = fetch): Promise<Uint8Array> {
  const response = await fetcher(url)
  if (!response.ok) throw new Error('模板文件加载失败')
  return new Uint8Array(await response.arrayBuffer())
}

/** The written path, or null when the dialog was cancelled or something failed (then shown). */
export async function saveTemplate(
  native: NativeAccess,
  dialog: TemplateDialog,
  defaultName: string,
  bytes: () => Promise<Uint8Array>,
): Promise<string | null> {
  try {
    const data = await bytes()
    const path = await native.save({ defaultPath: defaultName, filters: [TEMPLATE_FILTER] })
    if (!path) return null
    await writeReportFile(native, path, data)
    void dialog.success('模板文件已保存!', '下载成功')
    return path
  } catch (failure) {
    console.error('[模板下载] 错误:', failure)
    void dialog.error(`下载失败: ${failureText(failure)}`, '下载失败')
    return null
  }
}

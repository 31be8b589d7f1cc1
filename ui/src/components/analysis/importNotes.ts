// The import's messages about a file that matter on every page, such as the hint naming the sheet
// that was read when a workbook has several. The import also checks every file against the IVPT
// columns (donor, replicate, treat, AMT, Jmax); those header messages concern only the IVPT page
// and would be wrong on the others, so they are left out here.
import type { ValidationSummary } from '../../api/importTypes'

const IVPT_HEADER_CHECK = [/^表头数量不足: /, /^提示: 检测到 \d+ 个额外列将被忽略: /, /^第 \d+ 列表头错误: /, /^缺少第 \d+ 列: /]

/** The file's import messages without the IVPT column check, in their order. */
export function importNotes(validation: Partial<Pick<ValidationSummary, 'header_errors'>> | null | undefined): string[] {
  const messages = validation?.header_errors
  if (!Array.isArray(messages)) return []
  return messages.filter((m) => !IVPT_HEADER_CHECK.some((check) => check.test(m)))
}

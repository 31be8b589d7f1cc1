// The table files the native import reads. The open dialog's filter, the drop filter of every
// page, the drop warning and overlay, and the README's list of formats all come from this list.

export const TABLE_FILE_EXTENSIONS = ['xlsx', 'xlsm', 'xlam', 'xlsb', 'xls', 'xla', 'ods', 'csv'] as const

/** ".xlsx, .xlsm, …, .csv" */
export const TABLE_FILE_LIST = TABLE_FILE_EXTENSIONS.map((e) => `.${e}`).join(', ')

/** The open dialog's one filter. */
export const TABLE_FILE_FILTER = { name: 'Excel Files', extensions: [...TABLE_FILE_EXTENSIONS] }

/** Whether a path names a table file by its last extension, in any letter case. */
export function isTableFile(path: string): boolean {
  const dot = path.lastIndexOf('.')
  if (dot < 0 || /[\\/]/.test(path.slice(dot))) return false
  return (TABLE_FILE_EXTENSIONS as readonly string[]).includes(path.slice(dot + 1).toLowerCase())
}

/** The second line of the drag overlay. */
export const TABLE_FILE_HINT = `支持 ${TABLE_FILE_LIST} 格式文件`

/** The warning when nothing among the dropped files is a table file. */
export const NO_TABLE_FILE_DROPPED = `请拖放 Excel、ODS 或 CSV 文件（${TABLE_FILE_LIST}）`

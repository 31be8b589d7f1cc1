// The validation mark beside each entry of the file list.

/** What the file list needs of an entry: an import result, or a page record shaped like one. */
export interface FileListEntry {
  name: string
  data: readonly unknown[]
  validation?: { header_valid?: unknown; invalid_rows?: unknown; valid_rows?: unknown } | null
}

export type FileMarkKind = 'error' | 'warning' | 'valid'

export interface FileMark {
  kind: FileMarkKind
  tooltip: string
}

/** The first matching mark: bad header, data errors, valid data; none otherwise. */
export function fileMark(entry: FileListEntry): FileMark | null {
  const v = entry.validation
  if (!v) return null
  if (v.header_valid === false) return { kind: 'error', tooltip: '表头格式错误' }
  const invalid = typeof v.invalid_rows === 'number' ? v.invalid_rows : NaN
  const valid = typeof v.valid_rows === 'number' ? v.valid_rows : NaN
  if (invalid > 0) return { kind: 'warning', tooltip: '有数据错误' }
  if (invalid === 0 && valid > 0) return { kind: 'valid', tooltip: '数据有效' }
  return null
}

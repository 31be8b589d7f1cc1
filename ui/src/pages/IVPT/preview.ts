// What the preview of an imported IVPT file shows besides the cells: the validation badge, the
// header and row boxes, the marks of header cells, per data row its file row number, status and
// cell messages. (The rows whose treat label is neither T nor R are named by ./labels.)
import type { CellError, ImportRow, RowValidation, ValidationSummary } from '../../api/importTypes'

export type Badge = { text: '表头错误' | '有额外列' | '数据有效' | '数据无效'; tone: 'red' | 'yellow' | 'green' } | null

type Summary = Partial<ValidationSummary> | null | undefined

export function validationBadge(v: Summary): Badge {
  if (!v) return null
  if (v.header_valid === false) return { text: '表头错误', tone: 'red' }
  if ((v.header_errors?.length ?? 0) > 0) return { text: '有额外列', tone: 'yellow' }
  if ((v.invalid_rows ?? 0) === 0 && (v.valid_rows ?? 0) > 0) return { text: '数据有效', tone: 'green' }
  if ((v.invalid_rows ?? 0) > 0) return { text: '数据无效', tone: 'red' }
  return null
}

/** Whether a header cell is marked red: an invalid header whose i-th text differs from the expected one. */
export function headerMarked(v: Summary, header: string, position: number): boolean {
  if (!v || v.header_valid !== false) return false
  const expected = v.expected_headers ?? []
  return position < expected.length && header.toLowerCase() !== expected[position].toLowerCase()
}

/** The row numbers of the invalid rows, as shown in the row box. */
export const invalidRowNumbers = (v: Summary) => (v?.row_validations ?? []).filter((r) => r.status === 'invalid').map((r) => r.row_index)

export interface PreviewRow {
  cells: ImportRow
  /** the file's row number (the validation's, or k + 2 without one) */
  number: number
  status: 'valid' | 'invalid' | null
  /** the row's errors "{column}: {message}" joined by "; " (invalid rows) */
  message: string
  /** errors by lower-cased column */
  errors: Map<string, CellError>
}

const NO_ERRORS: Map<string, CellError> = new Map()

/**
 * The rows of the preview: the k-th data row with the k-th row validation whose status is "valid"
 * or "invalid". Built once per file; the table reads only the rows in view.
 */
export function previewRows(data: readonly ImportRow[], v: Summary): PreviewRow[] {
  const kept: RowValidation[] = (v?.row_validations ?? []).filter((r) => r.status === 'valid' || r.status === 'invalid')
  return data.map((cells, k) => {
    const check = kept[k]
    if (!check) return { cells, number: k + 2, status: null, message: '', errors: NO_ERRORS }
    const errors = check.errors.length > 0 ? new Map(check.errors.map((e) => [e.column.toLowerCase(), e] as const)) : NO_ERRORS
    const message = check.status === 'invalid' ? check.errors.map((e) => `${e.column}: ${e.message}`).join('; ') : ''
    return { cells, number: check.row_index, status: check.status as 'valid' | 'invalid', message, errors }
  })
}

/** The tooltip of a marked cell. */
export const cellErrorText = (e: CellError) => `${e.message} (当前值: ${e.value === '' ? '空' : e.value})`

/** A cell as the preview writes it: numbers in their shortest form, null as empty. */
export function cellText(value: unknown): string {
  if (value === null || value === undefined) return ''
  return String(value)
}

// From one imported file to the IVPT observations sent to calculate_ivpt.
import type { IvptDataRow } from '../../api/command-bridge'
import type { ImportRow, ImportValue, RowValidation, ValidationSummary } from '../../api/importTypes'

/** The least of an import result that the mapping reads. */
export interface IvptImport {
  name: string
  headers: readonly string[]
  data: readonly Record<string, unknown>[]
  validation?: Partial<ValidationSummary> | Record<string, unknown> | null
}

type Column = 'donor' | 'replicate' | 'treat' | 'amt' | 'jmax' | 'lamt' | 'ljmax'

const COLUMN_NAMES: Record<Column, readonly string[]> = {
  donor: ['donor'],
  replicate: ['replicate'],
  treat: ['treat', 'treatment'],
  amt: ['amt'],
  jmax: ['jmax'],
  lamt: ['lamt'],
  ljmax: ['ljmax'],
}

export const missingColumnsText = (name: string) => `文件 ${name} 缺少必需列: donor, treatment, amt, jmax`
export const noValidRowsText = (name: string) => `文件 ${name} 没有有效的数据行,请修正数据后重试`

/**
 * The file's own header text of each column: the first header that, trimmed and lower-cased,
 * equals one of the column's names (for treat: "treat" before "treatment").
 */
export function findIvptColumns(headers: readonly string[]): Partial<Record<Column, string>> {
  const normalised = headers.map((h) => h.trim().toLowerCase())
  const found: Partial<Record<Column, string>> = {}
  for (const column of Object.keys(COLUMN_NAMES) as Column[]) {
    for (const name of COLUMN_NAMES[column]) {
      const at = normalised.indexOf(name)
      if (at >= 0) {
        found[column] = headers[at]
        break
      }
    }
  }
  return found
}

/** A cell as a number, as JSON values convert: null and false 0, true 1, texts by their reading. */
export function cellNumber(value: ImportValue | undefined): number {
  if (value === undefined) return Number.NaN
  return Number(value)
}

/**
 * A supplied log value: an empty cell (or a blank text) is no value, so the calculation takes the
 * logarithm of the measured value; a text that is no number is likewise no value.
 */
export function cellLogValue(value: ImportValue | undefined): number | null {
  if (value === undefined || value === null) return null
  if (typeof value === 'string' && value.trim() === '') return null
  const n = Number(value)
  return Number.isFinite(n) ? n : null
}

/** The treat label as it is sent: the cell as text (a number 1 gives "1"), neither trimmed nor upper-cased. */
export const treatLabel = (value: ImportValue | undefined) => (value === undefined || value === null ? '' : String(value))

/**
 * The product a label stands for in the calculation: upper-cased with the full Unicode case mapping
 * and compared whole, so "t" is test but "T " and " R" are neither.
 */
export function productOfLabel(label: string): 'T' | 'R' | null {
  if (label === 'T' || label === 'R') return label
  const upper = label.toUpperCase()
  return upper === 'T' || upper === 'R' ? upper : null
}

/**
 * The data rows that passed the row check, in file order. The k-th row pairs with the k-th row
 * validation whose status is "valid" or "invalid"; a row without such an entry counts as valid.
 */
export function validDataRows(data: readonly Record<string, unknown>[], validation: IvptImport['validation']): ImportRow[] {
  const rows = data as readonly ImportRow[]
  if (!validation) return [...rows]
  const statuses = ((validation as Partial<ValidationSummary>).row_validations ?? [])
    .filter((v: RowValidation) => v.status === 'valid' || v.status === 'invalid')
    .map((v) => v.status)
  return rows.filter((_, k) => statuses[k] !== 'invalid')
}

/**
 * The file's row number of each row that `validDataRows` keeps, in the same order: the row
 * validation's `row_index`, or k + 2 for a row without one (a table on row 1 without blank lines).
 */
export function validRowNumbers(data: readonly Record<string, unknown>[], validation: IvptImport['validation']): number[] {
  const checks = ((validation as Partial<ValidationSummary> | null | undefined)?.row_validations ?? []).filter(
    (v: RowValidation) => v.status === 'valid' || v.status === 'invalid',
  )
  const numbers: number[] = []
  for (let k = 0; k < data.length; k++) {
    const check = checks[k]
    if (check?.status === 'invalid') continue
    numbers.push(check ? check.row_index : k + 2)
  }
  return numbers
}

/** The observations of one file; throws with the page's message when the file cannot be used. */
export function mapImportToIvptData(file: IvptImport): IvptDataRow[] {
  const columns = findIvptColumns(file.headers)
  const { donor, replicate, treat, amt, jmax, lamt, ljmax } = columns
  if (donor === undefined || treat === undefined || amt === undefined || jmax === undefined) {
    throw new Error(missingColumnsText(file.name))
  }
  const rows = validDataRows(file.data, file.validation)
  if (rows.length === 0) throw new Error(noValidRowsText(file.name))
  return rows.map((row) => {
    const out: IvptDataRow = {
      donor: cellNumber(row[donor]),
      replicate: replicate === undefined ? 0 : cellNumber(row[replicate]) || 0,
      treat: treatLabel(row[treat]),
      amt: cellNumber(row[amt]),
      jmax: cellNumber(row[jmax]),
    }
    if (lamt !== undefined) out.lamt = cellLogValue(row[lamt])
    if (ljmax !== undefined) out.ljmax = cellLogValue(row[ljmax])
    return out
  })
}

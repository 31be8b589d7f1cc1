// The records that read_excel_files returns for every file, as the page receives them (the native
// snake_case keys unchanged). FileImportResult itself is declared with the command bridge; these
// are its parts, for pages that read the validation in detail.
import type { FileImportResult } from './command-bridge'

export type { FileImportResult }

/** One cell value of an imported row. */
export type ImportValue = string | number | boolean | null

/** One data row, keyed by the file's header texts. */
export type ImportRow = Record<string, ImportValue>

export type RowStatus = 'header' | 'valid' | 'invalid' | 'skipped'

export type CellErrorType = 'missing' | 'invalid_type' | 'invalid_value'

export interface CellError {
  row: number
  column: string
  error_type: CellErrorType
  message: string
  value: string
}

export interface RowValidation {
  row_index: number
  status: RowStatus
  errors: CellError[]
}

export interface ValidationSummary {
  header_valid: boolean
  header_errors: string[]
  expected_headers: string[]
  actual_headers: string[]
  row_validations: RowValidation[]
  total_rows: number
  valid_rows: number
  invalid_rows: number
  skipped_rows: number
}

/** An import result as a page keeps it in its file list: with the path it was read from, if known. */
export type ImportedFile = FileImportResult & { path?: string }

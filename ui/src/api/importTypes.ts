// The records that read_excel_files returns for every file, as the page receives them (the native
// snake_case keys unchanged); described once in the contract.
import type { FileImportResult } from './contract'

export type {
  CellError,
  CellErrorType,
  FileImportResult,
  ImportColumn,
  ImportRow,
  ImportValue,
  RowStatus,
  RowValidation,
  ValidationSummary,
} from './contract'

/** An import result as a page keeps it in its file list: with the path it was read from, if known. */
export type ImportedFile = FileImportResult & { path?: string }

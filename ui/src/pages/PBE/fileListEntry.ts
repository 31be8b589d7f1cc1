// A PBE file as the shared file list shows it: shaped like an import result, with the validation
// keys of read_excel_files and no per-row entries.
import type { ValidationSummary } from '../../api/importTypes'
import type { PbeImportedFile, PbeRow } from './workbook'

export interface PbeFileListEntry {
  name: string
  data: PbeRow[]
  headers: string[]
  validation: ValidationSummary
}

export function toFileListEntry(file: PbeImportedFile): PbeFileListEntry {
  const v = file.validation
  return {
    name: file.name,
    data: file.data,
    headers: file.headers,
    validation: {
      header_valid: v.headerValid,
      header_errors: v.headerErrors,
      expected_headers: v.expectedHeaders,
      actual_headers: v.actualHeaders,
      row_validations: [],
      total_rows: v.totalRows,
      valid_rows: v.validRows,
      invalid_rows: v.invalidRows,
      skipped_rows: 0,
    },
  }
}

// Import results for tests that need only some of the fields; the rest take neutral values.
import type { FileImportResult, ImportRow, ValidationSummary } from '../../../src/api/contract'

export function importResult(
  name: string,
  data: ImportRow[],
  headers: string[] = [],
  validation: Partial<ValidationSummary> = {},
): FileImportResult {
  return {
    name,
    data,
    headers,
    validation: {
      header_valid: true,
      header_errors: [],
      expected_headers: ['donor', 'replicate', 'treat', 'AMT', 'Jmax'],
      actual_headers: headers,
      row_validations: [],
      total_rows: data.length + 1,
      valid_rows: data.length,
      invalid_rows: 0,
      skipped_rows: 0,
      ...validation,
    },
  }
}

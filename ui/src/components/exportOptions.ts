export type ExportFormat = 'csv' | 'excel' | 'pdf' | 'word'

/** The choice of the export options dialog; the two flags are present for excel, pdf and word only
 *  (an absent flag means no). */
export interface ExportOptions {
  format: ExportFormat
  includeRawData?: boolean
  includeCalculationProcess?: boolean
}

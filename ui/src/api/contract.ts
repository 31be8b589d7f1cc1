// The result records of the four data commands as the page receives them: the IVPT and IVRT
// results after the command bridge has renamed their keys, the PBE result and the import results
// with the keys the native side writes. Each record is described once; its type is inferred from
// the description, and the contract test checks real command replies against the same description.
//
// Number kinds: `int` for counts, ranks and numbers of donors, cells and containers; `real` for
// floating-point results, which the commands write as null when they are not finite.
import { anyOf, bool, dictionary, int, list, nul, oneOf, optional, real, record, text, type Infer } from './schema'

// ------------------------------------------------------------------ calculate_ivpt

export const IvptRawDataRowSchema = record('IvptRawDataRow', {
  donor: int,
  replicate: int,
  /** The record's label, upper-cased. */
  treat: text,
  value: real,
  logValue: real,
})

export const IvptDonorSummarySchema = record('IvptDonorSummary', {
  donor: int,
  testValues: list(real),
  refValues: list(real),
  testMean: real,
  refMean: real,
  testLogMean: real,
  refLogMean: real,
})

export const IvptResultSchema = record('IvptResult', {
  endpoint: oneOf('AMT', 'Jmax'),
  dataType: oneOf('Balanced', 'Unbalanced'),
  swr: real,
  ihat: real,
  testMean: real,
  refMean: real,
  pointEst: real,
  lPointEst: real,
  /** Null when the interval could not be formed. */
  ub: real,
  ci90Lower: real,
  ci90Upper: real,
  ci95Lower: real,
  ci95Upper: real,
  /** The verdict of the endpoint: a boolean, never a text. */
  beConclusion: bool,
  swr2: real,
  nTotal: int,
  nTest: int,
  nRef: int,
  nDonors: int,
  /** The common number of records per donor and product in a balanced design, else 0. */
  replicates: int,
  rStar: int,
  df: real,
  se: real,
  tValue90: real,
  tValue95: real,
  theta: real,
  sigmaW0: real,
  /** The command always writes both lists; the bridge leaves them undefined when absent or null. */
  rawData: optional(list(IvptRawDataRowSchema)),
  donorSummary: optional(list(IvptDonorSummarySchema)),
})

export type IvptRawDataRow = Infer<typeof IvptRawDataRowSchema>
export type IvptDonorSummary = Infer<typeof IvptDonorSummarySchema>
export type IvptResult = Infer<typeof IvptResultSchema>

// ------------------------------------------------------------------ calculate_ivrt

export const IvrtRegressionSchema = record('IvrtRegression', {
  cellId: int,
  treat: oneOf('T', 'R'),
  slope: real,
  intercept: real,
  rSquared: real,
  nPoints: int,
})

export const IvrtSlopeRatioSchema = record('IvrtSlopeRatio', {
  testCell: int,
  refCell: int,
  testSlope: real,
  refSlope: real,
  ratio: real,
})

export const IvrtStageSchema = record('IvrtStage', {
  stage: int,
  nTest: int,
  nRef: int,
  nRatios: int,
  ci90Lower: real,
  ci90Upper: real,
  ci90LowerPct: real,
  ci90UpperPct: real,
  lowerRank: int,
  upperRank: int,
  pass: bool,
})

export const IvrtResultSchema = record('IvrtResult', {
  testSlopes: list(IvrtRegressionSchema),
  refSlopes: list(IvrtRegressionSchema),
  testMeanSlope: real,
  refMeanSlope: real,
  /** Coefficients of variation in per cent, signed. */
  testCv: real,
  refCv: real,
  slopeRatios: list(IvrtSlopeRatioSchema),
  sortedRatios: list(real),
  stage1: IvrtStageSchema,
  /** The command writes null; the bridge makes it undefined. */
  stage2: optional(IvrtStageSchema),
  finalPass: bool,
  method: text,
})

export type IvrtRegression = Infer<typeof IvrtRegressionSchema>
export type IvrtSlopeRatio = Infer<typeof IvrtSlopeRatioSchema>
export type IvrtStage = Infer<typeof IvrtStageSchema>
export type IvrtResult = Infer<typeof IvrtResultSchema>

// ------------------------------------------------------------------ calculate_pbe

const PBE_TERMS = [
  'delta', 'ED', 'E1', 'E2', 'E3s', 'E4s', 'E3c', 'E4c', 'HD', 'H1', 'H2',
  'H3s', 'H4s', 'H3c', 'H4c', 'UD', 'U1', 'U2', 'U3s', 'U4s', 'U3c', 'U4c',
] as const

export const PbeIntermediateSchema = record(
  'PbeIntermediate',
  Object.fromEntries(PBE_TERMS.map((k) => [k, real])) as Record<(typeof PBE_TERMS)[number], typeof real>,
)

export const PbeStepSchema = record('PbeStep', {
  stepNumber: int,
  name: text,
  description: text,
  /** Labelled results, in no fixed order: numbers (null when not finite) or texts. */
  results: dictionary(anyOf(real, text)),
})

export const PbeResultSchema = record('PbeResult', {
  MSBR: real,
  MSWR: real,
  MSBT: real,
  MSWT: real,
  sigmaR: real,
  sigmaT: real,
  scaleType: oneOf('Reference', 'Constant'),
  Eq: real,
  EqR: real,
  EqT: real,
  HetaR: real,
  HetaT: real,
  isEquivalent: bool,
  intermediateRef: PbeIntermediateSchema,
  intermediateCon: PbeIntermediateSchema,
  refLnMean: real,
  testLnMean: real,
  refOrigMean: real,
  testOrigMean: real,
  UqR: real,
  UqT: real,
  steps: list(PbeStepSchema),
})

export type PbeIntermediate = Infer<typeof PbeIntermediateSchema>
export type PbeStep = Infer<typeof PbeStepSchema>
export type PbeResult = Infer<typeof PbeResultSchema>

// ------------------------------------------------------------------ read_excel_files

/** A cell of an imported row: null for an empty cell, a number, a text or a boolean. */
export const ImportValueSchema = anyOf(real, text, bool)

export const CellErrorSchema = record('CellError', {
  row: int,
  column: text,
  error_type: oneOf('missing', 'invalid_type', 'invalid_value'),
  message: text,
  value: text,
})

export const RowValidationSchema = record('RowValidation', {
  row_index: int,
  status: oneOf('header', 'valid', 'invalid', 'skipped'),
  errors: list(CellErrorSchema),
})

export const ValidationSummarySchema = record('ValidationSummary', {
  header_valid: bool,
  header_errors: list(text),
  expected_headers: list(text),
  actual_headers: list(text),
  row_validations: list(RowValidationSchema),
  total_rows: int,
  valid_rows: int,
  invalid_rows: int,
  skipped_rows: int,
})

/**
 * One column of the file, in file order, for the pages that work by position. The command writes
 * the list only when `headers` alone would not give every column with its own values: a header
 * text that heads a later column too (the rows hold the first one's values), a header cell that
 * gives no header, or a table whose columns are not the file's columns 1, 2, … (it begins further
 * on, or a CSV field under an empty header field that holds nothing in any row lies between its
 * columns: such a field is no column and is not listed). Without the list, the k-th header is the
 * file's column k + 1 and the rows hold its values under its text.
 */
export const ImportColumnSchema = record('ImportColumn', {
  /** The column's place in the file: the sheet column (A = 1) or the CSV field (1-based). */
  column: int,
  /** The header cell's text; null when it gives no header (empty, blank, a date or error value, an empty CSV field). */
  header: anyOf(text, nul),
  /** The key under which the rows of `data` hold this column's values; null when they do not hold them. */
  key: anyOf(text, nul),
  /** When `key` is null: the column's value in each row of `data`, in order; else null. */
  cells: anyOf(list(ImportValueSchema), nul),
})

export const FileImportResultSchema = record('FileImportResult', {
  name: text,
  /** One object per kept row, keyed by the file's header texts (of two equal texts, the first column's value). */
  data: list(dictionary(ImportValueSchema)),
  headers: list(text),
  validation: ValidationSummarySchema,
  columns: optional(list(ImportColumnSchema)),
})

export type ImportValue = Infer<typeof ImportValueSchema>
export type ImportRow = Record<string, ImportValue>
export type CellError = Infer<typeof CellErrorSchema>
export type RowValidation = Infer<typeof RowValidationSchema>
export type ValidationSummary = Infer<typeof ValidationSummarySchema>
export type FileImportResult = Infer<typeof FileImportResultSchema>
export type ImportColumn = Infer<typeof ImportColumnSchema>
export type RowStatus = RowValidation['status']
export type CellErrorType = CellError['error_type']

// ------------------------------------------------------------------ read_workbook_sheets

/** One sheet with its rows in order: raw cells, null for an empty cell inside a row, empty rows as []. */
export const WorkbookSheetSchema = record('WorkbookSheet', {
  name: text,
  /** The sheet's number (1-based) of the first row in `rows`: where the used range begins, or the
   *  line of a CSV file's first record. The command always writes it; absent counts as 1. */
  firstRow: optional(int),
  /** The sheet's number (1-based, A = 1) of the column where every row in `rows` begins; 1 for a
   *  CSV file. The command always writes it; absent counts as 1. */
  firstColumn: optional(int),
  rows: list(list(ImportValueSchema)),
})

export type WorkbookSheet = Infer<typeof WorkbookSheetSchema>

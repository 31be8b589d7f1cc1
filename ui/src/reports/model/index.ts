// The report model and the helpers that builders use to fill it.
export * from './types'
export { pick, resolveReport, type ResolvedReport } from './resolve'
export { blank, cell, heading, num, numText, only, row, table, text } from './build'

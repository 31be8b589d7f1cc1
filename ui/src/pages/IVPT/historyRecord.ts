// IVPT results as the history keeps them: the donor summaries of both endpoints are left out (they
// repeat the raw values) and rebuilt from the raw rows when the entry is shown again. The rebuild
// follows the calculation's rule: donors ascending, values in record order, each mean a plain sum
// in that order divided by the count (0 without values), so the rebuilt numbers are the same
// doubles. Entries stored with their summaries are shown as they are.
import type { IvptDonorSummary, IvptRawDataRow, IvptResult } from '../../api/command-bridge'
import type { IvptFileResult } from './run'

const mean = (values: readonly number[]) => {
  if (values.length === 0) return 0
  let sum = 0
  for (const v of values) sum += v
  return sum / values.length
}

/** The per-donor summaries of one endpoint from its raw rows (rows in the calculation's order). */
export function donorSummariesOf(rows: readonly IvptRawDataRow[]): IvptDonorSummary[] {
  const byDonor = new Map<number, IvptRawDataRow[]>()
  for (const r of rows) {
    const list = byDonor.get(r.donor)
    if (list) list.push(r)
    else byDonor.set(r.donor, [r])
  }
  return [...byDonor.keys()]
    .sort((a, b) => a - b)
    .map((donor) => {
      const own = byDonor.get(donor)!
      const test = own.filter((r) => r.treat === 'T')
      const ref = own.filter((r) => r.treat === 'R')
      const values = (list: IvptRawDataRow[]) => list.map((r) => r.value as number)
      const logs = (list: IvptRawDataRow[]) => list.map((r) => r.logValue).filter((v): v is number => typeof v === 'number')
      return {
        donor,
        testValues: values(test),
        refValues: values(ref),
        testMean: mean(values(test)),
        refMean: mean(values(ref)),
        testLogMean: mean(logs(test)),
        refLogMean: mean(logs(ref)),
      }
    })
}

const withoutSummary = (r: IvptResult): IvptResult => {
  const { donorSummary: _summary, ...rest } = r
  return rest as IvptResult
}

const withSummary = (r: IvptResult): IvptResult =>
  r.donorSummary || !r.rawData ? r : { ...r, donorSummary: donorSummariesOf(r.rawData) }

/** The results of a run as the history record keeps them. */
export function storedIvptResults(results: readonly IvptFileResult[]): IvptFileResult[] {
  return results.map((f) => ({ ...f, details: { jmax: withoutSummary(f.details.jmax), amt: withoutSummary(f.details.amt) } }))
}

/** The results of a stored record as the views show them. */
export function restoredIvptResults(resultData: readonly unknown[]): IvptFileResult[] {
  return (resultData as IvptFileResult[]).map((f) =>
    f && f.details ? { ...f, details: { jmax: withSummary(f.details.jmax), amt: withSummary(f.details.amt) } } : f,
  )
}

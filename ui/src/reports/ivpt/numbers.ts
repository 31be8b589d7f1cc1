// Number texts of the IVPT reports: the decimal places of the IVPT page's setting, read from local
// storage each time a report is built, the display rule of the page (trailing zeros removed), and
// "N/A" where there is no number.
import { fixedText, formatFixed, storedDecimalPlaces } from '../../pages/IVPT/settings'

/** The number text of a report; `places` defaults to the stored setting. */
export function formatIvptReportNumber(value: unknown, places: number = storedDecimalPlaces()): string {
  return formatFixed(value, places)
}

/** A list of measured values, each with exactly `places` decimals, joined by ", ". */
export const valueList = (values: readonly (number | null)[], places: number) => values.map((v) => fixedText(v, places)).join(', ')

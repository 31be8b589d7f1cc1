// Writes one table as a CSV file and as an xlsx workbook, so that a browser test can check that a
// page reads both alike. A null cell is an empty field (CSV) or no cell at all (xlsx).
import { writeFile } from 'node:fs/promises'
import path from 'node:path'
import ExcelJS from 'exceljs'

/** Writes `{name}.csv` and `{name}.xlsx` (sheet "Sheet1") into `dir`; answers their paths. */
export async function writeCsvAndXlsx(dir, name, lines) {
  const csv = path.join(dir, `${name}.csv`)
  const xlsx = path.join(dir, `${name}.xlsx`)
  await writeFile(csv, lines.map((l) => l.map((c) => c ?? '').join(',')).join('\n') + '\n')
  const wb = new ExcelJS.Workbook()
  const ws = wb.addWorksheet('Sheet1')
  lines.forEach((l, r) => l.forEach((c, i) => c !== null && (ws.getCell(r + 1, i + 1).value = c)))
  await wb.xlsx.writeFile(xlsx)
  return { csv, xlsx }
}

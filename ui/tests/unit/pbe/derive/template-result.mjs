// Derives template-result.json: the reply of calculate_pbe for the 180 measurements of the PBE
// template, read from public/templates/PBE-template.xlsx with exceljs (not the page's reader) and
// sent through the real dispatcher with orlune-invoke.
//
//   cd ui && node tests/unit/pbe/derive/template-result.mjs ../build/tools/orlune-invoke
import ExcelJS from 'exceljs'
import { execFileSync } from 'node:child_process'
import { writeFile } from 'node:fs/promises'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const here = path.dirname(fileURLToPath(import.meta.url))
const invoke = process.argv[2] ?? path.resolve(here, '../../../../../build/tools/orlune-invoke')

const workbook = new ExcelJS.Workbook()
await workbook.xlsx.readFile(path.resolve(here, '../../../../public/templates/PBE-template.xlsx'))
const measurements = (sheetName) => {
  const out = []
  workbook.getWorksheet(sheetName).eachRow((row, r) => {
    if (r === 1) return
    const [batch, container, stage, product, measurement] = row.values.slice(1)
    out.push({ batch: String(batch), container, stage, product, measurement })
  })
  return out
}
const input = {
  reference_data: measurements('参比制剂'),
  test_data: measurements('受试制剂'),
  stage_count: 3,
  reference_batch_count: 3,
  test_batch_count: 3,
  reference_samples_per_batch: 10,
  test_samples_per_batch: 10,
}
if (input.reference_data.length !== 90 || input.test_data.length !== 90) throw new Error('the template should hold 90 + 90 rows')
const reply = JSON.parse(execFileSync(invoke, ['calculate_pbe', '-'], { input: JSON.stringify({ input }) }).toString())
if (!reply.ok) throw new Error(reply.error)
await writeFile(path.resolve(here, '../template-result.json'), `${JSON.stringify(reply.value, null, 2)}\n`)
console.log('wrote template-result.json', reply.value.scaleType, reply.value.HetaR, reply.value.HetaT)

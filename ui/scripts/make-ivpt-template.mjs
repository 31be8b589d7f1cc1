// Builds the IVPT input template ui/public/templates/ivpt-template.xlsx, which the program embeds
// and the IVPT page's "下载模板" saves for the user:
//
//   node scripts/make-ivpt-template.mjs            (from ui/; rewrites the committed file)
//
// One sheet "Results" with the header donor, replicate, treat, AMT, Jmax and two reference rows of
// one donor; texts are text cells, numbers numeric cells; columns B to E widened; the workbook's
// default font is 宋体 12 pt. The output is byte-for-byte reproducible (fixed dates), so a change
// to this script shows up as a change of the committed file.
import { writeFile } from 'node:fs/promises'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import ExcelJS from 'exceljs'
import JSZip from 'jszip'

export const TEMPLATE_ROWS = [
  ['donor', 'replicate', 'treat', 'AMT', 'Jmax'],
  [1, 1, 'R', 1.869307, 0.120483],
  [1, 2, 'R', 0.792866, 0.056757],
]
export const TEMPLATE_WIDTHS = { B: 12.5, C: 13.25, D: 12.9140625, E: 15.08203125 }
export const TEMPLATE_FONT = { name: '宋体', size: 12 }
const FIXED_DATE = new Date(Date.UTC(2024, 0, 1, 0, 0, 0))

/** exceljs writes Calibri 11 as the workbook's default font; the template's default is 宋体 12. */
function withDefaultFont(stylesXml) {
  const defaultFont = `<font><sz val="${TEMPLATE_FONT.size}"/><name val="${TEMPLATE_FONT.name}"/><family val="3"/><charset val="134"/></font>`
  const patched = stylesXml.replace(/(<fonts [^>]*>)\s*<font>[\s\S]*?<\/font>/, (_m, open) => `${open}${defaultFont}`)
  if (patched === stylesXml) throw new Error('styles.xml: default font not found')
  return patched
}

export async function buildIvptTemplate() {
  const workbook = new ExcelJS.Workbook()
  workbook.creator = 'Orlune'
  workbook.created = FIXED_DATE
  workbook.modified = FIXED_DATE
  const sheet = workbook.addWorksheet('Results')
  for (const row of TEMPLATE_ROWS) sheet.addRow(row)
  for (const [column, width] of Object.entries(TEMPLATE_WIDTHS)) sheet.getColumn(column).width = width

  // Re-pack with fixed entry dates and the template's default font.
  const zip = await JSZip.loadAsync(await workbook.xlsx.writeBuffer())
  const styles = await zip.file('xl/styles.xml').async('string')
  zip.file('xl/styles.xml', withDefaultFont(styles))
  const out = new JSZip()
  for (const name of Object.keys(zip.files).sort()) {
    const entry = zip.files[name]
    if (entry.dir) continue
    out.file(name, await entry.async('uint8array'), { date: FIXED_DATE, createFolders: false })
  }
  return out.generateAsync({ type: 'uint8array', compression: 'DEFLATE', compressionOptions: { level: 9 } })
}

const here = path.dirname(fileURLToPath(import.meta.url))
export const TEMPLATE_PATH = path.join(here, '..', 'public', 'templates', 'ivpt-template.xlsx')

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  await writeFile(TEMPLATE_PATH, await buildIvptTemplate())
  console.log(`wrote ${TEMPLATE_PATH}`)
}

// Writes the PBE input template, public/templates/PBE-template.xlsx, which the program embeds and
// the PBE page offers under "下载模板". Run from ui/: node scripts/make-pbe-template.mjs
//
// Three sheets: "参比制剂" and "受试制剂" with 90 example measurements each (3 batches of 10
// containers, stages B, M, E per container), and "使用说明". The example values are fixed numbers
// with two decimals, listed below, so the template is the same on every run.
import ExcelJS from 'exceljs'
import { mkdir, writeFile } from 'node:fs/promises'
import path from 'node:path'
import { fileURLToPath } from 'node:url'

const here = path.dirname(fileURLToPath(import.meta.url))
const out = path.resolve(here, '../public/templates/PBE-template.xlsx')

// Measurements in row order: container 1 stages B, M, E, then container 2, … container 30.
export const REFERENCE_VALUES = [
  4.47, 4.32, 3.99, 3.62, 3.88, 3.71, 3.95, 4.11, 3.84, 3.58, 3.42, 3.66, 4.02, 3.9, 3.77,
  3.35, 3.52, 3.29, 3.81, 3.69, 3.93, 4.18, 4.05, 3.87, 3.48, 3.61, 3.39, 3.74, 3.96, 3.83,
  3.21, 3.44, 3.15, 3.68, 3.57, 3.79, 2.98, 3.12, 2.84, 3.55, 3.71, 3.47, 3.89, 3.76, 4.01,
  3.33, 3.18, 3.41, 2.5, 2.77, 2.69, 3.63, 3.49, 3.72, 3.08, 3.26, 2.95, 3.37, 3.52, 3.24,
  3.92, 4.08, 3.85, 3.59, 3.46, 3.7, 4.14, 4.26, 3.98, 3.73, 3.61, 3.86, 3.4, 3.58, 3.31,
  3.97, 3.82, 4.09, 3.65, 3.51, 3.78, 3.28, 3.45, 3.19, 3.86, 4.03, 3.91, 3.54, 3.67, 3.76,
]
export const TEST_VALUES = [
  4.49, 3.76, 3.51, 3.68, 3.94, 3.79, 4.02, 4.21, 3.88, 3.55, 3.39, 3.71, 4.12, 3.97, 3.83,
  3.29, 3.46, 3.22, 3.87, 3.74, 4.01, 4.27, 4.13, 3.95, 3.43, 3.58, 3.31, 3.8, 4.05, 3.9,
  3.12, 3.37, 3.05, 3.73, 3.62, 3.86, 2.87, 3.04, 2.71, 3.6, 3.78, 3.52, 3.96, 3.82, 4.1,
  3.26, 3.09, 3.35, 2.4, 2.63, 2.58, 3.7, 3.55, 3.79, 2.99, 3.2, 2.86, 3.42, 3.59, 3.28,
  4.0, 4.17, 3.92, 3.64, 3.49, 3.77, 4.23, 4.58, 4.06, 3.81, 3.66, 3.94, 3.35, 3.54, 3.25,
  4.05, 3.89, 4.18, 3.7, 3.56, 3.85, 3.21, 3.4, 3.13, 3.93, 4.11, 3.98, 3.58, 3.72, 3.8,
]

const STAGES = ['B', 'M', 'E']
const HEADERS = ['Batches', 'Container', 'Stage', 'Product', 'In vitro measurement']
const WIDTHS = [9.2, 27.1, 9.2, 9.2, 27.1, 9.2]
const BORDER = { style: 'thin', color: { argb: 'FF000000' } }
const BORDERS = { top: BORDER, left: BORDER, bottom: BORDER, right: BORDER }

/** The data rows of one sheet: batch, container, stage, product, measurement. */
export function templateRows(product, values) {
  return values.map((measurement, i) => {
    const container = Math.floor(i / 3) + 1
    const batch = Math.floor((container - 1) / 10) + 1
    return [batch, container, STAGES[i % 3], product, measurement]
  })
}

function addDataSheet(workbook, name, product, values, fill) {
  const sheet = workbook.addWorksheet(name)
  sheet.columns = WIDTHS.map((width) => ({ width }))
  const header = sheet.getRow(1)
  HEADERS.forEach((text, i) => {
    const cell = header.getCell(i + 1)
    cell.value = text
    cell.font = { bold: true }
    cell.alignment = { horizontal: 'center', vertical: 'middle' }
    cell.border = BORDERS
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: fill } }
  })
  templateRows(product, values).forEach((cells, i) => {
    const row = sheet.getRow(i + 2)
    cells.forEach((v, c) => {
      row.getCell(c + 1).value = v
    })
  })
  // Rows 92 and 93 stay empty but belong to the sheet's range (A1:E93): room for two more rows.
  for (const r of [92, 93]) for (let c = 1; c <= 5; c++) sheet.getRow(r).getCell(c).numFmt = 'General'
  return sheet
}

const INSTRUCTIONS = [
  [1, 'PBE数据输入模板使用说明', 'title'],
  [3, '1. 数据格式说明', 'heading'],
  [4, '   - Batches: 批次号 (1, 2, 3, ...)'],
  [5, '   - Container: 容器编号 (1, 2, 3, ...)'],
  [6, '   - Stage: 生命阶段 (B=Beginning, M=Middle, E=End)'],
  [7, '   - Product: 产品类型 (REF=参比制剂, TEST=受试制剂)'],
  [8, '   - In vitro measurement: 体外测量值 (根据检测项填写对应单位的数值)'],
  [10, '2. 填写步骤', 'heading'],
  [11, '   (1) 在"参比制剂"工作表中填写参比制剂的测量数据'],
  [12, '   (2) 在"受试制剂"工作表中填写受试制剂的测量数据'],
  [13, '   (3) 确保数据完整无误后保存文件'],
  [14, '   (4) 软件中导入此文件进行计算'],
  [16, '3. 当前模板检测项信息', 'heading'],
  [17, '   - 当前模板已包含示例数据，可直接用于测试计算'],
  [20, '4. 注意事项', 'heading'],
  [21, '   - 参比制剂和受试制剂的批次数、样本数、阶段数应保持一致'],
  [22, '   - 测量值必须为数值，不能为空'],
  [23, '   - 不要修改工作表名称("参比制剂"、"受试制剂")'],
  [24, '   - 建议每个批次至少10个样本，至少3个批次'],
  [25, '   - 数值范围没有硬性限制，软件会自动进行ln对数转换后计算PBE'],
  [26, '   - 不同检测项的数值范围不同属于正常现象'],
]

export async function buildTemplate() {
  const workbook = new ExcelJS.Workbook()
  const fixed = new Date(Date.UTC(2024, 0, 1))
  workbook.creator = 'Orlune'
  workbook.created = fixed
  workbook.modified = fixed
  addDataSheet(workbook, '参比制剂', 'REF', REFERENCE_VALUES, 'FFDDEBF7')
  addDataSheet(workbook, '受试制剂', 'TEST', TEST_VALUES, 'FFE2EFDA')
  const help = workbook.addWorksheet('使用说明')
  help.getColumn(1).width = 100
  for (const [r, text, kind] of INSTRUCTIONS) {
    const cell = help.getCell(r, 1)
    cell.value = text
    if (kind === 'title') cell.font = { bold: true, size: 16, color: { argb: 'FF1F3864' } }
    if (kind === 'heading') cell.font = { bold: true }
  }
  return new Uint8Array(await workbook.xlsx.writeBuffer())
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const bytes = await buildTemplate()
  await mkdir(path.dirname(out), { recursive: true })
  await writeFile(out, bytes)
  console.log(`wrote ${path.relative(process.cwd(), out)} (${bytes.length} bytes)`)
}

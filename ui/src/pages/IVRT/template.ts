// The IVRT input template, generated in the page: a wide-layout sheet with twelve example cells, a
// long-layout sheet with the first cells of the same example, and a sheet of filling notes.
import ExcelJS from 'exceljs'
import { saveTemplate, type TemplateDialog } from '../../components/analysis/templateDownload'
import type { NativeAccess } from '../../reports/exportRoad'

export const TEMPLATE_FILE_NAME = 'ivrt-template.xlsx'

const TEAL = 'FF0D9488'
const BLUE = 'FF1D4ED8'
const GREEN = 'FF059669'

export const WIDE_TIMES = ['0.5', '1', '1.5', '2', '3', '4', '5', '6']

/** The example cells: cell number, label and the releases at the eight times of WIDE_TIMES. */
export const EXAMPLE_CELLS: ReadonlyArray<readonly [number, 'T' | 'R', readonly number[]]> = [
  [1, 'T', [12.5, 25.3, 38.1, 50.8, 75.2, 98.6, 120.3, 140.5]],
  [2, 'T', [13.1, 26, 39.5, 52.1, 77.8, 101.2, 123.5, 144.2]],
  [3, 'T', [11.8, 24.5, 36.9, 49.2, 73.5, 96.1, 117.8, 137.9]],
  [4, 'T', [12.9, 25.8, 38.7, 51.5, 76.3, 99.8, 121.9, 142.1]],
  [5, 'T', [13.5, 27.1, 40.2, 53.4, 79.1, 103.5, 126.2, 147.3]],
  [6, 'T', [12.2, 24.9, 37.5, 50, 74.8, 97.9, 119.5, 139.8]],
  [1, 'R', [11.9, 24.2, 36.5, 48.7, 72.8, 95.3, 116.5, 136.2]],
  [2, 'R', [12.6, 25.5, 38.3, 51, 76, 99.2, 121.1, 141.5]],
  [3, 'R', [13.3, 26.8, 40, 53, 78.5, 102.8, 125.3, 146.1]],
  [4, 'R', [12, 24.6, 37, 49.5, 73.9, 96.8, 118.2, 138.3]],
  [5, 'R', [11.5, 23.8, 35.8, 47.9, 71.5, 93.7, 114.8, 134.5]],
  [6, 'R', [12.8, 25.9, 38.9, 51.8, 77.2, 100.9, 123.1, 143.8]],
]

const LONG_TIMES = [0.5, 1, 1.5, 2, 3, 4]

export const TEMPLATE_NOTES: readonly string[] = [
  'IVRT 体外释放试验数据模板 - 填写说明',
  '',
  '本模板支持两种数据格式，请选择其中一种填写：',
  '',
  '一、宽格式（推荐）',
  '  列说明：',
  '  - cell_id：扩散池编号（数字，如 1, 2, 3...）',
  '  - treat：制剂类型，T = 受试制剂，R = 参比制剂',
  '  - 后续列：时间点（小时），列头为数字，如 0.5, 1, 1.5, 2, 3, 4',
  '  - 单元格值：对应时间点的药物累积释放量（μg/cm²）',
  '',
  '二、长格式',
  '  列说明：',
  '  - cell_id：扩散池编号（数字）',
  '  - treat：制剂类型，T 或 R',
  '  - time：采样时间点（小时）',
  '  - release：药物累积释放量（μg/cm²）',
  '',
  '三、注意事项',
  '  1. 每组至少 6 个扩散池（cell_id 1~6）',
  '  2. 至少 5 个采样时间点',
  '  3. treat 列只能填 T 或 R（不区分大小写）',
  '  4. 受试制剂(T)和参比制剂(R)应在连续扩散池上交替给药',
  '  5. 可选列 area：扩散面积（cm²），默认为 1.0',
  '',
  '四、统计方法',
  '  - 对每个扩散池做线性回归：累积释放量 vs √t，得到斜率（释放速率）',
  '  - 线性相关系数 r² ≥ 0.97',
  '  - 计算所有 T/R 斜率比值，使用 Mann-Whitney U 检验',
  '  - 90% 置信区间在 75%~133.33% 范围内则通过',
  '',
  '五、参考文献',
  '  《局部起效化学仿制药体外释放（IVRT）与体外透皮（IVPT）研究技术指导原则（试行）》',
  '  国家药品监督管理局药品审评中心，2025年6月',
]

const THIN = { style: 'thin' } as const
const BORDER: Partial<ExcelJS.Borders> = { top: THIN, left: THIN, bottom: THIN, right: THIN }
const CENTER: Partial<ExcelJS.Alignment> = { horizontal: 'center', vertical: 'middle' }

function styleHeader(row: ExcelJS.Row) {
  row.eachCell((cell) => {
    cell.font = { bold: true, color: { argb: 'FFFFFFFF' } }
    cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: TEAL } }
    cell.alignment = CENTER
    cell.border = BORDER
  })
}

/** Data cells centred with borders; the label (second column) bold, blue for T and green otherwise. */
function styleData(row: ExcelJS.Row) {
  row.eachCell((cell, column) => {
    cell.alignment = CENTER
    cell.border = BORDER
    if (column === 2) cell.font = { bold: true, color: { argb: cell.value === 'T' ? BLUE : GREEN } }
  })
}

function addWideSheet(workbook: ExcelJS.Workbook) {
  const sheet = workbook.addWorksheet('宽格式模板')
  styleHeader(sheet.addRow(['cell_id', 'treat', ...WIDE_TIMES]))
  for (const [cell, treat, values] of EXAMPLE_CELLS) styleData(sheet.addRow([cell, treat, ...values]))
  sheet.columns.forEach((c) => (c.width = 14))
}

function addLongSheet(workbook: ExcelJS.Workbook) {
  const sheet = workbook.addWorksheet('长格式模板')
  styleHeader(sheet.addRow(['cell_id', 'treat', 'time', 'release']))
  const cells = EXAMPLE_CELLS.filter(([cell]) => cell <= 2)
  for (const [cell, treat, values] of cells) {
    LONG_TIMES.forEach((time, i) => styleData(sheet.addRow([cell, treat, time, values[i]])))
  }
  sheet.columns.forEach((c) => (c.width = 16))
}

function addNotesSheet(workbook: ExcelJS.Workbook) {
  const sheet = workbook.addWorksheet('填写说明')
  sheet.getColumn(1).width = 80
  TEMPLATE_NOTES.forEach((line, i) => {
    const cell = sheet.getCell(i + 1, 1)
    cell.value = line
    if (i === 0) cell.font = { bold: true, size: 14, color: { argb: TEAL } }
    else if (/^[一二三四五]/.test(line)) cell.font = { bold: true, size: 12 }
  })
}

export function buildIvrtTemplate(): ExcelJS.Workbook {
  const workbook = new ExcelJS.Workbook()
  addWideSheet(workbook)
  addLongSheet(workbook)
  addNotesSheet(workbook)
  return workbook
}

export async function ivrtTemplateBytes(): Promise<Uint8Array> {
  return new Uint8Array((await buildIvrtTemplate().xlsx.writeBuffer()) as ArrayBuffer)
}

/** Builds the template and saves it where the user chooses (see `saveTemplate`). */
export function downloadIvrtTemplate(native: NativeAccess, dialog: TemplateDialog): Promise<string | null> {
  return saveTemplate(native, dialog, TEMPLATE_FILE_NAME, ivrtTemplateBytes)
}

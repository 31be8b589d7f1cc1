// The t-test Excel report: one result sheet and, with raw data, the sheet "原始数据".
import ExcelJS from 'exceljs'
import type { IndependentTTestResult, OneSampleTTestResult, PairedTTestResult, TTestResultRecord } from '../../stats/types'
import { clOf, methodZh, rawColumns, rawRows, reportP, reportStat as s, verdictZh, yesNoZh } from './common'

type Cell = string | number | null

const BLUE = 'FF1D4ED8'
const GREEN = 'FF059669'
const PURPLE = 'FF7C3AED'
const AMBER = 'FFD97706'

const thin = { style: 'thin' as const }
const border = { top: thin, left: thin, bottom: thin, right: thin }
const fill = (argb: string) => ({ type: 'pattern' as const, pattern: 'solid' as const, fgColor: { argb } })

interface Section {
  name: string
  color: string
  heading?: Cell[]
  rows: Cell[][]
}

/** Writes title, sections and their rows in the report's styles. */
class SheetWriter {
  constructor(
    private readonly sheet: ExcelJS.Worksheet,
    private readonly columns: number,
  ) {}

  private pad(cells: Cell[]): Cell[] {
    return [...cells, ...new Array<Cell>(Math.max(0, this.columns - cells.length)).fill(null)]
  }

  private merged(text: string): ExcelJS.Row {
    const row = this.sheet.addRow([text])
    this.sheet.mergeCells(row.number, 1, row.number, this.columns)
    return row
  }

  title(text: string): void {
    const row = this.merged(text)
    row.getCell(1).font = { bold: true, size: 14, color: { argb: 'FFFFFFFF' } }
    row.getCell(1).fill = fill(BLUE)
    row.getCell(1).alignment = { horizontal: 'center', vertical: 'middle' }
    this.sheet.addRow([])
  }

  heading(cells: Cell[], color: string): void {
    const row = this.sheet.addRow(this.pad(cells))
    for (let c = 1; c <= this.columns; c++) {
      const cell = row.getCell(c)
      cell.font = { bold: true, color: { argb: 'FFFFFFFF' } }
      cell.fill = fill(color)
      cell.alignment = { horizontal: 'center', vertical: 'middle' }
      cell.border = border
    }
  }

  data(cells: Cell[]): void {
    const row = this.sheet.addRow(this.pad(cells))
    for (let c = 1; c <= this.columns; c++) {
      const cell = row.getCell(c)
      cell.font = { bold: true }
      cell.fill = fill('FFF3F4F6')
      cell.border = border
    }
  }

  sections(list: Section[]): void {
    list.forEach((section, i) => {
      const row = this.merged(section.name)
      row.getCell(1).font = { bold: true, size: 12, color: { argb: section.color } }
      row.getCell(1).fill = fill('FFFAFAFA')
      if (section.heading) this.heading(section.heading, section.color)
      for (const cells of section.rows) this.data(cells)
      if (i < list.length - 1) this.sheet.addRow([])
    })
  }
}

function oneSample(r: OneSampleTTestResult): Section[] {
  const d = r.descriptive
  const cl = clOf(r)
  const nt = r.normalityTest
  const h = ['指标', '值']
  return [
    {
      name: '基本信息',
      color: BLUE,
      rows: [['变量', r.variableName], ['检验值 (μ₀)', r.mu0], ['显著性水平 (α)', r.alpha], ['结论', verdictZh(r.isSignificant)]],
    },
    {
      name: '描述统计',
      color: GREEN,
      heading: h,
      rows: [
        ['样本量 (n)', d.n],
        ['均值 (Mean)', s(d.mean)],
        ['标准差 (SD)', s(d.std)],
        ['标准误 (SE)', s(d.se)],
        ['中位数 (Median)', s(d.median)],
        ['方差 (Var)', s(d.variance)],
        ['变异系数 (CV)', s(d.cv)],
        ['最小值 (Min)', s(d.min)],
        ['Q1 (P25)', s(d.q1)],
        ['Q3 (P75)', s(d.q3)],
        ['最大值 (Max)', s(d.max)],
        ['偏度 (Skewness)', s(d.skewness)],
        ['峰度 (Kurtosis)', s(d.kurtosis)],
      ],
    },
    {
      name: 'T 检验结果',
      color: PURPLE,
      heading: h,
      rows: [
        ['t 统计量', s(r.tStatistic)],
        ['自由度 (df)', r.df],
        ['P 值 (双侧)', reportP(r.pValue)],
        ['均值差 (x̄ - μ₀)', s(r.meanDifference)],
        ['临界 t 值', s(r.tCritical)],
        [`${cl}% CI 均值下界`, s(r.meanCI.lower)],
        [`${cl}% CI 均值上界`, s(r.meanCI.upper)],
        [`${cl}% CI 均值差下界`, s(r.diffCI.lower)],
        [`${cl}% CI 均值差上界`, s(r.diffCI.upper)],
      ],
    },
    {
      name: '正态性检验',
      color: AMBER,
      heading: h,
      rows: [['方法', nt.method], ['统计量', s(nt.statistic)], ['P 值', reportP(nt.pValue)], ['是否通过', yesNoZh(nt.isNormal)]],
    },
  ]
}

function independent(r: IndependentTTestResult): Section[] {
  const [a, b] = [r.group1Stats, r.group2Stats]
  const [e, w] = [r.equalVar, r.welch]
  const cl = clOf(r)
  return [
    {
      name: '基本信息',
      color: BLUE,
      rows: [
        ['变量', r.variableName],
        ['组1', r.group1Name],
        ['组2', r.group2Name],
        ['显著性水平 (α)', r.alpha],
        ['推荐方法', methodZh(r.recommendedMethod === 'welch')],
        ['结论', verdictZh(r.isSignificant)],
      ],
    },
    {
      name: '描述统计',
      color: GREEN,
      heading: ['指标', r.group1Name, r.group2Name],
      rows: [
        ['样本量 (n)', r.group1Data.length, r.group2Data.length],
        ['均值 (Mean)', s(a.mean), s(b.mean)],
        ['标准差 (SD)', s(a.std), s(b.std)],
        ['标准误 (SE)', s(a.se), s(b.se)],
        ['中位数 (Median)', s(a.median), s(b.median)],
        ['最小值 (Min)', s(a.min), s(b.min)],
        ['最大值 (Max)', s(a.max), s(b.max)],
      ],
    },
    {
      name: '方差齐性检验 (Levene)',
      color: AMBER,
      heading: ['指标', '值', null],
      rows: [
        ['F 统计量', s(r.leveneTest.fStatistic)],
        ['P 值', reportP(r.leveneTest.pValue)],
        ['方差是否齐', yesNoZh(r.leveneTest.isEqual)],
      ],
    },
    {
      name: 'T 检验结果（两种方法）',
      color: PURPLE,
      heading: ['指标', '等方差 (Student)', 'Welch 近似'],
      rows: [
        ['t 统计量', s(e.tStatistic), s(w.tStatistic)],
        ['自由度 (df)', s(e.df), s(w.df)],
        ['P 值 (双侧)', reportP(e.pValue), reportP(w.pValue)],
        ['均值差', s(e.meanDifference), s(w.meanDifference)],
        [`${cl}% CI 下界`, s(e.diffCI.lower), s(w.diffCI.lower)],
        [`${cl}% CI 上界`, s(e.diffCI.upper), s(w.diffCI.upper)],
      ],
    },
  ]
}

function paired(r: PairedTTestResult): Section[] {
  const [a, b, d] = [r.variable1Stats, r.variable2Stats, r.diffStats]
  const cl = clOf(r)
  const nt = r.diffNormality
  const h = ['指标', '值']
  return [
    {
      name: '基本信息',
      color: BLUE,
      rows: [
        ['变量1', r.variable1Name],
        ['变量2', r.variable2Name],
        ['显著性水平 (α)', r.alpha],
        ['对子数 (n)', r.n],
        ['结论', verdictZh(r.isSignificant)],
      ],
    },
    {
      name: '描述统计',
      color: GREEN,
      heading: ['指标', r.variable1Name, r.variable2Name, '差值 (d)'],
      rows: [
        ['样本量 (n)', a.n, b.n, d.n],
        ['均值 (Mean)', s(a.mean), s(b.mean), s(d.mean)],
        ['标准差 (SD)', s(a.std), s(b.std), s(d.std)],
        ['标准误 (SE)', s(a.se), s(b.se), s(d.se)],
        ['中位数 (Median)', s(a.median), s(b.median), s(d.median)],
      ],
    },
    {
      name: '配对 T 检验结果',
      color: PURPLE,
      heading: h,
      rows: [
        ['t 统计量', s(r.tStatistic)],
        ['自由度 (df)', r.df],
        ['P 值 (双侧)', reportP(r.pValue)],
        ['差值均值 (d̄)', s(r.meanDifference)],
        ['差值标准差 (Sd)', s(r.sdDifference)],
        ['差值标准误 (SE)', s(r.seDifference)],
        ['临界 t 值', s(r.tCritical)],
        [`${cl}% CI 下界`, s(r.diffCI.lower)],
        [`${cl}% CI 上界`, s(r.diffCI.upper)],
      ],
    },
    {
      name: '差值正态性检验',
      color: AMBER,
      heading: h,
      rows: [['方法', nt.method], ['统计量', s(nt.statistic)], ['P 值', reportP(nt.pValue)], ['是否通过', yesNoZh(nt.isNormal)]],
    },
  ]
}

interface Layout {
  sheet: string
  title: string
  columns: number
  widths: number[]
  sections: Section[]
}

function layoutOf(r: TTestResultRecord): Layout {
  if (r.testType === 'independent') {
    return { sheet: '独立样本T检验结果', title: '独立样本 T 检验结果', columns: 3, widths: [28, 18, 18], sections: independent(r) }
  }
  if (r.testType === 'paired') {
    return { sheet: '配对样本T检验结果', title: '配对样本 T 检验结果', columns: 4, widths: [28, 18, 18, 18], sections: paired(r) }
  }
  return { sheet: '单样本T检验结果', title: '单样本 T 检验结果', columns: 2, widths: [28, 18, 18], sections: oneSample(r) }
}

function addRawSheet(book: ExcelJS.Workbook, r: TTestResultRecord): void {
  const { headings, columns } = rawColumns(r)
  const sheet = book.addWorksheet('原始数据')
  sheet.columns = [8, ...headings.map(() => 16)].map((width) => ({ width }))
  const writer = new SheetWriter(sheet, headings.length + 1)
  writer.heading(['#', ...headings], BLUE)
  rawRows(columns).forEach((row, i) => writer.data([i + 1, ...row]))
}

/** The workbook's xlsx bytes. */
export async function buildTTestWorkbook(result: TTestResultRecord, includeRawData = false): Promise<Uint8Array> {
  const layout = layoutOf(result)
  const book = new ExcelJS.Workbook()
  book.created = new Date()
  const sheet = book.addWorksheet(layout.sheet)
  sheet.columns = layout.widths.map((width) => ({ width }))
  const writer = new SheetWriter(sheet, layout.columns)
  writer.title(layout.title)
  writer.sections(layout.sections)
  if (includeRawData) addRawSheet(book, result)
  return new Uint8Array(await book.xlsx.writeBuffer())
}

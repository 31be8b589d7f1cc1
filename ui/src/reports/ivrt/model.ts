// The IVRT report of one file as one model: the CSV lists the facts, the slopes of both products,
// the ratio matrix, the sorted ratios and the first-stage verdict; the workbook has the sheets
// 汇总, 斜率数据 and TR比值矩阵; the PDF is in English; the Word document in Chinese with
// numbered chapters. Only the first stage exists (the calculation has no second one). The ends of
// the interval are written with the digits that decide them wherever they stand: in the summary,
// in the sorted ratios and in the matrix.
import type { IvrtRegression } from '../../api/command-bridge'
import { intervalEndText, ratioInRange, ratioPercentText, ratioText } from '../../pages/IVRT/numberText'
import type { IvrtResultItem } from '../../pages/IVRT/run'
import { blank, byFormat, cell, heading, num, numText, only, row, table, text, type Block, type Cell, type ReportModel, type Row, type Section, type Style, type Text, type Varies } from '../model'

const TEAL = '0D9488'
const BLUE = '1D4ED8'
const GREEN = '059669'
const RED = 'DC2626'
const PALE_TEAL = 'F0FDFA'
const PALE_YELLOW = 'FEF9C3'

const R_SQUARED_MIN = 0.97

const finite = (v: number | null | undefined): v is number => typeof v === 'number' && Number.isFinite(v)

/** The shortest text that reads back to the same number; "N/A" for a value the calculation could not give. */
export const plain = (v: number | null | undefined): string => (finite(v) ? String(v) : 'N/A')

/** v with d decimals; "N/A" for a missing value. */
export const fixedText = (v: number | null | undefined, d = 4): string => (finite(v) ? v.toFixed(d) : 'N/A')

const verdict = (pass: boolean) => (pass ? 'PASS' : 'FAIL')
const testLabel = (c: IvrtRegression) => `TS${c.cellId}`
const refLabel = (c: IvrtRegression) => `RS${c.cellId}`

/** A number that Excel stores as a number; a missing one is written as text. */
const numberCell = (v: number | null | undefined, text: Text, style?: Varies<Style | undefined>): Cell =>
  finite(v) ? { text, value: v, ...(style ? { style } : {}) } : cell(text, style)

/** Texts of CSV, Excel, PDF and Word (Excel as CSV when not given). */
const texts = (csv: string, pdf: string, word: string, excel = csv): Text => byFormat({ csv, excel, pdf, word })

// ------------------------------------------------------------------ styles

const EXCEL_HEAD = (fill: string): Style => ({ bold: true, color: 'FFFFFF', fill, align: 'center' })
const headStyle = (fill: string) => byFormat<Style | undefined>({ excel: EXCEL_HEAD(fill), pdf: { fill }, word: { fill } })

/** Body cells centred (Excel); the PDF centres values in Courier, Word writes them in Consolas. */
const BODY = byFormat<Style | undefined>({ excel: { align: 'center' } })

const verdictStyle = (pass: boolean) =>
  byFormat<Style | undefined>({
    excel: { bold: true, color: pass ? GREEN : RED },
    pdf: { bold: true, color: pass ? GREEN : RED },
    word: { color: pass ? GREEN : RED },
  })

const sectionHeading = (label: Text, color?: string, span?: number): Block =>
  heading(label, {
    style: byFormat({
      excel: { bold: true, size: 12, ...(color ? { color } : {}) },
      pdf: { bold: true, size: 12 },
      word: { bold: true, size: 12, ...(color ? { color } : {}) },
    }),
    pdfGap: 8,
    ...(span ? { span } : {}),
  })

// ------------------------------------------------------------------ stage and facts

/** The facts the CSV and the workbook open with. */
function factsSection(item: IvrtResultItem): Section {
  const first = byFormat<Style | undefined>({ excel: { bold: true, fill: PALE_TEAL } })
  const fact = (label: string, value: Cell | string) => row([cell(label, first), value])
  return {
    ...only('csv', 'excel'),
    sheet: { name: '汇总', span: 4, widths: [22, 28] },
    blocks: [
      table(
        [
          fact('文件名', item.fileName),
          fact('计算时间', item.timestamp),
          fact('统计方法', item.details.method),
          fact('最终结论', cell(verdict(item.pass), verdictStyle(item.pass))),
        ],
        { bodyStyle: BODY },
      ),
    ],
  }
}

function stageTable(item: IvrtResultItem): Block {
  const stage = item.details.stage1
  const label = byFormat<Style | undefined>({ excel: { bold: true, fill: PALE_TEAL }, pdf: { bold: true, align: 'left' }, word: { bold: true, align: 'left' } })
  const r = (name: Text, value: Cell | Text, formats?: Parameters<typeof only>) =>
    row([cell(name, label), typeof value === 'object' && 'text' in value ? value : cell(value)], formats ? only(...formats) : {})
  const count = (n: number) => num(n, String(n))
  const rank = (n: number) => texts(`第${n}个`, `#${n}`, `第 ${n} 个`, `第 ${n} 个`)
  return table(
    [
      r('Statistical Method', item.details.method, ['pdf']),
      r('统计方法', item.details.method, ['word']),
      r(texts('受试制剂扩散池数', 'Stage 1 - nTest', '受试制剂扩散池数'), count(stage.nTest)),
      r(texts('参比制剂扩散池数', 'Stage 1 - nRef', '参比制剂扩散池数'), count(stage.nRef)),
      r(texts('TR比值总数', 'Stage 1 - nRatios', 'TR 比值总数', 'TR 比值总数'), count(stage.nRatios)),
      r(texts('90%CI下限秩次', 'Stage 1 - Lower Rank', '90%CI 下限秩次', '90%CI 下限秩次'), rank(stage.lowerRank)),
      r(texts('90%CI上限秩次', 'Stage 1 - Upper Rank', '90%CI 上限秩次', '90%CI 上限秩次'), rank(stage.upperRank)),
      r(texts('90%CI下限', 'Stage 1 - 90% CI Lower', '90%CI 下限', '90%CI 下限'), numText(intervalEndText(stage.ci90LowerPct, 'lower'))),
      r(texts('90%CI上限', 'Stage 1 - 90% CI Upper', '90%CI 上限', '90%CI 上限'), numText(intervalEndText(stage.ci90UpperPct, 'upper'))),
      r(texts('判定标准', 'Stage 1 - Criterion', '判定标准'), '75% ~ 133.33%'),
      r(texts('结论', 'Stage 1 - Conclusion', '第一阶段结论'), cell(verdict(stage.pass), verdictStyle(stage.pass))),
      r(texts('', 'Final Conclusion', '最终结论'), cell(verdict(item.pass), verdictStyle(item.pass)), ['pdf', 'word']),
    ],
    {
      head: [row(['参数', '值'], only('word'))],
      headStyle: headStyle(TEAL),
      bodyStyle: BODY,
      columnStyles: byFormat({
        pdf: [{ bold: true, align: 'left' }, { mono: true, align: 'center' }],
        word: [{ bold: true, align: 'left' }, { mono: true, align: 'left' }],
      }),
      pdfColumnWidths: [65, undefined],
      wordColumnWidths: [2800, 5200],
      width: byFormat({ word: 8000 / 9506 }),
    },
  )
}

/** The verdict of the first stage: first in the workbook, PDF and Word, last in the CSV. */
function stageSection(item: IvrtResultItem, formats: Parameters<typeof only>): Section {
  return {
    ...only(...formats),
    blocks: [sectionHeading(byFormat({ csv: '第一阶段等效性判定', excel: '第一阶段等效性判定', pdf: '1. Summary', word: '一、等效性判定结果' })), stageTable(item)],
  }
}

// ------------------------------------------------------------------ slopes

function slopeSection(item: IvrtResultItem, test: boolean): Section {
  const r = item.details
  const cells = test ? r.testSlopes : r.refSlopes
  const mean = test ? r.testMeanSlope : r.refMeanSlope
  const cv = test ? r.testCv : r.refCv
  const color = test ? BLUE : GREEN
  const label = test ? testLabel : refLabel

  const fitStyle = (rSquared: number | null) => {
    const poor = !(finite(rSquared) && rSquared >= R_SQUARED_MIN)
    return byFormat<Style | undefined>({
      excel: poor ? { color: RED } : undefined,
      pdf: poor ? { bold: true, color: RED } : undefined,
      word: poor ? { bold: true, color: RED } : { color: GREEN },
    })
  }
  const bold = byFormat<Style | undefined>({ excel: { bold: true }, word: { bold: true } })
  const rows: Row[] = cells.map((c) =>
    row([
      cell(label(c), bold),
      numberCell(c.slope, byFormat({ pdf: fixedText(c.slope, 6), word: fixedText(c.slope, 6) }, plain(c.slope))),
      numberCell(c.intercept, byFormat({ pdf: fixedText(c.intercept, 6), word: fixedText(c.intercept, 6) }, plain(c.intercept))),
      numberCell(c.rSquared, byFormat({ pdf: fixedText(c.rSquared, 4), word: fixedText(c.rSquared, 4) }, plain(c.rSquared)), fitStyle(c.rSquared)),
      num(c.nPoints, String(c.nPoints)),
    ]),
  )
  // The CSV's summary lines have two fields and the plain numbers; the workbook's fill the table's
  // five columns and write the CV with a per cent sign.
  const summaryRows = (name: string, csvValue: Cell, excelValue: Cell = csvValue): Row[] => {
    const first = cell(name, byFormat({ excel: { bold: true } }))
    return [row([first, csvValue], only('csv')), row([first, excelValue, blank(), blank(), blank()], only('excel'))]
  }
  const meanAndCv = [
    ...summaryRows('平均斜率', numberCell(mean, plain(mean))),
    ...summaryRows('CV%', numText(plain(cv)), cell(finite(cv) ? `${plain(cv)}%` : 'N/A')),
  ]

  const title = test
    ? byFormat({ csv: '受试制剂(T)斜率', excel: '受试制剂 (T) 斜率', pdf: '2. Slope Data', word: '二、受试制剂 (T) 斜率' })
    : byFormat({ csv: '参比制剂(R)斜率', excel: '参比制剂 (R) 斜率', pdf: '', word: '三、参比制剂 (R) 斜率' })
  const lineText = test
    ? byFormat({ pdf: `Test (T) - Mean Slope: ${fixedText(mean)}   CV%: ${fixedText(cv, 2)}%`, word: `平均斜率: ${fixedText(mean, 6)}    CV%: ${fixedText(cv, 2)}%` })
    : byFormat({ pdf: `Reference (R) - Mean Slope: ${fixedText(mean)}   CV%: ${fixedText(cv, 2)}%`, word: `平均斜率: ${fixedText(mean, 6)}    CV%: ${fixedText(cv, 2)}%` })
  return {
    ...(test ? { sheet: { name: '斜率数据', span: 5, widths: [12, 16, 16, 10, 10] } } : {}),
    ...(test ? {} : { pdf: { breakBelow: 200 } }),
    blocks: [
      sectionHeading(title, color),
      text([lineText], { ...only('pdf', 'word'), style: byFormat({ pdf: { bold: true, size: 10, color }, word: { size: 9 } }), pdfGap: test ? 8 : 5 }),
      table([...rows, ...meanAndCv], {
        head: [
          row([
            cell(texts('扩散池', 'Cell ID', '扩散池')),
            cell(texts('斜率', 'Slope', '斜率')),
            cell(texts('截距', 'Intercept', '截距')),
            'R²',
            cell(texts('数据点数', 'N Points', '数据点数')),
          ]),
        ],
        headStyle: headStyle(color),
        bodyStyle: BODY,
        columnStyles: byFormat({
          pdf: [{ align: 'center' }, { mono: true, align: 'center' }, { mono: true, align: 'center' }, { mono: true, align: 'center' }, { mono: true, align: 'center' }],
          word: [{}, { mono: true }, { mono: true }, { mono: true }, { mono: true }],
        }),
        pdfGap: 4,
      }),
    ],
  }
}

// ------------------------------------------------------------------ ratios

function matrixSection(item: IvrtResultItem): Section {
  const r = item.details
  const stage = r.stage1
  const span = r.refSlopes.length + 1
  const bold = byFormat<Style | undefined>({ excel: { bold: true }, pdf: { bold: true }, word: { bold: true } })
  const rows = r.testSlopes.map((t) =>
    row([
      cell(testLabel(t), bold),
      ...r.refSlopes.map((ref) => {
        const ratio = finite(t.slope) && finite(ref.slope) ? t.slope / ref.slope : null
        const colour = byFormat<Style | undefined>({ pdf: { color: ratioInRange(ratio) ? GREEN : RED }, word: { color: ratioInRange(ratio) ? GREEN : RED } })
        const six = ratioText(ratio, 6, stage)
        return finite(ratio)
          ? { text: byFormat({ pdf: ratioText(ratio, 4, stage), word: ratioText(ratio, 4, stage) }, six), value: Number(six), style: colour }
          : cell('N/A', colour)
      }),
    ]),
  )
  return {
    sheet: { name: 'TR比值矩阵', span: Math.max(3, span), widths: [8, ...Array.from({ length: Math.max(2, span - 1) }, () => 14)] },
    pdf: { breakBelow: 180 },
    blocks: [
      sectionHeading(byFormat({ csv: 'TR 斜率比值矩阵', excel: 'TR 斜率比值矩阵', pdf: '3. T/R Ratio Matrix', word: '四、TR 斜率比值矩阵' }), undefined, span),
      table(rows, {
        head: [row([blank(), ...r.refSlopes.map(refLabel)])],
        headStyle: headStyle(TEAL),
        bodyStyle: BODY,
        columnStyles: byFormat({ pdf: [{}, ...r.refSlopes.map(() => ({ mono: true, align: 'center' as const }))], word: [{}, ...r.refSlopes.map(() => ({ mono: true }))] }),
        pdfGap: 4,
      }),
    ],
  }
}

function sortedSection(item: IvrtResultItem): Section {
  const stage = item.details.stage1
  const marked = byFormat<Style | undefined>({ excel: { bold: true, fill: PALE_YELLOW }, pdf: { bold: true, fill: PALE_YELLOW }, word: { bold: true, fill: PALE_YELLOW } })
  const rows = item.details.sortedRatios.map((ratio, i) => {
    const k = i + 1
    const atLower = k === stage.lowerRank
    const atUpper = k === stage.upperRank
    const zhMark = atLower ? ' (90%CI下限)' : atUpper ? ' (90%CI上限)' : ''
    const enMark = atLower ? ' (CI Lower)' : atUpper ? ' (CI Upper)' : ''
    const pct = ratioPercentText(ratio, stage)
    const rank: Cell = { text: byFormat({ pdf: `#${k}${enMark}`, word: `#${k}${zhMark}` }, String(k)), value: k }
    return row([rank, numText(ratioText(ratio, 6, stage)), numText(byFormat({ csv: `${pct}${zhMark}` }, pct))], atLower || atUpper ? { style: marked } : {})
  })
  return {
    pdf: { breakBelow: 180 },
    blocks: [
      sectionHeading(
        byFormat({ csv: '排序后的TR斜率比值(从低到高)', excel: '排序后的 TR 斜率比值（从低到高）', pdf: '4. Sorted T/R Ratios', word: '五、排序后的 TR 斜率比值（从低到高）' }),
        undefined,
        3,
      ),
      table(rows, {
        head: [row([cell(texts('序号', 'Rank', '序号')), cell(texts('比值', 'Ratio', '比值')), cell(texts('百分比(%)', 'Percentage (%)', '百分比(%)'))])],
        headStyle: headStyle(TEAL),
        bodyStyle: BODY,
        columnStyles: byFormat({ pdf: [{ align: 'center' }, { mono: true, align: 'center' }, { mono: true, align: 'center' }], word: [{}, { mono: true }, { mono: true }] }),
        pdfGap: 4,
      }),
    ],
  }
}

// ------------------------------------------------------------------ the model

export function buildIvrtModel(item: IvrtResultItem): ReportModel {
  const v = verdict(item.pass)
  return {
    title: byFormat({ pdf: 'IVRT In Vitro Release Test - Statistical Analysis Report', word: 'IVRT 体外释放试验 - 统计分析报告' }, 'IVRT 体外释放试验统计分析报告'),
    titleStyle: byFormat({
      excel: { bold: true, size: 14, color: TEAL, align: 'center', height: 28 },
      pdf: { bold: true, size: 16, color: TEAL },
      word: { bold: true, size: 16, color: TEAL },
    }),
    meta: [
      byFormat({
        pdf: `File: ${item.fileName}   |   Time: ${item.timestamp}   |   Conclusion: ${v}`,
        word: `源文件: ${item.fileName}    |    计算时间: ${item.timestamp}    |    结论: ${v}`,
      }),
    ],
    metaStyle: byFormat({ pdf: { size: 8, color: '787878' }, word: { size: 8, color: '6B7280' } }),
    sections: [
      factsSection(item),
      stageSection(item, ['excel', 'pdf', 'word']),
      slopeSection(item, true),
      slopeSection(item, false),
      matrixSection(item),
      sortedSection(item),
      stageSection(item, ['csv']),
    ],
    documentTitle: 'IVRT 体外释放试验 - 统计分析报告',
    page: {
      orientation: 'portrait',
      footer: { text: 'IVRT Statistical Analysis Report  |  Page {page} / {pages}', align: 'center', bottom: 7 },
      pdf: { margin: 14, titleY: 15, metaY: 22, contentY: 32, gap: 8, headingGap: 4, pageTop: 15 },
      wordMargins: { top: 1000, bottom: 1000, left: 1200, right: 1200 },
    },
    csv: { eol: '\r\n' },
    theme: { font: 'Microsoft YaHei', border: byFormat({ word: 'D1D5DB' }) },
  }
}

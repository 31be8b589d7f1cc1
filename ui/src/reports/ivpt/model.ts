// The IVPT report of one file as one model: a three-line CSV (header, AMT, Jmax); a workbook with
// the sheets "统计结果", "原始数据" and "计算过程"; an English A4-landscape PDF; a Word document
// with numbered chapters. AMT always comes before Jmax. Values the calculation could not form
// (no interval: the stand-ins of the record) are written "N/A" with the reason. A result calculated
// with rows labelled neither T nor R carries the detail view's notice on them in every format.
import type { IvptDonorSummary, IvptRawDataRow, IvptResult } from '../../api/command-bridge'
import { boundPasses, estimateFormed, figurePlaces, intervalInRange, isBalanced, isSabe, NO_ESTIMATE_REASON, pointInRange, shownResult } from '../../pages/IVPT/display'
import { resultLabelNotice } from '../../pages/IVPT/labels'
import { countDifference, difference, sabeX, sabeXBeta, sabeY } from '../../pages/IVPT/numbers'
import type { IvptFileResult } from '../../pages/IVPT/run'
import { storedDecimalPlaces } from '../../pages/IVPT/settings'
import { byFormat, cell, heading, numText, only, row, table, text, type Block, type Cell, type ReportModel, type ReportOptions, type Row, type Section, type Style, type Text } from '../model'
import { formatIvptReportNumber, valueList } from './numbers'

// ---------------------------------------------------------------- colours

const BLUE = '2563EB'
const PASS = { color: '15803D', fill: 'DCFCE7' }
const FAIL = { color: 'DC2626', fill: 'FEE2E2' }
const SABE = { color: 'C2410C', fill: 'FFF7ED' }
const ABE = { color: '166534', fill: 'F0FDF4' }
const STEP_BLUE = '1D4ED8'
const STEP_PURPLE = '7C3AED'
const RAW_FILL = 'EFF6FF'
const SUMMARY_FILL = 'F8FAFC'
const TEST_FILL = 'EFF6FF'
const OTHER_FILL = 'FFF7ED'
const ENDPOINT_FILL: Record<string, string> = { Jmax: 'EEF2FF', AMT: 'ECFDF5' }
const GREY = '6B7280'
const NOTICE = { color: '92400E', fill: 'FFFBEB' }
const DONOR_HEAD = '64748B'

/** Zh text for CSV, Excel and Word, English for the PDF; Word may differ. */
const zhEn = (zh: string, en: string, word?: string): Text => byFormat(word === undefined ? { pdf: en } : { pdf: en, word }, zh)

const verdictOf = (pass: boolean) => (pass ? PASS : FAIL)

/** Body cells of the workbook: the normal and the number font at 10 points. */
const EXCEL_BODY: Style = { size: 10 }

/** A chapter heading of the Word document (11 points). */
const chapter = (t: string): Block => heading(t, { ...only('word'), style: { size: 11 } })

/**
 * A styled line of the workbook (title, section and step titles, verdicts): one cell merged over
 * `span` columns. It is written as a table row so that, like every other styled cell of the
 * workbook, each of its cells carries the thin border; free rows between blocks stay empty because
 * they are the gaps between sections, never cells.
 */
const excelLine = (t: string, style: Style, span: number): Block => table([row([{ text: t, style, span }])], only('excel'))

// ---------------------------------------------------------------- number cells

type Figure = 'swr' | 'pointEst' | 'ci90Lower' | 'ci90Upper' | 'ub'

interface Numbers {
  places: number
  /** The number text ("N/A" for none). */
  t(value: unknown, places?: number): string
  /** A cell with the number text; Excel stores the text read back as a number (text "N/A"). */
  n(value: unknown, places?: number, style?: Style): Cell
  /** The text of sWR, the point estimate, an interval end or the bound, with the digits that decide its method or verdict. */
  f(r: IvptResult, figure: Figure): string
  /** The cell of sWR, the point estimate, an interval end or the bound, with the digits that decide its method or verdict. */
  fn(r: IvptResult, figure: Figure): Cell
}

/** The style of number cells; shared, as a raw-data table has thousands of them (styles are never changed). */
const NUMBER_STYLE: Style = { mono: true, align: 'center' }

function numbers(places: number): Numbers {
  const t = (value: unknown, p?: number) => formatIvptReportNumber(value, p ?? places)
  const n = (value: unknown, p?: number, style?: Style): Cell => {
    const textValue = t(value, p)
    const cellStyle = style ? { ...NUMBER_STYLE, ...style } : NUMBER_STYLE
    return textValue === 'N/A' ? { text: textValue, style: cellStyle } : { text: textValue, style: cellStyle, value: Number(textValue) }
  }
  // Where the setting's decimals would make a figure read as the other side of its limit than its
  // verdict (0.7999 as 0.8 beside 否), or sWR as the other side of 0.294 than its method, it gets
  // the decimals that show it (figurePlaces).
  const f = (r: IvptResult, figure: Figure) => t(r[figure], figurePlaces(r, places)[figure])
  const fn = (r: IvptResult, figure: Figure) => n(r[figure], figurePlaces(r, places)[figure])
  return { places, t, n, f, fn }
}

/** An integer of the record as a numeric cell ("N/A" when missing). */
const count = (value: unknown, style?: Style): Cell => {
  const cellStyle = style ? { ...NUMBER_STYLE, ...style } : NUMBER_STYLE
  return typeof value === 'number' && Number.isFinite(value) ? { text: String(value), value, style: cellStyle } : { text: 'N/A', style: cellStyle }
}

const replicatesText = (r: IvptResult) => (typeof r.replicates === 'number' && r.replicates > 0 ? String(r.replicates) : 'N/A')

// ---------------------------------------------------------------- shared texts

const methodName = (r: IvptResult) => (isSabe(r) ? 'SABE' : 'ABE')

const conclusionZh = (r: IvptResult) =>
  r.beConclusion
    ? `✓ ${r.endpoint}: 生物等效性成立 (PASS) - 使用 ${methodName(r)} 方法`
    : `✗ ${r.endpoint}: 生物等效性不成立 (FAIL) - 使用 ${methodName(r)} 方法`

const conclusionEn = (r: IvptResult, prefix: string, suffix: string) =>
  r.beConclusion
    ? `${prefix}${r.endpoint}${prefix ? ' ' : ': '}Bioequivalence ESTABLISHED (PASS) - ${methodName(r)}${suffix}`
    : `${prefix}${r.endpoint}${prefix ? ' ' : ': '}Bioequivalence NOT established (FAIL) - ${methodName(r)}${suffix}`

const noEstimateLines = (r: IvptResult, span: number): Block[] => [
  excelLine(`${r.endpoint}: ${NO_ESTIMATE_REASON}`, { color: FAIL.color, bold: true }, span),
  text([zhEn(`${r.endpoint}: ${NO_ESTIMATE_REASON}`, `${r.endpoint}: No treatment effect could be estimated (无法估计处理效应): fewer than two donors have both T and R data.`)], {
    ...only('pdf', 'word'),
    style: byFormat({ pdf: { color: FAIL.color, size: 9 }, word: { color: FAIL.color, bold: true } }),
  }),
]

// ---------------------------------------------------------------- rows of other labels

/** Width of the summary sheet's columns A to K together, in characters. */
const SUMMARY_WIDTH = 172
/** Characters that take two columns' width (CJK, full-width forms). */
const WIDE = /[\u1100-\u115f\u2e80-\ua4cf\uac00-\ud7a3\uf900-\ufaff\ufe30-\ufe4f\uff00-\uff60\uffe0-\uffe6]/u

/**
 * The height of a merged row that wraps `text` over `width` characters: Excel does not grow a
 * merged row to its text, so the workbook gives it the height of the lines it takes (15 points a
 * line at 10 points, and a little room).
 */
function wrappedRowHeight(text: string, width: number): number {
  let columns = 0
  for (const ch of text) columns += WIDE.test(ch) ? 2 : 1
  return Math.max(1, Math.ceil(columns / width)) * 15 + 6
}

/**
 * The notice on rows labelled neither T nor R, worded as the detail view words it: in the workbook
 * under the source line, in the PDF and Word documents above the summary, in the CSV after it.
 */
function noticeBlocks(notice: string | null): { excel: Block[]; document: Block[]; csv: Section[] } {
  if (notice === null) return { excel: [], document: [], csv: [] }
  return {
    excel: [excelLine(notice, { size: 10, color: NOTICE.color, fill: NOTICE.fill, wrap: true, align: 'left', height: wrappedRowHeight(notice, SUMMARY_WIDTH) }, SUMMARY_SPAN)],
    document: [
      text([notice], {
        ...only('pdf', 'word'),
        style: byFormat({ pdf: { color: NOTICE.color, size: 9 }, word: { color: NOTICE.color, fill: NOTICE.fill, size: 9 } }),
      }),
    ],
    csv: [{ ...only('csv'), blocks: [text([notice])] }],
  }
}

// ---------------------------------------------------------------- summary

const SUMMARY_SPAN = 11
const TITLE_ZH = 'IVPT 体外渗透试验 - 生物等效性统计分析报告'
const TITLE_EXCEL: Style = { bold: true, size: 14, height: 36, align: 'center' }
const META_EXCEL: Style = { size: 9, color: GREY, height: 22, align: 'center' }

/** The workbook's first sheet opens with the title and the source line, then one free row. */
function excelOpening(meta: string, notice: Block[]): Section {
  return {
    ...only('excel'),
    sheet: { name: '统计结果', span: SUMMARY_SPAN, widths: [18, 14, 16, 16, 16, 16, 16, 16, 16, 16, 12], defaultWidth: 16 },
    blocks: [excelLine(TITLE_ZH, TITLE_EXCEL, SUMMARY_SPAN), excelLine(meta, META_EXCEL, SUMMARY_SPAN), ...notice],
  }
}

const CSV_HEADER = ['Endpoint', 'Swr', 'Ihat', 'TestMean', 'RefMean', 'PointEstimate', 'UpperBound', 'CI_Lower', 'CI_Upper', 'Conclusion']

function csvSection(results: IvptResult[], num: Numbers): Section {
  const n = (value: unknown) => numText(num.t(value))
  const line = (r: IvptResult) => [
    r.endpoint,
    numText(num.f(r, 'swr')),
    n(r.ihat),
    n(r.testMean),
    n(r.refMean),
    numText(num.f(r, 'pointEst')),
    r.ub === null || r.ub === undefined ? '' : numText(num.f(r, 'ub')),
    numText(num.f(r, 'ci90Lower')),
    numText(num.f(r, 'ci90Upper')),
    r.beConclusion ? '通过' : '未通过',
  ]
  return { ...only('csv'), blocks: [table(results.map(line), { head: [CSV_HEADER] })] }
}

const SUMMARY_HEAD: Text[] = [
  'Endpoint',
  zhEn('数据类型', 'Data Type'),
  'Swr',
  zhEn('Î (Ihat)', 'Ihat'),
  zhEn('Test均值', 'Test Mean'),
  zhEn('Ref均值', 'Ref Mean'),
  zhEn('点估计(GMR)', 'GMR'),
  zhEn('90% CI 下限', '90% CI Lower', '90% CI下限'),
  zhEn('90% CI 上限', '90% CI Upper', '90% CI上限'),
  'UB',
  zhEn('结论', 'Conclusion'),
]

const HEAD_STYLE = byFormat<Style | undefined>({
  excel: { bold: true, color: 'FFFFFF', fill: BLUE, align: 'center', size: 10, height: 28 },
  pdf: { fill: BLUE, size: 8, bold: true, align: 'center' },
  word: { fill: BLUE },
})

/** The endpoint and the data type: the workbook's summary rows are wholly in the number font. */
const SUMMARY_TEXT = byFormat<Style | undefined>({ excel: { mono: true, align: 'center' } }, { align: 'center' })

function summarySection(results: IvptResult[], num: Numbers, notice: Block[]): Section {
  const line = (r: IvptResult): Row => {
    const v = verdictOf(r.beConclusion === true)
    return row([
      cell(r.endpoint, SUMMARY_TEXT),
      cell(r.dataType ?? 'N/A', SUMMARY_TEXT),
      num.fn(r, 'swr'),
      num.n(r.ihat),
      num.n(r.testMean),
      num.n(r.refMean),
      num.fn(r, 'pointEst'),
      num.fn(r, 'ci90Lower'),
      num.fn(r, 'ci90Upper'),
      num.fn(r, 'ub'),
      cell(zhEn(r.beConclusion ? '通过' : '未通过', r.beConclusion ? 'PASS' : 'FAIL'), { bold: true, mono: true, align: 'center', color: v.color, fill: v.fill }),
    ])
  }
  return {
    ...only('excel', 'pdf', 'word'),
    blocks: [
      ...notice,
      chapter('一、统计结果汇总'),
      table(results.map(line), { head: [SUMMARY_HEAD.map((h) => cell(h))], headStyle: HEAD_STYLE, bodyStyle: byFormat({ excel: EXCEL_BODY, pdf: { size: 8 } }) }),
      ...results.filter((r) => !estimateFormed(r)).flatMap((r) => noEstimateLines(r, SUMMARY_SPAN)),
    ],
  }
}

// ---------------------------------------------------------------- parameters per endpoint

const BREAK_PARAMETERS = 160

function parameterSection(r: IvptResult, num: Numbers): Section {
  const sabe = isSabe(r)
  const tone = sabe ? SABE : ABE
  const ubText = boundPasses(r) ? '是 (通过)' : '否 (未通过)'
  const text6 = (v: string): Cell => cell(v, { mono: true, align: 'center' })
  const label = (t: string): Cell => cell(t, { align: 'left' })

  // Excel: three label–value pairs per row.
  const pairs: Array<[string, Cell]> = [
    ['N_total', count(r.nTotal)],
    ['N_donors (nd)', count(r.nDonors)],
    ['N_test', count(r.nTest)],
    ['N_ref', count(r.nRef)],
    ['r* (总重复数)', count(r.rStar)],
    ['Replicates (r)', replicatesText(r) === 'N/A' ? text6('N/A') : count(r.replicates)],
    ['df', num.n(r.df, 2)],
    ['SE', text6(num.t(r.se))],
    ['t(0.90, df)', text6(num.t(r.tValue90))],
    ['t(0.95, df)', text6(num.t(r.tValue95))],
    ['Swr', text6(num.f(r, 'swr'))],
    ['Swr²', text6(num.t(r.swr2))],
    ['θ (Theta)', text6(num.t(r.theta))],
    ['σ_W0', text6('0.25')],
    ['Î (Ihat)', text6(num.t(r.ihat))],
    ['GMR (点估计)', text6(num.f(r, 'pointEst'))],
    ['90% CI Lower', text6(num.f(r, 'ci90Lower'))],
    ['90% CI Upper', text6(num.f(r, 'ci90Upper'))],
  ]
  if (sabe) pairs.push(['Upper Bound (UB)', text6(num.f(r, 'ub'))], ['UB ≤ 0 ?', text6(ubText)])
  const excelRows: Row[] = []
  for (let i = 0; i < pairs.length; i += 3) excelRows.push(row(pairs.slice(i, i + 3).flatMap(([l, v]) => [label(l), v])))

  // PDF: six fixed rows of three pairs.
  const p = (l: string, v: string): Cell[] => [cell(l), cell(v)]
  const pdfRows: Row[] = [
    row([...p('N_total', String(r.nTotal ?? 'N/A')), ...p('N_donors', String(r.nDonors ?? 'N/A')), ...p('N_test', String(r.nTest ?? 'N/A'))]),
    row([...p('N_ref', String(r.nRef ?? 'N/A')), ...p('r*', String(r.rStar ?? 'N/A')), ...p('df', num.t(r.df, 2))]),
    row([...p('Swr', num.f(r, 'swr')), ...p('Swr^2', num.t(r.swr2)), ...p('SE', num.t(r.se))]),
    row([...p('Ihat', num.t(r.ihat)), ...p('GMR', num.f(r, 'pointEst')), ...p('Theta', num.t(r.theta))]),
    row([...p('t(0.90,df)', num.t(r.tValue90)), ...p('t(0.95,df)', num.t(r.tValue95)), ...p('sigma_W0', '0.25')]),
    row([...p('90% CI Lower', num.f(r, 'ci90Lower')), ...p('90% CI Upper', num.f(r, 'ci90Upper')), ...(sabe ? p('UB', num.f(r, 'ub')) : p('', ''))]),
  ]

  // Word: one label–value pair per row.
  const w = (l: string, v: string): Row => row([l, v])
  const wordRows: Row[] = [
    w('N_total (总数据点)', String(r.nTotal ?? 'N/A')),
    w('N_donors (供体数)', String(r.nDonors ?? 'N/A')),
    w('N_test (Test组)', String(r.nTest ?? 'N/A')),
    w('N_ref (Ref组)', String(r.nRef ?? 'N/A')),
    w('r* (总重复数)', String(r.rStar ?? 'N/A')),
    w('Replicates (r)', replicatesText(r)),
    w('df (自由度)', num.t(r.df, 2)),
    w('SE (标准误)', num.t(r.se)),
    w('t(0.90, df)', num.t(r.tValue90)),
    w('t(0.95, df)', num.t(r.tValue95)),
    w('Swr', num.f(r, 'swr')),
    w('Swr²', num.t(r.swr2)),
    w('θ (Theta)', num.t(r.theta)),
    w('σ_W0', '0.25'),
    w('Î (Ihat)', num.t(r.ihat)),
    w('GMR (点估计)', num.f(r, 'pointEst')),
    w('90% CI 下限', num.f(r, 'ci90Lower')),
    w('90% CI 上限', num.f(r, 'ci90Upper')),
  ]
  if (sabe) wordRows.push(w('Upper Bound (UB)', num.f(r, 'ub')), w('UB ≤ 0 ?', ubText))

  const methodZh = sabe ? 'SABE (高变异)' : 'ABE (常规变异)'
  const methodEn = sabe ? 'SABE (High Variability)' : 'ABE (Standard Variability)'
  const v = verdictOf(r.beConclusion === true)
  return {
    ...only('excel', 'pdf', 'word'),
    pdf: { breakBelow: BREAK_PARAMETERS },
    blocks: [
      excelLine(`${r.endpoint} - ${methodZh}`, { bold: true, size: 11, color: tone.color, fill: tone.fill, height: 26 }, SUMMARY_SPAN),
      heading(zhEn('', `${r.endpoint} - ${methodEn}`, `二、${r.endpoint} 详细参数 - ${methodZh}`), {
        ...only('pdf', 'word'),
        style: byFormat({ pdf: { bold: true, size: 11 }, word: { size: 11, color: tone.color } }),
      }),
      table(excelRows, {
        ...only('excel'),
        head: [['参数', '值', '参数', '值', '参数', '值']],
        headStyle: { ...EXCEL_BODY, bold: true, align: 'center', fill: SUMMARY_FILL },
        bodyStyle: EXCEL_BODY,
      }),
      table(pdfRows, {
        ...only('pdf'),
        head: [['Parameter', 'Value', 'Parameter', 'Value', 'Parameter', 'Value']],
        headStyle: { fill: tone.color, size: 7.5 },
        bodyStyle: { size: 7.5 },
        columnStyles: [
          { bold: true, align: 'left' },
          { mono: true, align: 'center' },
          { bold: true, align: 'left' },
          { mono: true, align: 'center' },
          { bold: true, align: 'left' },
          { mono: true, align: 'center' },
        ],
      }),
      table(wordRows, {
        ...only('word'),
        head: [['参数', '值']],
        headStyle: { fill: BLUE },
        columnStyles: [
          { bold: true, align: 'left' },
          { mono: true, align: 'left' },
        ],
        wordColumnWidths: [3200, undefined],
      }),
      ...(estimateFormed(r) ? [] : noEstimateLines(r, SUMMARY_SPAN)),
      text([zhEn(conclusionZh(r), conclusionEn(r, '', ' method'))], {
        ...only('pdf', 'word'),
        pdfGap: 4,
        style: byFormat({ pdf: { bold: true, size: 9, color: v.color }, word: { bold: true, size: 10, color: v.color, fill: v.fill } }),
      }),
    ],
  }
}

// ---------------------------------------------------------------- raw data

const compareText = (a: string, b: string) => a.localeCompare(b)

/** Raw rows by donor, then label (locale order), then replicate. */
export function sortedRawRows(rows: readonly IvptRawDataRow[]): IvptRawDataRow[] {
  return [...rows].sort((a, b) => a.donor - b.donor || compareText(a.treat, b.treat) || a.replicate - b.replicate)
}

const RAW_SPAN = 7
const RAW_HEAD = ['Donor', 'Replicate', 'Treatment', zhEn('原始值', 'Raw Value'), zhEn('ln(原始值)', 'ln(Value)')]

function rawSections(results: IvptResult[], num: Numbers, wordChapter: boolean): Section[] {
  const withRows = results.filter((r) => (r.rawData?.length ?? 0) > 0)
  const sections: Section[] = []
  withRows.forEach((r, i) => {
    const treatStyle = (fill: string) => byFormat<Style>({ word: { bold: true, fill, align: 'center' } }, { fill, align: 'center' })
    const testStyle = treatStyle(TEST_FILL)
    const otherStyle = treatStyle(OTHER_FILL)
    const rows = sortedRawRows(r.rawData ?? []).map((raw) => {
      return row([
        count(raw.donor),
        count(raw.replicate),
        cell(raw.treat, raw.treat === 'T' ? testStyle : otherStyle),
        num.n(raw.value),
        num.n(raw.logValue),
      ])
    })
    sections.push({
      option: 'rawData',
      ...(i === 0 ? { sheet: { name: '原始数据', span: RAW_SPAN, widths: [10, 14, 14, 16, 16, 16, 24, 24], defaultWidth: 14 } } : {}),
      pdf: { newPage: true },
      blocks: [
        ...(i === 0 && wordChapter ? [chapter('三、原始数据')] : []),
        excelLine(`${r.endpoint} 原始数据 (${r.dataType})`, { bold: true, size: 11, fill: RAW_FILL, height: 26 }, RAW_SPAN),
        heading(byFormat({ excel: '', pdf: `${r.endpoint} Raw Data (${r.dataType})` }, `${r.endpoint} 原始数据 (${r.dataType})`), {
          style: byFormat({ pdf: { bold: true, size: 13 }, word: { size: 10 } }),
        }),
        table(rows, { head: [RAW_HEAD.map((h) => cell(h))], headStyle: HEAD_STYLE, bodyStyle: byFormat({ excel: EXCEL_BODY }) }),
      ],
    })
    const donors = r.donorSummary ?? []
    if (donors.length > 0) sections.push(donorSection(r, donors, num))
  })
  return sections
}

function donorSection(r: IvptResult, donors: readonly IvptDonorSummary[], num: Numbers): Section {
  const ij = (d: IvptDonorSummary) => difference(d.testLogMean, d.refLogMean)
  const common = (d: IvptDonorSummary): Cell[] => [count(d.donor), num.n(d.testMean), num.n(d.refMean), num.n(d.testLogMean), num.n(d.refLogMean), num.n(ij(d))]
  const small: Style = { size: 9, wrap: true, align: 'left' }
  return {
    option: 'rawData',
    gap: 2,
    pdf: { breakBelow: 140 },
    blocks: [
      excelLine(`${r.endpoint} 按供体汇总`, { bold: true, size: 11, fill: SUMMARY_FILL, height: 24 }, RAW_SPAN),
      heading(byFormat({ excel: '', pdf: `${r.endpoint} Donor Summary` }, `${r.endpoint} 按供体汇总`), {
        style: byFormat({ pdf: { bold: true, size: 11 }, word: { size: 10 } }),
      }),
      table(
        donors.map((d) => row([...common(d), cell(valueList(d.testValues, num.places), small), cell(valueList(d.refValues, num.places), small)])),
        {
          ...only('excel'),
          head: [['Donor', 'Test均值', 'Ref均值', 'Test ln均值', 'Ref ln均值', 'Ij (T-R差值)', 'T组数据', 'R组数据']],
          headStyle: HEAD_STYLE,
          bodyStyle: EXCEL_BODY,
        },
      ),
      table(
        donors.map((d) => row(common(d))),
        {
          ...only('pdf', 'word'),
          head: [[cell('Donor'), cell(zhEn('Test均值', 'Test Mean')), cell(zhEn('Ref均值', 'Ref Mean')), cell(zhEn('Test ln均值', 'Test ln Mean')), cell(zhEn('Ref ln均值', 'Ref ln Mean')), cell(zhEn('Ij (T-R)', 'Ij (T-R)'))]],
          headStyle: byFormat({ pdf: { fill: DONOR_HEAD }, word: { fill: BLUE } }),
        },
      ),
    ],
  }
}

// ---------------------------------------------------------------- calculation process

interface StepRow {
  zh: string
  en: string
  /** Word label when it differs from the Excel one. */
  word?: string
  value: Text
  /** Excel numeric cell (r*, n, r* − n, df). */
  numeric?: Cell
  style?: Style
  /** Word only, on top of `style`. */
  wordStyle?: Style
}

/** A label–value row: in Excel the value spans B to F; PDF and Word have two columns. */
function stepRows(rows: StepRow[]): Row[] {
  return rows.flatMap((s) => {
    const base: Style = { mono: true, align: 'left', ...s.style }
    const excelValue: Cell = s.numeric ? { ...s.numeric, style: base, span: 5 } : { text: s.value, style: base, span: 5 }
    const otherValue: Cell = { text: s.numeric ? s.numeric.text : s.value, style: byFormat({ word: { ...base, ...s.wordStyle } }, base) }
    return [
      row([cell(s.zh, { align: 'left' }), excelValue], only('excel')),
      row([cell(zhEn(s.zh, s.en, s.word ?? s.zh)), otherValue], only('pdf', 'word')),
    ]
  })
}

function stepTable(rows: StepRow[]): Block {
  return table(stepRows(rows), {
    head: [row(['项目', '值'], only('word'))],
    headStyle: byFormat({ word: { fill: BLUE } }),
    columnStyles: byFormat({ pdf: [{ bold: true }, { mono: true }], word: [{ bold: true, align: 'left' }, { mono: true, align: 'left' }] }),
    bodyStyle: byFormat({ excel: EXCEL_BODY, pdf: { size: 8 } }),
    pdfColumnWidths: [55, undefined],
  })
}

const PROCESS_SPAN = 6

const stepHeading = (zh: string, en: string, color: string, word?: string): Block[] => [
  excelLine(zh, { bold: true, size: 11, color }, PROCESS_SPAN),
  heading(byFormat({ excel: '', pdf: en, word: word ?? zh }, zh), {
    style: byFormat({ pdf: { bold: true, size: 11, color }, word: { size: 10, color } }),
  }),
]

function processSections(r: IvptResult, num: Numbers): Section[] {
  const sabe = isSabe(r)
  const tone = sabe ? SABE : ABE
  const balanced = isBalanced(r.dataType)
  const v = verdictOf(r.beConclusion === true)
  const verdictStyle = (pass: boolean): Style => ({ bold: true, color: verdictOf(pass).color })
  const dfCell = num.n(r.df, 2, { align: 'left' })

  const step1: StepRow[] = [
    { zh: '公式', en: 'Formula', value: zhEn('Swr = sqrt( Σ(Rij - R̄.j)² / (r* - n) )', 'Swr = sqrt( sum(Rij - Rbar_j)^2 / (r* - n) )') },
    { zh: '参比制剂总数据点 (r*)', en: 'r* (total ref replicates)', value: String(r.rStar ?? 'N/A'), numeric: count(r.rStar, { align: 'left' }) },
    { zh: '供体数 (n)', en: 'n (donors)', value: String(r.nDonors ?? 'N/A'), numeric: count(r.nDonors, { align: 'left' }) },
    {
      zh: '自由度 (r* - n)',
      en: 'df (r* - n)',
      value: String(countDifference(r.rStar, r.nDonors) ?? 'N/A'),
      numeric: count(countDifference(r.rStar, r.nDonors), { align: 'left' }),
    },
    { zh: 'Swr²', en: 'Swr^2', value: num.t(r.swr2) },
    { zh: 'Swr', en: 'Swr', value: num.f(r, 'swr') },
    {
      zh: '判定',
      en: 'Decision',
      value: sabe
        ? zhEn('Swr ≥ 0.294 → 使用 SABE 方法 (高变异)', 'Swr >= 0.294 -> SABE (High Variability)', 'Swr ≥ 0.294 → SABE 方法 (高变异)')
        : zhEn('Swr < 0.294 → 使用 ABE 方法 (常规变异)', 'Swr < 0.294 -> ABE (Standard Variability)', 'Swr < 0.294 → ABE 方法 (常规变异)'),
      style: { bold: true, color: tone.color },
    },
  ]
  const step2: StepRow[] = [
    { zh: '数据类型', en: 'Data Type', value: zhEn(balanced ? '平衡数据 (Balanced)' : '非平衡数据 (Unbalanced)', balanced ? 'Balanced' : 'Unbalanced') },
    {
      zh: '方法',
      en: 'Method',
      value: balanced
        ? zhEn('Ij = mean(Tij) - mean(Rij), Î = mean(Ij)', 'Ij = mean(Tij) - mean(Rij), Ihat = mean(Ij)')
        : zhEn('OLS 回归: Y = Xβ + ε, Î = β_treat', 'OLS: Y = Xb + e, Ihat = b_treat', 'OLS: Y = Xβ + ε, Î = β_treat'),
    },
    { zh: 'Î (Ihat)', en: 'Ihat', value: num.t(r.ihat) },
    { zh: 'SE(Î)', en: 'SE(Ihat)', value: num.t(r.se) },
    { zh: '自由度 (df)', en: 'df', value: num.t(r.df, 2), numeric: dfCell },
    { zh: 'GMR = exp(Î)', en: 'GMR = exp(Ihat)', value: num.f(r, 'pointEst') },
    { zh: 'Test 均值 (几何)', en: 'Test Mean (geometric)', value: num.t(r.testMean) },
    { zh: 'Ref 均值 (几何)', en: 'Ref Mean (geometric)', value: num.t(r.refMean) },
    { zh: 't(0.90, df)', en: 't(0.90, df)', value: num.t(r.tValue90) },
    { zh: 't(0.95, df)', en: 't(0.95, df)', value: num.t(r.tValue95) },
  ]
  const gmr = num.f(r, 'pointEst')
  const step3: StepRow[] = sabe
    ? [
        { zh: '公式', en: 'Formula', value: zhEn('UB = X + Y + sign(V)·√|V|', 'UB = X + Y + sign(V) * sqrt(|V|)') },
        { zh: 'X = Î² - SE²', en: 'X = Ihat^2 - SE^2', value: num.t(sabeX(r.ihat, r.se)) },
        { zh: 'Y = -θ · Swr²', en: 'Y = -theta * Swr^2', value: num.t(sabeY(r.theta, r.swr2)) },
        { zh: "X'β = (|Î| + t · SE)²", en: "X'beta = (|Ihat| + t*SE)^2", word: "X'β = (|Î| + t·SE)²", value: num.t(sabeXBeta(r.ihat, r.tValue90, r.se)) },
        { zh: 'θ', en: 'theta', value: num.t(r.theta) },
        { zh: 'Upper Bound (UB)', en: 'Upper Bound (UB)', value: num.f(r, 'ub') },
        {
          zh: 'UB ≤ 0 ?',
          en: 'UB <= 0 ?',
          value: boundPasses(r) ? zhEn('是 → 通过 SABE 上界检验', 'YES -> PASS') : zhEn('否 → 未通过 SABE 上界检验', 'NO -> FAIL'),
          style: verdictStyle(boundPasses(r)),
        },
        {
          zh: '0.80 ≤ GMR ≤ 1.25 ?',
          en: '0.80 <= GMR <= 1.25 ?',
          value: pointInRange(r) ? zhEn(`是 (GMR = ${gmr})`, `YES (GMR=${gmr})`) : zhEn(`否 (GMR = ${gmr})`, `NO (GMR=${gmr})`),
          wordStyle: verdictStyle(pointInRange(r)),
        },
      ]
    : [
        { zh: '公式', en: 'Formula', value: zhEn('90% CI = exp(Î ± t(0.90, df) · SE)', '90% CI = exp(Ihat +/- t(0.90,df) * SE)') },
        { zh: 'Î', en: 'Ihat', value: num.t(r.ihat) },
        { zh: 'SE', en: 'SE', value: num.t(r.se) },
        { zh: 't(0.90, df)', en: 't(0.90, df)', value: num.t(r.tValue90) },
        { zh: '90% CI Lower', en: '90% CI Lower', value: num.f(r, 'ci90Lower') },
        { zh: '90% CI Upper', en: '90% CI Upper', value: num.f(r, 'ci90Upper') },
        {
          zh: 'CI 在 [0.80, 1.25] 内?',
          en: 'CI in [0.80, 1.25]?',
          value: intervalInRange(r) ? zhEn('是 → 通过 ABE 检验', 'YES -> PASS') : zhEn('否 → 未通过 ABE 检验', 'NO -> FAIL'),
          style: verdictStyle(intervalInRange(r)),
        },
      ]

  // One section per step: in the workbook the free row after each step is the gap between
  // sections (two after the verdict, before the next endpoint); PDF and Word run on unchanged.
  const part = (blocks: Block[], gap = 1, first = false): Section => ({
    option: 'calculationProcess',
    gap: byFormat({ excel: gap }),
    ...(first ? { pdf: { newPage: true } } : {}),
    blocks,
  })
  return [
    part(
      [
        excelLine(`▶ ${r.endpoint} 计算过程`, { bold: true, size: 12, height: 30, fill: ENDPOINT_FILL[r.endpoint] }, PROCESS_SPAN),
        heading(`${r.endpoint} Calculation Process`, { ...only('pdf'), style: { bold: true, size: 14 } }),
        text([`▶ ${r.endpoint} 计算过程`], { ...only('word'), style: { bold: true, size: 11, fill: ENDPOINT_FILL[r.endpoint] } }),
      ],
      1,
      true,
    ),
    part([...stepHeading('Step 1: 计算参比制剂内变异 (Swr)', 'Step 1: Reference Variability (Swr)', STEP_BLUE), stepTable(step1)]),
    part([
      ...stepHeading('Step 2: 计算点估计及标准误', 'Step 2: Point Estimate & Standard Error', STEP_BLUE),
      stepTable(step2),
      ...(estimateFormed(r) ? [] : noEstimateLines(r, PROCESS_SPAN)),
    ]),
    part([
      ...(sabe
        ? stepHeading("Step 3: SABE Upper Bound (Howe's Approximation)", "Step 3: SABE Upper Bound (Howe's Approximation)", SABE.color)
        : stepHeading('Step 3: ABE 置信区间', 'Step 3: ABE Confidence Interval', ABE.color)),
      stepTable(step3),
    ]),
    part(
      [
        ...stepHeading('Step 4: BE 判定结论', '', STEP_PURPLE, ''),
        excelLine(conclusionZh(r), { bold: true, size: 11, color: v.color, fill: v.fill, height: 28 }, PROCESS_SPAN),
        text([conclusionEn(r, 'Conclusion: ', '')], { ...only('pdf'), style: { bold: true, size: 10, color: v.color } }),
        text([conclusionZh(r)], { ...only('word'), style: { bold: true, size: 10, color: v.color, fill: v.fill } }),
      ],
      2,
    ),
  ]
}

function processOpening(wordChapter: string): Section {
  return {
    option: 'calculationProcess',
    sheet: { name: '计算过程', span: PROCESS_SPAN, widths: [28, 18, 18, 18, 18, 18], defaultWidth: 20 },
    blocks: [excelLine('IVPT 生物等效性统计分析 - 详细计算过程', TITLE_EXCEL, PROCESS_SPAN), chapter(wordChapter)],
  }
}

// ---------------------------------------------------------------- the model

export function buildIvptModel(result: IvptFileResult, options: ReportOptions = {}, places: number = storedDecimalPlaces()): ReportModel {
  const num = numbers(places)
  const endpoints = [shownResult(result.details.amt), shownResult(result.details.jmax)]
  const verdictZh = result.pass ? '通过 (PASS)' : '未通过 (FAIL)'
  const metaZh = `源文件: ${result.fileName}    |    计算时间: ${result.timestamp}    |    总结论: ${verdictZh}`
  const raw = options.includeRawData === true
  const notice = noticeBlocks(resultLabelNotice(result))

  return {
    // The workbook writes its title and source line itself (excelOpening), bordered like its other styled cells.
    title: byFormat({ csv: '', excel: '', pdf: 'IVPT Bioequivalence Statistical Analysis Report' }, TITLE_ZH),
    titleStyle: byFormat({ pdf: { bold: true, size: 18 }, word: { bold: true, size: 16 } }),
    meta: [byFormat({ csv: '', excel: '', pdf: `Source: ${result.fileName}  |  Time: ${result.timestamp}  |  Conclusion: ${result.pass ? 'PASS' : 'FAIL'}` }, metaZh)],
    metaStyle: byFormat({ pdf: { size: 9, color: '646464' }, word: { size: 8, color: GREY } }),
    documentTitle: `IVPT Report - ${result.fileName}`,
    sections: [
      csvSection(endpoints, num),
      ...notice.csv,
      excelOpening(metaZh, notice.excel),
      summarySection(endpoints, num, notice.document),
      ...endpoints.map((r) => parameterSection(r, num)),
      ...rawSections(endpoints, num, true),
      processOpening(raw ? '四、详细计算过程' : '三、详细计算过程'),
      ...endpoints.flatMap((r) => processSections(r, num)),
    ],
    page: {
      orientation: 'landscape',
      footer: { text: byFormat({ pdf: 'Page {page} / {pages}' }, ''), align: 'right', bottom: 6 },
      pdf: { margin: 14, titleY: 18, metaY: 26, contentY: 32, gap: 8, headingGap: 4, pageTop: 15 },
    },
    theme: { font: 'Microsoft YaHei', border: 'D1D5DB', headingSpacing: { before: 15, after: 5 } },
  }
}

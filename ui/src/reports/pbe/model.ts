// The PBE report of one result as one model: the CSV as "Parameter,Value" lines with both
// criteria, the PDF in English (landscape), the workbook and the Word document in Chinese. The raw
// rows and the explained steps are the options "rawData" and "calculationProcess" (not in the CSV).
import { formatPbeReportFixed as fixed, formatPbeReportNumber as num, stepValueText } from '../../pages/PBE/format'
import { orderedStepResults } from '../../pages/PBE/formulas'
import { rowCell } from '../../pages/PBE/codes'
import { findingReason, keptLeftOutRows, keptUnreadRows, resultNotices, type RowErrorSummary } from '../../pages/PBE/rowErrors'
import { leftOutFinding } from '../../pages/PBE/workbook'
import {
  boundMet,
  criteria,
  decidingFigures,
  stepNumberOf,
  type Criterion,
  type PbeResultItem,
} from '../../pages/PBE/resultItem'
import { byFormat, cell, heading, numText, only, row, table, text, type Block, type Cell, type ReportModel, type Row, type Section, type SheetSpec, type Style, type Text, type Varies } from '../model'

const HEADER_FILL = '2563EB'
const PASS = { color: '15803D', fill: 'DCFCE7' }
const FAIL = { color: 'DC2626', fill: 'FEE2E2' }
const SECTION_FILL = 'F1F5F9'
const REFERENCE = { color: 'C2410C', fill: 'FFF7ED' }
const CONSTANT = { color: '1D4ED8', fill: 'EFF6FF' }
const STEP = { color: '1D4ED8', fill: 'EFF6FF' }
const GREY = '6B7280'

/** English in the CSV and the PDF, Chinese in the workbook and the Word document. */
const en = (english: string, chinese: string): Text => byFormat({ csv: english, pdf: english }, chinese)

/** A section heading; `fill` null leaves the workbook's heading row without a fill. */
const sectionHeading = (t: Text, color = '1E293B', fill: string | null = SECTION_FILL): Block =>
  heading(t, {
    style: byFormat({
      excel: { bold: true, size: 11, color, ...(fill ? { fill } : {}), height: 26 },
      pdf: { bold: true, size: 11, color: color === '1E293B' ? '1E1E1E' : color },
      word: { bold: true, size: 11, color },
    }),
  })

/** The workbook's header cells; its body cells are in the normal and the number font at 10 points. */
const EXCEL_HEAD: Style = { bold: true, size: 10, color: 'FFFFFF', fill: HEADER_FILL, align: 'center', height: 28 }

const headStyle = byFormat<Style | undefined>({
  excel: EXCEL_HEAD,
  pdf: { fill: HEADER_FILL },
  word: { fill: HEADER_FILL },
})

/** Label column left in the normal font, values in the number font. */
const LABEL_VALUES = (values: number, valueAlign: 'left' | 'center') =>
  byFormat<readonly (Style | undefined)[] | undefined>({
    excel: [{ align: 'left', size: 10 }, ...Array.from({ length: values }, () => ({ mono: true, align: valueAlign, size: 10 }))],
    pdf: [{ bold: true, align: 'left' }, ...Array.from({ length: values }, () => ({ mono: true, align: 'center' as const }))],
    word: [{ bold: true, align: 'left' }, ...Array.from({ length: values }, () => ({ mono: true, align: valueAlign }))],
  })

/**
 * A label row: in the workbook the value covers the five value columns (B to F, merged), in the
 * other formats it is the second of two columns. `style` styles the value; `labelStyle` the label.
 */
function labelRows(label: Text, value: Text, style?: Varies<Style | undefined>, labelStyle?: Varies<Style | undefined>): Row[] {
  return [excelLabelRow(label, value, style, labelStyle), row([cell(label, labelStyle), cell(value, style)], only('csv', 'pdf', 'word'))]
}

/** The workbook's label row alone. */
function excelLabelRow(label: Text, value: Text, style?: Varies<Style | undefined>, labelStyle?: Varies<Style | undefined>): Row {
  return row([cell(label, labelStyle), { text: value, span: 5, ...(style ? { style } : {}) }], only('excel'))
}

function verdictTexts(item: PbeResultItem) {
  const r = item.details
  const d = decidingFigures(r)
  return {
    conclusionZh: item.pass ? '等效 (PASS)' : '不等效 (FAIL)',
    conclusionEn: item.pass ? 'EQUIVALENT' : 'NOT EQUIVALENT',
    decisionZh: r.isEquivalent ? '等效 (PASS) - Hη ≤ 0' : '不等效 (FAIL) - Hη > 0',
    decisionEn: r.isEquivalent ? 'EQUIVALENT (Heta <= 0)' : 'NOT EQUIVALENT (Heta > 0)',
    banner: `${r.isEquivalent ? '✓ 受试制剂与参比制剂满足群体生物等效' : '✗ 受试制剂与参比制剂不满足群体生物等效'} (${d.scaleName})`,
    look: r.isEquivalent ? PASS : FAIL,
  }
}

// ------------------------------------------------------------------ CSV summary

function csvSummary(item: PbeResultItem): Section {
  const r = item.details
  const pair = (label: string, value: string) => row([label, value])
  const figure = (label: string, value: string) => row([label, numText(value)])
  return {
    ...only('csv'),
    blocks: [
      table([
        pair('Parameter', 'Value'),
        pair('File', item.fileName),
        pair('Timestamp', item.timestamp),
        pair('ScaleType', r.scaleType),
        figure('SigmaR', fixed(r.sigmaR)),
        figure('SigmaT', fixed(r.sigmaT)),
        figure('MSBR', num(r.MSBR)),
        figure('MSWR', num(r.MSWR)),
        figure('MSBT', num(r.MSBT)),
        figure('MSWT', num(r.MSWT)),
        figure('RefLnMean', fixed(r.refLnMean)),
        figure('TestLnMean', fixed(r.testLnMean)),
        figure('Eq(LinearPointEstimate)', num(r.Eq)),
        figure('Heta(95%UpperLimit)', num(decidingFigures(r).heta)),
        pair('IsEquivalent', r.isEquivalent ? 'YES' : 'NO'),
      ]),
    ],
  }
}

// ------------------------------------------------------------------ rows the result was calculated without

const NOTICE = { color: '92400E', fill: 'FFFBEB' }

/** A notice as the detail shows it: the heading, one line per row or sheet, what to do. */
function noticeBlocks(summary: RowErrorSummary): Block[] {
  return [
    heading(summary.heading, {
      style: byFormat({
        excel: { bold: true, size: 10, color: NOTICE.color, fill: NOTICE.fill },
        pdf: { bold: true, size: 9, color: NOTICE.color },
        word: { bold: true, size: 9, color: NOTICE.color },
      }),
    }),
    text([...summary.lines.map((l) => `  - ${l}`), summary.advice], {
      pdfGap: 4,
      style: byFormat({
        excel: { size: 9, color: NOTICE.color, fill: NOTICE.fill },
        pdf: { size: 8, color: NOTICE.color },
        word: { size: 9, color: NOTICE.color },
      }),
    }),
  ]
}

/** The result's notices (rows left out, sheets not read), in the detail's words; none for a result
 *  that used every row. The CSV writes them after its figures, the other formats above them. */
function notices(item: PbeResultItem): { csv: Section | null; top: Section | null } {
  const all = resultNotices(item)
  if (all.length === 0) return { csv: null, top: null }
  const blocks = all.flatMap(noticeBlocks)
  return { csv: { ...only('csv'), blocks }, top: { ...only('excel', 'pdf', 'word'), sheet: MAIN_SHEET, blocks } }
}

// ------------------------------------------------------------------ main results and decision

const MAIN_SHEET: SheetSpec = { name: '统计结果', span: 6, widths: [32, 20, 20, 20, 20, 20], defaultWidth: 16 }

/** `opensSheet` false when a section above has opened the sheet. */
function mainResults(item: PbeResultItem, opensSheet: boolean): Section {
  const r = item.details
  const three = (label: Text, a: string, b: string) => row([cell(label), a, b])
  return {
    ...only('excel', 'pdf', 'word'),
    ...(opensSheet ? { sheet: MAIN_SHEET } : {}),
    blocks: [
      { ...sectionHeading('一、主要计算结果'), ...only('excel', 'word') },
      table(
        [
          three(en('MSB', 'MSB (组间均方)'), num(r.MSBR), num(r.MSBT)),
          three(en('MSW', 'MSW (组内均方)'), num(r.MSWR), num(r.MSWT)),
          three(en('Sigma', 'σ (总方差)'), fixed(r.sigmaR), fixed(r.sigmaT)),
          three(en('ln Mean', 'ln均值'), fixed(r.refLnMean), fixed(r.testLnMean)),
        ],
        {
          head: [row([cell(en('Parameter', '参数')), cell(en('Reference (R)', '参比制剂 (R)')), cell(en('Test (T)', '受试制剂 (T)'))])],
          headStyle,
          columnStyles: LABEL_VALUES(2, 'center'),
        },
      ),
    ],
  }
}

function decision(item: PbeResultItem): Section {
  const r = item.details
  const d = decidingFigures(r)
  const v = verdictTexts(item)
  const scaleColor = d.reference ? REFERENCE.color : CONSTANT.color
  const verdictStyle: Style = { bold: true, color: v.look.color, fill: v.look.fill }
  // Word shows the bound and the decision in the verdict colour without shading; the workbook
  // puts both on the verdict fill.
  const verdictWordStyle: Style = { bold: true, color: v.look.color }
  const verdictValueStyle = byFormat({ excel: verdictStyle, word: verdictWordStyle })
  return {
    ...only('excel', 'pdf', 'word'),
    // the workbook's criteria begin on row 21, two rows below the decision
    gap: 2,
    blocks: [
      { ...sectionHeading('二、等效性判定'), ...only('excel', 'word') },
      table(
        [
          ...labelRows(en('Scale Type', '标度类型'), en(d.scaleName, d.scaleText)),
          ...labelRows(en('SigmaR', 'σR'), fixed(r.sigmaR), byFormat({ excel: { color: scaleColor } })),
          ...labelRows(en('SigmaT0', 'σT0 (监管常数)'), '0.1'),
          ...labelRows(en('Theta_p', 'θp (监管常数)'), '2.0891'),
          ...labelRows(en('Eq (Linear Point Estimate)', '线性点估计值 Eq'), num(d.eq)),
          ...labelRows(en('Heta (95% Upper Limit)', '95% 上限 Hη'), num(d.heta), verdictValueStyle),
          ...labelRows(en('Conclusion', '等效性判定'), en(v.decisionEn, v.decisionZh), byFormat({ excel: verdictStyle, pdf: verdictStyle, word: verdictWordStyle }), byFormat({ pdf: verdictStyle })),
        ],
        {
          head: [row([cell(en('Item', '项目')), cell(en('Value', '值'))], only('pdf', 'word'))],
          headStyle,
          columnStyles: LABEL_VALUES(1, 'left'),
          pdfColumnWidths: [60],
          wordColumnWidths: [3200, 5826],
        },
      ),
      text([v.banner], { ...only('word'), style: byFormat({ word: { bold: true, size: 10, color: v.look.color, fill: v.look.fill } }) }),
    ],
  }
}

// ------------------------------------------------------------------ the two criteria

const CSV_LABELS: Record<string, string> = {
  'D (Δ²)': 'D(Delta^2)',
  '1 (MSBT/m)': '1(MSBT/m)',
  '2 ((m-1)×MSWT/m)': '2((m-1)*MSWT/m)',
  '3s (-(1+θp)×MSBR/m)': '3s(-(1+Tp)*MSBR/m)',
  '4s (-(1+θp)×(m-1)×MSWR/m)': '4s(-(1+Tp)*(m-1)*MSWR/m)',
  '3c (-MSBR/m)': '3c(-MSBR/m)',
  '4c (-(m-1)×MSWR/m)': '4c(-(m-1)*MSWR/m)',
}
const PDF_LABELS: Record<string, string> = {
  'D (Δ²)': 'D (Delta^2)',
  '1 (MSBT/m)': '1 (MSBT/m)',
  '2 ((m-1)×MSWT/m)': '2 ((m-1)*MSWT/m)',
  '3s (-(1+θp)×MSBR/m)': '3s (-(1+Tp)*MSBR/m)',
  '4s (-(1+θp)×(m-1)×MSWR/m)': '4s (-(1+Tp)*(m-1)*MSWR/m)',
  '3c (-MSBR/m)': '3c (-MSBR/m)',
  '4c (-(m-1)×MSWR/m)': '4c (-(m-1)*MSWR/m)',
}

function criterionSection(c: Criterion, deciding: boolean, chapter: string): Section {
  const look = c.reference ? REFERENCE : CONSTANT
  const met = boundMet(c.heta)
  const mark = met ? '≤ 0 ✓' : '> 0 ✗'
  const boundLook = met ? PASS : FAIL
  const eqName = c.reference ? 'EqR' : 'EqT'
  const hetaName = c.reference ? 'HetaR' : 'HetaT'
  const current = deciding ? ' (当前使用)' : ''
  const valuesText = `${num(c.eq)} + √${num(c.uq)} = ${num(c.heta)}`
  const totalStyle: Style = { bold: true, color: look.color, fill: look.fill }
  return {
    pdf: { breakBelow: 140 },
    blocks: [
      sectionHeading(
        byFormat(
          {
            csv: `${c.title} Details`,
            pdf: `${c.title} Intermediate Results`,
            word: `${chapter}、${c.title} 计算结果${current}`,
          },
          `${c.title} 计算结果${current}`,
        ),
        look.color,
        look.fill,
      ),
      table(
        [
          ...c.rows.map((t) =>
            row([cell(byFormat({ csv: CSV_LABELS[t.label], pdf: PDF_LABELS[t.label] }, t.label)), numText(num(t.e)), numText(num(t.h)), numText(num(t.u))]),
          ),
          row(
            [
              cell(byFormat({ csv: eqName, pdf: 'Total' }, c.totalLabel)),
              numText(num(c.eq)),
              cell(byFormat({ csv: '', pdf: '--' }, '—')),
              numText(num(c.uq)),
            ],
            { style: byFormat({ csv: undefined, pdf: undefined }, { ...totalStyle, mono: true }) },
          ),
          row([hetaName, numText(num(c.heta))], only('csv')),
          excelLabelRow(`${c.boundName} = Eq + √Uq`, `${valuesText}  ${mark}`, { align: 'left', bold: true, color: boundLook.color, fill: boundLook.fill }),
        ],
        {
          head: [
            row([
              cell(byFormat({ csv: 'Component', pdf: 'Component' }, '分量')),
              cell(byFormat({ csv: 'E(PointEstimate)', pdf: 'E (Point Est)' }, 'E (点估计)')),
              cell(byFormat({ csv: 'H(ConfidenceLimit)', pdf: 'H (Conf Limit)' }, 'H (置信限)')),
              cell(byFormat({ csv: 'U=(H-E)^2', pdf: 'U = (H-E)^2' }, 'U = (H-E)²')),
            ]),
          ],
          headStyle: byFormat({
            excel: EXCEL_HEAD,
            pdf: { fill: c.reference ? 'C2410C' : '1D4ED8' },
            word: { fill: HEADER_FILL },
          }),
          columnStyles: LABEL_VALUES(3, 'center'),
        },
      ),
      text([byFormat({ pdf: `${hetaName} = ${num(c.heta)} ${met ? '<= 0 (PASS)' : '> 0 (FAIL)'}`, word: `${c.boundName} = Eq + √Uq = ${valuesText}  ${mark}` }, '')], {
        ...only('pdf', 'word'),
        pdfGap: 4,
        style: byFormat({
          pdf: { bold: true, size: 9, color: met ? '15803D' : 'DC2626' },
          word: { bold: true, size: 9, color: boundLook.color, fill: boundLook.fill },
        }),
      }),
    ],
  }
}

// ------------------------------------------------------------------ raw rows

const PRODUCT_FILLS = { ref: 'FFF7ED', test: 'EFF6FF' }
/** The raw table's last column when rows were left out: why each such row was. */
const LEFT_OUT_COLUMN = '未计入原因'
function productFill(v: unknown): string | undefined {
  const t = String(v ?? '').toUpperCase()
  if (t === 'REF' || t === 'REFERENCE' || t === 'R') return PRODUCT_FILLS.ref
  if (t === 'TEST' || t === 'T') return PRODUCT_FILLS.test
  return undefined
}

/**
 * Why each raw row was left out of the calculation (null for a row it used), by the rule of the
 * calculation's input; null when the item does not say which columns the fields came from (stored
 * before that was kept) or when it used every row.
 */
function leftOutMarks(item: PbeResultItem, rows: readonly Record<string, unknown>[]): Array<string | null> | null {
  const fields = item.rawFields
  if (!keptLeftOutRows(item) || !fields || fields.length < 5) return null
  const [, , , productKey, measurementKey] = fields
  return rows.map((r) => {
    const finding = leftOutFinding(r as never, productKey, measurementKey)
    return finding ? findingReason(finding.message, finding.value) : null
  })
}

/** "共 181 行数据", and for a result calculated without some rows how many it used and how many not. */
function rawCountText(item: PbeResultItem, n: number): string {
  const leftOut = keptLeftOutRows(item)?.count ?? 0
  const unread = keptUnreadRows(item)
  let out = `共 ${n} 行数据`
  if (leftOut > 0) out += `，计算使用 ${n - leftOut} 行，未计入 ${leftOut} 行`
  if (unread) out += `；另有 ${unread.sheets} 个工作表的 ${unread.count} 行未读取`
  return out
}

function rawSections(item: PbeResultItem, chapter: string): Section[] {
  const headers = item.rawHeaders ?? []
  const rows = item.rawData
  const marks = rows ? leftOutMarks(item, rows) : null
  const sheet = (span: number): SheetSpec => ({
    name: '原始数据',
    span,
    widths: [8, ...headers.map(() => 18), ...(marks ? [30] : [])],
    defaultWidth: 16,
  })
  const base: Omit<Section, 'blocks'> = {
    ...only('excel', 'pdf', 'word'),
    option: 'rawData',
    sheet: sheet(Math.max(2, headers.length + 1)),
    pdf: { newPage: true },
  }
  if (rows === undefined) {
    return [
      {
        ...base,
        blocks: [
          sectionHeading(byFormat({ pdf: 'PBE Raw Measurement Data', word: `${chapter}、原始测量数据` }, `PBE 原始测量数据 - ${item.fileName}`)),
          text([en('The raw rows were not kept with this history entry: import the source file again to export them.', '原始数据未随历史记录保存。如需导出原始数据，请重新导入源文件并计算后再导出。')], {
            style: { color: GREY },
          }),
        ],
      },
    ]
  }
  if (rows.length === 0 || headers.length === 0) return [{ ...base, blocks: [] }]
  const n = rows.length
  const cellText = (v: unknown) => (v === undefined || v === null ? '' : String(v))
  // The product column is the one the product field was read from; an item stored before that was
  // kept names it by the fourth header.
  const productHeader = item.rawFields && item.rawFields.length >= 5 ? item.rawFields[3] : headers[3]
  const count = rawCountText(item, n)
  // Each column of the file has its own name and its own values. Items stored before that kept a
  // repeated header text once per column with one value per row: it is written under the first of
  // them, the others stay empty.
  const seen = new Set<string>()
  const written = headers.map((h) => !seen.has(h) && (seen.add(h), true))
  const indexStyle = byFormat<Style | undefined>({ excel: { mono: false, size: 9, color: '9CA3AF', align: 'center' } })
  const valueCell = (v: unknown, fill: string | undefined): Cell => {
    const style = fill ? { fill } : undefined
    // a number of the file stays a number in the workbook
    if (typeof v === 'number' && Number.isFinite(v)) return style ? { text: cellText(v), value: v, style } : { text: cellText(v), value: v }
    return cell(cellText(v), style)
  }
  // In the workbook the title and the row count cover the headers' columns (A to the k-th); the
  // table begins after one empty row (the sections' gap).
  return [
    {
      ...base,
      sheet: sheet(headers.length + (marks ? 1 : 0)),
      blocks: [
        heading(byFormat({ pdf: `PBE Raw Measurement Data (${n} rows)`, word: `${chapter}、原始测量数据 (${n} 行)` }, `PBE 原始测量数据 - ${item.fileName}`), {
          style: byFormat({ excel: { bold: true, size: 14, height: 36 }, pdf: { bold: true, size: 14 }, word: { bold: true, size: 11, color: '1E293B' } }),
        }),
        text([count], { ...only('excel'), style: { size: 9, color: GREY, height: 20 } }),
        // The other formats give the count in their heading; when rows were left out or not read
        // the sentence follows it.
        ...(count === `共 ${n} 行数据` ? [] : [text([count], { ...only('pdf', 'word'), pdfGap: 4, style: byFormat({ pdf: { size: 8, color: GREY }, word: { size: 8, color: GREY } }) })]),
      ],
    },
    {
      ...only('excel', 'pdf', 'word'),
      option: 'rawData',
      blocks: [
        table(
          rows.map((r, i) =>
            row([
              { text: String(i + 1), value: i + 1, style: indexStyle },
              ...headers.map((h, c) =>
                written[c] ? valueCell(rowCell(r, h), h === productHeader ? productFill(rowCell(r, h)) : undefined) : cell(''),
              ),
              ...(marks ? [cell(marks[i] ?? '', marks[i] ? { color: NOTICE.color, fill: NOTICE.fill } : undefined)] : []),
            ]),
          ),
          {
            head: [row([cell('#'), ...headers.map((h) => cell(h)), ...(marks ? [cell(LEFT_OUT_COLUMN)] : [])])],
            headStyle: byFormat({
              excel: EXCEL_HEAD,
              pdf: { fill: HEADER_FILL, size: 7 },
              word: { fill: HEADER_FILL },
            }),
            bodyStyle: byFormat({ excel: { mono: true, align: 'center', size: 10 }, pdf: { mono: true, size: 7 }, word: { mono: true } }),
            pdfColumnWidths: [10],
          },
        ),
      ],
    },
  ]
}

// ------------------------------------------------------------------ explained steps

function processSections(item: PbeResultItem, chapter: string): Section[] {
  const steps = item.details.steps ?? []
  if (steps.length === 0) return []
  const v = verdictTexts(item)
  const d = decidingFigures(item.details)
  const stepSections: Section[] = steps.map((step, i) => {
    const number = stepNumberOf(step)
    const results = orderedStepResults(number, step.results ?? {})
    const rows: Row[] = results.flatMap(([label, value]) => labelRows(label, stepValueText(value)))
    if (step.description) rows.unshift(labelRows('描述', step.description)[0])
    return {
      ...only('excel', 'pdf', 'word'),
      option: 'calculationProcess',
      ...(i === 0 ? {} : { pdf: { breakBelow: 170 } }),
      blocks: [
        heading(`Step ${number}: ${step.name}`, {
          style: byFormat({
            excel: { bold: true, size: 11, color: STEP.color, fill: STEP.fill, height: 28 },
            pdf: { bold: true, size: 11, color: STEP.color },
            word: { bold: true, size: 10, color: STEP.color },
          }),
        }),
        ...(step.description ? [text([step.description], { ...only('pdf', 'word'), pdfGap: 5, style: byFormat({ pdf: { size: 8 }, word: { size: 8, color: GREY } }) })] : []),
        table(rows, {
          head: [row(['参数', '值'], only('word'))],
          headStyle,
          columnStyles: byFormat({
            excel: [{ align: 'left', size: 10 }, { mono: true, align: 'left', size: 10 }],
            pdf: [{ bold: true, align: 'left' }, { mono: true, align: 'left' }],
            word: [{ bold: true, align: 'left' }, { mono: true, align: 'left' }],
          }),
          pdfColumnWidths: [60],
          wordColumnWidths: [3200, 5826],
        }),
      ],
    }
  })
  const verdict: Section = {
    ...only('excel'),
    option: 'calculationProcess',
    blocks: [
      sectionHeading('最终结论', '7C3AED', null),
      text([`${item.details.isEquivalent ? '✓ 受试制剂与参比制剂满足群体生物等效' : '✗ 受试制剂与参比制剂不满足群体生物等效'} (${d.scaleName})`], {
        style: { bold: true, color: v.look.color, fill: v.look.fill, height: 28 },
      }),
    ],
  }
  // The title opens the sheet; the steps begin after one empty row (the section's gap).
  const opening: Section = {
    ...only('excel', 'pdf', 'word'),
    option: 'calculationProcess',
    sheet: { name: '计算过程', span: 6, widths: [28, 18, 18, 18, 18, 18], defaultWidth: 20 },
    pdf: { newPage: true },
    blocks: [
      heading(byFormat({ pdf: 'PBE Calculation Process', word: `${chapter}、详细计算过程` }, 'PBE 群体生物等效性 - 详细计算过程'), {
        style: byFormat({ excel: { bold: true, size: 14, height: 36 }, pdf: { bold: true, size: 14 }, word: { bold: true, size: 11, color: '1E293B' } }),
      }),
    ],
  }
  return [opening, ...stepSections, verdict]
}

// ------------------------------------------------------------------ the report

/** The report of one PBE result. */
export function buildPbeModel(item: PbeResultItem, options: { includeRawData?: boolean } = {}): ReportModel {
  const r = item.details
  const v = verdictTexts(item)
  const d = decidingFigures(r)
  const [refCriterion, conCriterion] = criteria(r)
  // Word numbers its chapters: the process is 五 without the raw rows, else 六.
  const processChapter = options.includeRawData ? '六' : '五'
  const notice = notices(item)
  return {
    title: byFormat({ csv: '', pdf: 'PBE Population Bioequivalence Analysis Report' }, 'PBE 群体生物等效性 - 统计分析报告'),
    titleStyle: byFormat({
      excel: { bold: true, size: 14, align: 'center', height: 36 },
      pdf: { bold: true, size: 18 },
      word: { bold: true, size: 16 },
    }),
    meta: [
      byFormat(
        { csv: '', pdf: `Source: ${item.fileName}  |  Time: ${item.timestamp}  |  Conclusion: ${v.conclusionEn}` },
        `源文件: ${item.fileName}    |    计算时间: ${item.timestamp}    |    结论: ${v.conclusionZh}`,
      ),
    ],
    metaStyle: byFormat({
      excel: { size: 9, color: GREY, align: 'center', height: 22 },
      pdf: { size: 9, color: '646464' },
      word: { size: 8, color: GREY },
    }),
    sections: [
      csvSummary(item),
      ...(notice.top ? [notice.top] : []),
      mainResults(item, notice.top === null),
      decision(item),
      criterionSection(refCriterion, d.reference, '三'),
      criterionSection(conCriterion, !d.reference, '四'),
      ...(notice.csv ? [notice.csv] : []),
      ...rawSections(item, '五'),
      ...processSections(item, processChapter),
    ],
    documentTitle: `PBE Report - ${item.fileName}`,
    page: {
      orientation: 'landscape',
      pdf: { titleY: 18, metaY: 26, contentY: 32, gap: 8, headingGap: 6 },
      footer: { text: byFormat({ pdf: 'Page {page} / {pages}' }, ''), align: 'right' },
    },
    theme: { font: 'Microsoft YaHei', border: 'D1D5DB' },
  }
}

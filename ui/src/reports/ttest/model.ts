// The t-test report as one model: the CSV and the workbook in Chinese with the basic facts first,
// the PDF in English with a subtitle, the Word document in Chinese with numbered chapters.
import type { IndependentTTestResult, NormalityResult, OneSampleTTestResult, PairedTTestResult, TTestResultRecord } from '../../stats/types'
import { blank, byFormat, cell, heading, num, numText, only, row, table, type Block, type Cell, type CellInput, type ReportModel, type Row, type Section, type SheetSpec, type Style, type Text } from '../model'
import { clOf, methodEn, methodZh, rawColumns, rawRows, reportP, reportStat, shortest, verdictEn, verdictZh, yesNoEn, yesNoZh } from './common'

const BLUE = '1D4ED8'
const GREEN = '059669'
const PURPLE = '7C3AED'
const AMBER = 'D97706'
const RED = 'DC2626'

/** Text width of the PDF page (A4 portrait less two 14 mm margins), for 90 mm and 60 mm tables. */
const PDF_TEXT_WIDTH = 182
/** Text width of the Word page in twentieths of a point, for the 6200-wide tables. */
const WORD_TEXT_WIDTH = 9026
const LABEL_WIDTH = 2400
const VALUE_WIDTH = 3800

/** A section below may break to a new PDF page when it would start in the last 40 mm. */
const PDF_BREAK = 297 - 40

const cnt = (n: number) => num(n, shortest(n))

/** A statistic and a P value: number texts (the workbook stores them as texts). */
const s = (x: number | null | undefined): Cell => numText(reportStat(x))
const p = (x: number | null | undefined): Cell => numText(reportP(x))

/** Zh text for CSV, Excel and Word, English for the PDF; Word may differ from the others. */
const zhEn = (zh: string, en: string, word?: string): Text => byFormat(word === undefined ? { pdf: en } : { pdf: en, word }, zh)

function sectionHeading(text: Text, color: string): Block {
  return heading(text, {
    style: byFormat({
      excel: { bold: true, size: 12, color, fill: 'FAFAFA' },
      pdf: { bold: true, size: 11, color },
      word: { bold: true, size: 12, color },
    }),
  })
}

const headStyle = (color: string) =>
  byFormat<Style | undefined>({ excel: { bold: true, color: 'FFFFFF', fill: color, align: 'center' }, pdf: { fill: color }, word: { fill: BLUE } })

const BODY = byFormat<Style | undefined>({ excel: { bold: true, fill: 'F3F4F6' } })

/** Label and value columns: Word puts both left, the value in Consolas; the PDF centres values in Courier. */
const KEY_VALUE_COLUMNS = byFormat<readonly (Style | undefined)[] | undefined>({
  pdf: [{ bold: true, align: 'left' }, { mono: true, align: 'center' }],
  word: [{ bold: true, align: 'left' }, { mono: true, align: 'left' }],
})

function multiColumns(values: number) {
  return byFormat<readonly (Style | undefined)[] | undefined>({
    pdf: [{ bold: true, align: 'left' }, ...Array.from({ length: values }, () => ({ mono: true, align: 'center' as const }))],
    word: [{ bold: true, align: 'left' }, ...Array.from({ length: values }, () => ({ mono: true }))],
  })
}

/** A two-column result table: 90 mm in the PDF, half the page or 6200 in Word. */
function keyValueTable(rows: Row[], color: string, head: Row, wordWidth: 'half' | 'narrow'): Block {
  return table(rows, {
    head: [head],
    headStyle: headStyle(color),
    bodyStyle: BODY,
    columnStyles: KEY_VALUE_COLUMNS,
    width: byFormat({ pdf: 90 / PDF_TEXT_WIDTH, word: wordWidth === 'half' ? 0.5 : (LABEL_WIDTH + VALUE_WIDTH) / WORD_TEXT_WIDTH }),
    wordColumnWidths: [LABEL_WIDTH, VALUE_WIDTH],
  })
}

function wideTable(rows: Row[], color: string, head: Row, values: number): Block {
  return table(rows, { head: [head], headStyle: headStyle(color), bodyStyle: BODY, columnStyles: multiColumns(values) })
}

/** A row of the table; text cells may differ by format. */
const r = (label: Text, ...values: (Text | Cell)[]) => row([cell(label), ...values.map((v) => (typeof v === 'object' && 'text' in v ? v : cell(v)))])

const verdictCell = (significant: boolean) =>
  cell(zhEn(verdictZh(significant), verdictEn(significant)), byFormat({ pdf: { bold: true, color: significant ? RED : GREEN }, word: { color: significant ? RED : GREEN } }))

/** The 是否通过 value: coloured in Word only. */
const passCell = (pass: boolean) => cell(zhEn(yesNoZh(pass), yesNoEn(pass)), byFormat({ word: { color: pass ? GREEN : RED } }))

const parameterHead = (value: Text = zhEn('值', 'Value')) => row([cell(zhEn('指标', 'Parameter')), cell(value)])

/** The facts the CSV and the workbook open with; Excel names the section "基本信息". */
function basicSection(sheet: SheetSpec, rows: Row[]): Section {
  return {
    ...only('csv', 'excel'),
    sheet,
    blocks: [{ ...sectionHeading('基本信息', BLUE), ...only('excel') }, table(rows, { bodyStyle: BODY })],
  }
}

const brk = { pdf: { breakBelow: PDF_BREAK } }

function normalitySection(title: Text, normality: NormalityResult, wordWidth: 'half' | 'narrow'): Section {
  return {
    ...brk,
    blocks: [
      sectionHeading(title, AMBER),
      keyValueTable(
        [
          r(zhEn('方法', 'Method'), normality.method),
          r(zhEn('统计量', 'Statistic'), s(normality.statistic)),
          r(zhEn('P 值', 'P value'), p(normality.pValue)),
          row([cell(zhEn('是否通过', 'Pass')), passCell(normality.isNormal)]),
        ],
        AMBER,
        row([cell(zhEn('指标', 'Parameter')), cell(zhEn('值', 'Value'))], only('excel', 'pdf', 'word')),
        wordWidth,
      ),
    ],
  }
}

function oneSample(res: OneSampleTTestResult): Section[] {
  const d = res.descriptive
  const cl = clOf(res)
  return [
    basicSection({ name: '单样本T检验结果', span: 2, widths: [28, 18, 18], pad: true }, [
      r('变量', res.variableName),
      row(['检验值 (μ₀)', num(res.mu0, shortest(res.mu0))]),
      row(['显著性水平 (α)', num(res.alpha, shortest(res.alpha))]),
      r('结论', verdictZh(res.isSignificant)),
    ]),
    {
      ...brk,
      blocks: [
        sectionHeading(zhEn('描述统计', 'Descriptive Statistics', '一、描述统计'), GREEN),
        keyValueTable(
          [
            row([cell(zhEn('样本量 (n)', 'n')), cnt(d.n)]),
            r(zhEn('均值 (Mean)', 'Mean'), s(d.mean)),
            r(zhEn('标准差 (SD)', 'SD'), s(d.std)),
            r(zhEn('标准误 (SE)', 'SE'), s(d.se)),
            r(zhEn('中位数 (Median)', 'Median'), s(d.median)),
            row(['方差 (Var)', s(d.variance)], only('excel', 'word')),
            row(['变异系数 (CV)', s(d.cv)], only('excel', 'word')),
            r(zhEn('最小值 (Min)', 'Min'), s(d.min)),
            row([cell(zhEn('最大值 (Max)', 'Max')), s(d.max)], only('csv', 'pdf')),
            row(['Q1 (P25)', s(d.q1)], only('csv', 'excel', 'word')),
            row(['Q3 (P75)', s(d.q3)], only('csv', 'excel', 'word')),
            row(['最大值 (Max)', s(d.max)], only('excel', 'word')),
            row([cell(zhEn('偏度 (Skewness)', 'Skewness')), s(d.skewness)], only('excel', 'pdf', 'word')),
            row([cell(zhEn('峰度 (Kurtosis)', 'Kurtosis')), s(d.kurtosis)], only('excel', 'pdf', 'word')),
          ],
          GREEN,
          row([cell(byFormat({ pdf: 'Statistic', word: '统计量' }, '指标')), cell(zhEn('值', 'Value'))]),
          'half',
        ),
      ],
    },
    {
      ...brk,
      blocks: [
        sectionHeading(zhEn('T 检验结果', 'T-Test Result', '二、T 检验结果'), PURPLE),
        keyValueTable(
            [
              r(zhEn('t 统计量', 't statistic'), s(res.tStatistic)),
              row([cell(zhEn('自由度 (df)', 'df')), cnt(res.df)]),
              r(zhEn('P 值 (双侧)', 'P value (two-tailed)'), p(res.pValue)),
              r(zhEn('均值差 (x̄ - μ₀)', 'Mean diff (x̄ - μ₀)'), s(res.meanDifference)),
              r(zhEn('临界 t 值', 't critical'), s(res.tCritical)),
              r(zhEn(`${cl}% CI 均值下界`, `${cl}% CI (mean) lower`), s(res.meanCI.lower)),
              r(zhEn(`${cl}% CI 均值上界`, `${cl}% CI (mean) upper`), s(res.meanCI.upper)),
              r(zhEn(`${cl}% CI 均值差下界`, `${cl}% CI (diff) lower`), s(res.diffCI.lower)),
              r(zhEn(`${cl}% CI 均值差上界`, `${cl}% CI (diff) upper`), s(res.diffCI.upper)),
              row([cell(zhEn('结论', 'Conclusion')), verdictCell(res.isSignificant)], only('pdf', 'word')),
            ],
            PURPLE,
            parameterHead(),
            'half',
          ),
      ],
    },
    normalitySection(zhEn('正态性检验', 'Normality Test', '三、正态性检验'), res.normalityTest, 'half'),
  ]
}

function independent(res: IndependentTTestResult): Section[] {
  const [a, b] = [res.group1Stats, res.group2Stats]
  const [e, w] = [res.equalVar, res.welch]
  const cl = clOf(res)
  const two = (label: Text, x: CellInput, y: CellInput, o?: Omit<Row, 'cells'>) => row([cell(label), x, y], o)
  return [
    basicSection({ name: '独立样本T检验结果', span: 3, widths: [28, 18, 18], pad: true }, [
      r('变量', res.variableName),
      r('组1', res.group1Name),
      r('组2', res.group2Name),
      row(['显著性水平 (α)', num(res.alpha, shortest(res.alpha))]),
      r('推荐方法', methodZh(res.recommendedMethod === 'welch')),
      r('结论', verdictZh(res.isSignificant)),
    ]),
    {
      ...brk,
      blocks: [
        sectionHeading(zhEn('描述统计', 'Descriptive Statistics', '一、描述统计'), GREEN),
        wideTable(
          [
            row([cell(zhEn('样本量 (n)', 'n')), cnt(res.group1Data.length), cnt(res.group2Data.length)]),
            two(zhEn('均值 (Mean)', 'Mean'), s(a.mean), s(b.mean)),
            two(zhEn('标准差 (SD)', 'SD'), s(a.std), s(b.std)),
            two(zhEn('标准误 (SE)', 'SE'), s(a.se), s(b.se)),
            two(byFormat({ csv: '中位数', pdf: 'Median' }, '中位数 (Median)'), s(a.median), s(b.median)),
            two(zhEn('最小值 (Min)', 'Min'), s(a.min), s(b.min), only('excel', 'pdf', 'word')),
            two(zhEn('最大值 (Max)', 'Max'), s(a.max), s(b.max), only('excel', 'pdf', 'word')),
          ],
          GREEN,
          row([cell(byFormat({ pdf: 'Statistic', word: '统计量' }, '指标')), res.group1Name, res.group2Name]),
          2,
        ),
      ],
    },
    {
      ...brk,
      blocks: [
        sectionHeading(
          byFormat({ csv: '方差齐性 (Levene)', pdf: 'Levene Test for Equality of Variances', word: '二、方差齐性检验 (Levene)' }, '方差齐性检验 (Levene)'),
          AMBER,
        ),
        keyValueTable(
            [
              r(zhEn('F 统计量', 'F statistic'), s(res.leveneTest.fStatistic)),
              r(zhEn('P 值', 'P value'), p(res.leveneTest.pValue)),
              r(zhEn('方差是否齐', 'Equal variances'), zhEn(yesNoZh(res.leveneTest.isEqual), yesNoEn(res.leveneTest.isEqual))),
              row(
                [cell(zhEn('推荐方法', 'Recommended method')), cell(zhEn(methodZh(res.recommendedMethod === 'welch'), methodEn(res.recommendedMethod === 'welch')))],
                only('pdf', 'word'),
              ),
            ],
            AMBER,
            row([cell(zhEn('指标', 'Parameter')), cell(zhEn('值', 'Value'))], only('excel', 'pdf', 'word')),
            'half',
          ),
      ],
    },
    {
      ...brk,
      blocks: [
        sectionHeading(zhEn('T 检验结果（两种方法）', 'T-Test Results (Both Methods)', '三、T 检验结果（两种方法）'), PURPLE),
        wideTable(
          [
            two(zhEn('t 统计量', 't statistic'), s(e.tStatistic), s(w.tStatistic)),
            two(zhEn('自由度 (df)', 'df'), s(e.df), s(w.df)),
            two(zhEn('P 值 (双侧)', 'P value (two-tailed)'), p(e.pValue), p(w.pValue)),
            two(zhEn('均值差', 'Mean diff'), s(e.meanDifference), s(w.meanDifference)),
            two(zhEn(`${cl}% CI 下界`, `${cl}% CI lower`), s(e.diffCI.lower), s(w.diffCI.lower)),
            two(zhEn(`${cl}% CI 上界`, `${cl}% CI upper`), s(e.diffCI.upper), s(w.diffCI.upper)),
            row(
              [
                cell(zhEn('结论', 'Conclusion')),
                cell(zhEn(verdictZh(e.isSignificant), verdictEn(e.isSignificant)), byFormat({ word: { color: e.isSignificant ? RED : GREEN } })),
                cell(zhEn(verdictZh(w.isSignificant), verdictEn(w.isSignificant)), byFormat({ word: { color: w.isSignificant ? RED : GREEN } })),
              ],
              only('pdf', 'word'),
            ),
          ],
          PURPLE,
          row([cell(zhEn('指标', 'Parameter')), cell(zhEn('等方差 (Student)', 'Student (equal var)')), cell(zhEn('Welch 近似', 'Welch (unequal var)'))]),
          2,
        ),
      ],
    },
  ]
}

function paired(res: PairedTTestResult): Section[] {
  const [a, b, d] = [res.variable1Stats, res.variable2Stats, res.diffStats]
  const cl = clOf(res)
  const three = (label: Text, x: number, y: number, z: number, o?: Omit<Row, 'cells'>) => row([cell(label), s(x), s(y), s(z)], o)
  return [
    basicSection({ name: '配对样本T检验结果', span: 4, widths: [28, 18, 18, 18], pad: true }, [
      r('变量1', res.variable1Name),
      r('变量2', res.variable2Name),
      row(['显著性水平 (α)', num(res.alpha, shortest(res.alpha))]),
      row(['对子数 (n)', cnt(res.n)]),
      r('结论', verdictZh(res.isSignificant)),
    ]),
    {
      ...brk,
      blocks: [
        sectionHeading(zhEn('描述统计', 'Descriptive Statistics', '一、描述统计'), GREEN),
        wideTable(
          [
            row([cell(zhEn('样本量 (n)', 'n')), cnt(a.n), cnt(b.n), cnt(d.n)]),
            three(zhEn('均值 (Mean)', 'Mean'), a.mean, b.mean, d.mean),
            three(zhEn('标准差 (SD)', 'SD'), a.std, b.std, d.std),
            three(zhEn('标准误 (SE)', 'SE'), a.se, b.se, d.se),
            three(zhEn('中位数 (Median)', 'Median'), a.median, b.median, d.median, only('excel', 'pdf', 'word')),
          ],
          GREEN,
          row([cell(byFormat({ pdf: 'Statistic', word: '统计量' }, '指标')), res.variable1Name, res.variable2Name, cell(zhEn('差值 (d)', 'Difference (d)'))]),
          3,
        ),
      ],
    },
    {
      ...brk,
      blocks: [
        sectionHeading(zhEn('配对 T 检验结果', 'Paired T-Test Result', '二、配对 T 检验结果'), PURPLE),
        keyValueTable(
          [
            r(zhEn('t 统计量', 't statistic'), s(res.tStatistic)),
            row([cell(zhEn('自由度 (df)', 'df')), cnt(res.df)]),
            r(zhEn('P 值 (双侧)', 'P value (two-tailed)'), p(res.pValue)),
            r(zhEn('差值均值 (d̄)', 'Mean diff (d̄)'), s(res.meanDifference)),
            r(zhEn('差值标准差 (Sd)', 'SD of diff (Sd)'), s(res.sdDifference)),
            r(zhEn('差值标准误 (SE)', 'SE of diff'), s(res.seDifference)),
            r(zhEn('临界 t 值', 't critical'), s(res.tCritical)),
            r(zhEn(`${cl}% CI 下界`, `${cl}% CI lower`), s(res.diffCI.lower)),
            r(zhEn(`${cl}% CI 上界`, `${cl}% CI upper`), s(res.diffCI.upper)),
            row([cell(zhEn('结论', 'Conclusion')), verdictCell(res.isSignificant)], only('pdf', 'word')),
          ],
          PURPLE,
          parameterHead(),
          'narrow',
        ),
      ],
    },
    normalitySection(zhEn('差值正态性检验', 'Normality Test (Differences)', '三、差值正态性检验'), res.diffNormality, 'narrow'),
  ]
}

function rawSection(res: TTestResultRecord): Section {
  const { headings, columns } = rawColumns(res)
  const heads = headings.map((h, i) => (res.testType === 'paired' && i === 2 ? cell(zhEn(h, 'Diff (d)')) : cell(h)))
  const pdfWidth = res.testType === 'paired' ? 1 : (res.testType === 'independent' ? 90 : 60) / PDF_TEXT_WIDTH
  const valueWidth = Math.floor((WORD_TEXT_WIDTH - 800) / headings.length)
  return {
    option: 'rawData',
    sheet: { name: '原始数据', span: headings.length + 1, widths: [8, ...headings.map(() => 16)] },
    pdf: { newPage: true },
    blocks: [
      heading(byFormat({ csv: '原始数据', pdf: 'Raw Data', word: '四、原始数据' }, ''), {
        style: byFormat({ pdf: { bold: true, size: 11, color: BLUE }, word: { bold: true, size: 12, color: BLUE } }),
      }),
      table(
        rawRows(columns).map((values, i) => row([cnt(i + 1), ...values.map((v) => (v === null ? blank() : num(v, shortest(v))))])),
        {
          head: [row([cell('#'), ...heads])],
          headStyle: headStyle(BLUE),
          bodyStyle: byFormat({ excel: { bold: true, fill: 'F3F4F6' }, pdf: { mono: true, align: 'center' }, word: { mono: true } }),
          width: byFormat({ pdf: pdfWidth }),
          wordColumnWidths: [800, ...headings.map(() => valueWidth)],
        },
      ),
    ],
  }
}

const TITLES = {
  one: { zh: '单样本 T 检验结果', en: 'One-Sample T-Test Result' },
  independent: { zh: '独立样本 T 检验结果', en: 'Independent Samples T-Test Result' },
  paired: { zh: '配对样本 T 检验结果', en: 'Paired Samples T-Test Result' },
}

function subtitle(res: TTestResultRecord): string {
  const alpha = `α = ${shortest(res.alpha)}`
  if (res.testType === 'independent') return `Variable: ${res.variableName}  |  ${res.group1Name} vs ${res.group2Name}  |  ${alpha}`
  if (res.testType === 'paired') return `${res.variable1Name} vs ${res.variable2Name}  |  n = ${shortest(res.n)} pairs  |  ${alpha}`
  return `Variable: ${res.variableName}  |  μ₀ = ${shortest(res.mu0)}  |  ${alpha}`
}

/** The report of one result; the raw data section is the option "rawData". */
export function buildTTestModel(res: TTestResultRecord): ReportModel {
  const kind = res.testType === 'independent' ? 'independent' : res.testType === 'paired' ? 'paired' : 'one'
  const title = TITLES[kind]
  const sections = res.testType === 'independent' ? independent(res) : res.testType === 'paired' ? paired(res) : oneSample(res)
  return {
    title: byFormat({ pdf: title.en, word: `${title.zh}报告` }, title.zh),
    titleStyle: byFormat({
      excel: { bold: true, size: 14, color: 'FFFFFF', fill: BLUE, align: 'center' },
      pdf: { bold: true, size: 16, color: BLUE },
      word: { bold: true, size: 16, color: BLUE },
    }),
    meta: [byFormat({ pdf: subtitle(res) }, '')],
    metaStyle: { size: 8, color: '787878' },
    sections: [...sections, rawSection(res)],
    page: { orientation: 'portrait' },
  }
}

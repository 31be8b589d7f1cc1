// The t-test Word report (Chinese, one section).
import {
  AlignmentType,
  BorderStyle,
  Document,
  Packer,
  Paragraph,
  ShadingType,
  Table,
  TableCell,
  TableLayoutType,
  TableRow,
  TextRun,
  WidthType,
} from 'docx'
import type { IndependentTTestResult, OneSampleTTestResult, PairedTTestResult, TTestResultRecord } from '../../stats/types'
import { clOf, methodZh, rawColumns, rawRows, reportP, reportStat as s, shortest, verdictZh, yesNoZh } from './common'

const FONT = 'Microsoft YaHei'
const MONO = 'Consolas'
const BLUE = '1D4ED8'
const GREEN = '059669'
const PURPLE = '7C3AED'
const AMBER = 'D97706'
const RED = 'DC2626'
/** Text width of an A4 page with the default margins, in twentieths of a point. */
const PAGE_WIDTH = 9026
const LABEL_WIDTH = 2400
const VALUE_WIDTH = 3800

const line = { style: BorderStyle.SINGLE, size: 4, color: 'D1D5DB' }
const borders = { top: line, bottom: line, left: line, right: line }

interface CellSpec {
  text: string
  mono?: boolean
  bold?: boolean
  color?: string
  left?: boolean
  width?: number
}

function cell(spec: CellSpec, heading = false): TableCell {
  return new TableCell({
    borders,
    width: spec.width === undefined ? undefined : { size: spec.width, type: WidthType.DXA },
    shading: heading ? { type: ShadingType.CLEAR, color: 'auto', fill: BLUE } : undefined,
    children: [
      new Paragraph({
        alignment: spec.left ? AlignmentType.LEFT : AlignmentType.CENTER,
        spacing: { before: 40, after: 40 },
        children: [
          new TextRun({
            text: spec.text,
            font: spec.mono ? MONO : FONT,
            size: 18,
            bold: heading || spec.bold,
            color: heading ? 'FFFFFF' : (spec.color ?? '000000'),
          }),
        ],
      }),
    ],
  })
}

type Width = { size: number; type: (typeof WidthType)[keyof typeof WidthType] }
const HALF: Width = { size: Math.round(PAGE_WIDTH / 2), type: WidthType.DXA }
const FULL: Width = { size: PAGE_WIDTH, type: WidthType.DXA }
const NARROW: Width = { size: LABEL_WIDTH + VALUE_WIDTH, type: WidthType.DXA }

function table(rows: TableRow[], width: Width): Table {
  return new Table({ rows, width, layout: TableLayoutType.FIXED })
}

function headingRow(texts: string[], widths?: number[]): TableRow {
  return new TableRow({ tableHeader: true, children: texts.map((text, i) => cell({ text, width: widths?.[i] }, true)) })
}

/** A label–value row: the label bold and left-aligned, the value in Consolas, left-aligned. */
function labelValue(label: string, value: string, color?: string): TableRow {
  return new TableRow({
    children: [
      cell({ text: label, bold: true, left: true, width: LABEL_WIDTH }),
      cell({ text: value, mono: true, left: true, width: VALUE_WIDTH, color, bold: color !== undefined }),
    ],
  })
}

/** A row of a multi-column table: the label, then values in Consolas. */
function valuesRow(label: string, values: CellSpec[]): TableRow {
  return new TableRow({ children: [cell({ text: label, bold: true, left: true }), ...values.map((v) => cell({ mono: true, ...v }))] })
}

const verdictColor = (significant: boolean) => (significant ? RED : GREEN)
const passColor = (pass: boolean) => (pass ? GREEN : RED)

function heading(text: string, color: string): Paragraph {
  return new Paragraph({
    spacing: { before: 300, after: 100 },
    children: [new TextRun({ text, bold: true, font: FONT, size: 24, color })],
  })
}

function oneSample(r: OneSampleTTestResult): (Paragraph | Table)[] {
  const d = r.descriptive
  const cl = clOf(r)
  const nt = r.normalityTest
  const head = (a: string) => headingRow([a, '值'], [LABEL_WIDTH, VALUE_WIDTH])
  return [
    heading('一、描述统计', GREEN),
    table(
      [
        head('统计量'),
        labelValue('样本量 (n)', shortest(d.n)),
        labelValue('均值 (Mean)', s(d.mean)),
        labelValue('标准差 (SD)', s(d.std)),
        labelValue('标准误 (SE)', s(d.se)),
        labelValue('中位数 (Median)', s(d.median)),
        labelValue('方差 (Var)', s(d.variance)),
        labelValue('变异系数 (CV)', s(d.cv)),
        labelValue('最小值 (Min)', s(d.min)),
        labelValue('Q1 (P25)', s(d.q1)),
        labelValue('Q3 (P75)', s(d.q3)),
        labelValue('最大值 (Max)', s(d.max)),
        labelValue('偏度 (Skewness)', s(d.skewness)),
        labelValue('峰度 (Kurtosis)', s(d.kurtosis)),
      ],
      HALF,
    ),
    heading('二、T 检验结果', PURPLE),
    table(
      [
        head('指标'),
        labelValue('t 统计量', s(r.tStatistic)),
        labelValue('自由度 (df)', shortest(r.df)),
        labelValue('P 值 (双侧)', reportP(r.pValue)),
        labelValue('均值差 (x̄ - μ₀)', s(r.meanDifference)),
        labelValue('临界 t 值', s(r.tCritical)),
        labelValue(`${cl}% CI 均值下界`, s(r.meanCI.lower)),
        labelValue(`${cl}% CI 均值上界`, s(r.meanCI.upper)),
        labelValue(`${cl}% CI 均值差下界`, s(r.diffCI.lower)),
        labelValue(`${cl}% CI 均值差上界`, s(r.diffCI.upper)),
        labelValue('结论', verdictZh(r.isSignificant), verdictColor(r.isSignificant)),
      ],
      HALF,
    ),
    heading('三、正态性检验', AMBER),
    table(
      [
        head('指标'),
        labelValue('方法', nt.method),
        labelValue('统计量', s(nt.statistic)),
        labelValue('P 值', reportP(nt.pValue)),
        labelValue('是否通过', yesNoZh(nt.isNormal), passColor(nt.isNormal)),
      ],
      HALF,
    ),
  ]
}

function independent(r: IndependentTTestResult): (Paragraph | Table)[] {
  const [a, b] = [r.group1Stats, r.group2Stats]
  const [e, w] = [r.equalVar, r.welch]
  const cl = clOf(r)
  const two = (label: string, x: string, y: string) => valuesRow(label, [{ text: x }, { text: y }])
  return [
    heading('一、描述统计', GREEN),
    table(
      [
        headingRow(['统计量', r.group1Name, r.group2Name]),
        two('样本量 (n)', shortest(r.group1Data.length), shortest(r.group2Data.length)),
        two('均值 (Mean)', s(a.mean), s(b.mean)),
        two('标准差 (SD)', s(a.std), s(b.std)),
        two('标准误 (SE)', s(a.se), s(b.se)),
        two('中位数 (Median)', s(a.median), s(b.median)),
        two('最小值 (Min)', s(a.min), s(b.min)),
        two('最大值 (Max)', s(a.max), s(b.max)),
      ],
      FULL,
    ),
    heading('二、方差齐性检验 (Levene)', AMBER),
    table(
      [
        headingRow(['指标', '值'], [LABEL_WIDTH, VALUE_WIDTH]),
        labelValue('F 统计量', s(r.leveneTest.fStatistic)),
        labelValue('P 值', reportP(r.leveneTest.pValue)),
        labelValue('方差是否齐', yesNoZh(r.leveneTest.isEqual), passColor(r.leveneTest.isEqual)),
        labelValue('推荐方法', methodZh(r.recommendedMethod === 'welch')),
      ],
      HALF,
    ),
    heading('三、T 检验结果（两种方法）', PURPLE),
    table(
      [
        headingRow(['指标', '等方差 (Student)', 'Welch 近似']),
        two('t 统计量', s(e.tStatistic), s(w.tStatistic)),
        two('自由度 (df)', s(e.df), s(w.df)),
        two('P 值 (双侧)', reportP(e.pValue), reportP(w.pValue)),
        two('均值差', s(e.meanDifference), s(w.meanDifference)),
        two(`${cl}% CI 下界`, s(e.diffCI.lower), s(w.diffCI.lower)),
        two(`${cl}% CI 上界`, s(e.diffCI.upper), s(w.diffCI.upper)),
        valuesRow('结论', [
          { text: verdictZh(e.isSignificant), color: verdictColor(e.isSignificant), bold: true },
          { text: verdictZh(w.isSignificant), color: verdictColor(w.isSignificant), bold: true },
        ]),
      ],
      FULL,
    ),
  ]
}

function paired(r: PairedTTestResult): (Paragraph | Table)[] {
  const [a, b, d] = [r.variable1Stats, r.variable2Stats, r.diffStats]
  const cl = clOf(r)
  const nt = r.diffNormality
  const three = (label: string, x: string, y: string, z: string) => valuesRow(label, [{ text: x }, { text: y }, { text: z }])
  const head = () => headingRow(['指标', '值'], [LABEL_WIDTH, VALUE_WIDTH])
  return [
    heading('一、描述统计', GREEN),
    table(
      [
        headingRow(['统计量', r.variable1Name, r.variable2Name, '差值 (d)']),
        three('样本量 (n)', shortest(a.n), shortest(b.n), shortest(d.n)),
        three('均值 (Mean)', s(a.mean), s(b.mean), s(d.mean)),
        three('标准差 (SD)', s(a.std), s(b.std), s(d.std)),
        three('标准误 (SE)', s(a.se), s(b.se), s(d.se)),
        three('中位数 (Median)', s(a.median), s(b.median), s(d.median)),
      ],
      FULL,
    ),
    heading('二、配对 T 检验结果', PURPLE),
    table(
      [
        head(),
        labelValue('t 统计量', s(r.tStatistic)),
        labelValue('自由度 (df)', shortest(r.df)),
        labelValue('P 值 (双侧)', reportP(r.pValue)),
        labelValue('差值均值 (d̄)', s(r.meanDifference)),
        labelValue('差值标准差 (Sd)', s(r.sdDifference)),
        labelValue('差值标准误 (SE)', s(r.seDifference)),
        labelValue('临界 t 值', s(r.tCritical)),
        labelValue(`${cl}% CI 下界`, s(r.diffCI.lower)),
        labelValue(`${cl}% CI 上界`, s(r.diffCI.upper)),
        labelValue('结论', verdictZh(r.isSignificant), verdictColor(r.isSignificant)),
      ],
      NARROW,
    ),
    heading('三、差值正态性检验', AMBER),
    table(
      [
        head(),
        labelValue('方法', nt.method),
        labelValue('统计量', s(nt.statistic)),
        labelValue('P 值', reportP(nt.pValue)),
        labelValue('是否通过', yesNoZh(nt.isNormal), passColor(nt.isNormal)),
      ],
      NARROW,
    ),
  ]
}

function rawSection(r: TTestResultRecord): (Paragraph | Table)[] {
  const { headings, columns } = rawColumns(r)
  const valueWidth = Math.floor((PAGE_WIDTH - 800) / headings.length)
  const widths = [800, ...headings.map(() => valueWidth)]
  const rows = rawRows(columns).map(
    (row, i) =>
      new TableRow({
        children: [shortest(i + 1), ...row.map((v) => (v === null ? '' : shortest(v)))].map((text, c) =>
          cell({ text, mono: true, width: widths[c] }),
        ),
      }),
  )
  return [heading('四、原始数据', BLUE), table([headingRow(['#', ...headings], widths), ...rows], FULL)]
}

const TITLES = {
  one: '单样本 T 检验结果报告',
  independent: '独立样本 T 检验结果报告',
  paired: '配对样本 T 检验结果报告',
}

/** The document's docx bytes. */
export async function buildTTestDocx(result: TTestResultRecord, includeRawData = false): Promise<Uint8Array> {
  const body =
    result.testType === 'independent' ? independent(result) : result.testType === 'paired' ? paired(result) : oneSample(result)
  const title = result.testType === 'independent' ? TITLES.independent : result.testType === 'paired' ? TITLES.paired : TITLES.one
  const doc = new Document({
    sections: [
      {
        children: [
          new Paragraph({
            alignment: AlignmentType.CENTER,
            spacing: { after: 200 },
            children: [new TextRun({ text: title, bold: true, font: FONT, size: 32, color: BLUE })],
          }),
          ...body,
          ...(includeRawData ? rawSection(result) : []),
        ],
      },
    ],
  })
  return new Uint8Array(await Packer.toArrayBuffer(doc))
}

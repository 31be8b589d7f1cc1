// The t-test PDF report (English, A4 portrait, millimetres). Helvetica and Courier throughout;
// texts they cannot show (Chinese names, Greek letters) are drawn with the embedded CJK font.
import { jsPDF } from 'jspdf'
import autoTable, { type CellHookData } from 'jspdf-autotable'
import type { IndependentTTestResult, OneSampleTTestResult, PairedTTestResult, TTestResultRecord } from '../../stats/types'
import { clOf, methodEn, rawColumns, rawRows, reportP, reportStat as s, shortest, verdictEn, yesNoEn } from './common'
import { CJK_FONT, pdfText, registerCjkFont, setFontFor, standardFontsCanShow } from '../pdfFont'

type RGB = [number, number, number]

const BLUE: RGB = [29, 78, 216]
const GREEN: RGB = [5, 150, 105]
const PURPLE: RGB = [124, 58, 237]
const AMBER: RGB = [217, 119, 6]
const RED: RGB = [220, 38, 38]
const MARGIN = 14

interface PdfSection {
  heading: string
  color: RGB
  head: string[]
  body: string[][]
  /** Two-column result tables are 90 mm wide, the others take the full width. */
  narrow: boolean
  /** Body row of the coloured conclusion cell. */
  conclusion?: { row: number; significant: boolean }
}

interface PdfLayout {
  title: string
  subtitle: string
  sections: PdfSection[]
  raw: { head: string[]; body: string[][]; width: number | 'auto' }
}

function oneSample(r: OneSampleTTestResult): PdfLayout {
  const d = r.descriptive
  const cl = clOf(r)
  const nt = r.normalityTest
  return {
    title: 'One-Sample T-Test Result',
    subtitle: `Variable: ${r.variableName}  |  μ₀ = ${shortest(r.mu0)}  |  α = ${shortest(r.alpha)}`,
    sections: [
      {
        heading: 'Descriptive Statistics',
        color: GREEN,
        head: ['Statistic', 'Value'],
        narrow: true,
        body: [
          ['n', shortest(d.n)],
          ['Mean', s(d.mean)],
          ['SD', s(d.std)],
          ['SE', s(d.se)],
          ['Median', s(d.median)],
          ['Min', s(d.min)],
          ['Max', s(d.max)],
          ['Skewness', s(d.skewness)],
          ['Kurtosis', s(d.kurtosis)],
        ],
      },
      {
        heading: 'T-Test Result',
        color: PURPLE,
        head: ['Parameter', 'Value'],
        narrow: true,
        body: [
          ['t statistic', s(r.tStatistic)],
          ['df', shortest(r.df)],
          ['P value (two-tailed)', reportP(r.pValue)],
          ['Mean diff (x̄ - μ₀)', s(r.meanDifference)],
          ['t critical', s(r.tCritical)],
          [`${cl}% CI (mean) lower`, s(r.meanCI.lower)],
          [`${cl}% CI (mean) upper`, s(r.meanCI.upper)],
          [`${cl}% CI (diff) lower`, s(r.diffCI.lower)],
          [`${cl}% CI (diff) upper`, s(r.diffCI.upper)],
          ['Conclusion', verdictEn(r.isSignificant)],
        ],
        conclusion: { row: 9, significant: r.isSignificant },
      },
      {
        heading: 'Normality Test',
        color: AMBER,
        head: ['Parameter', 'Value'],
        narrow: true,
        body: [['Method', nt.method], ['Statistic', s(nt.statistic)], ['P value', reportP(nt.pValue)], ['Pass', yesNoEn(nt.isNormal)]],
      },
    ],
    raw: { head: ['#', r.variableName], body: [], width: 60 },
  }
}

function independent(r: IndependentTTestResult): PdfLayout {
  const [a, b] = [r.group1Stats, r.group2Stats]
  const [e, w] = [r.equalVar, r.welch]
  const cl = clOf(r)
  return {
    title: 'Independent Samples T-Test Result',
    subtitle: `Variable: ${r.variableName}  |  ${r.group1Name} vs ${r.group2Name}  |  α = ${shortest(r.alpha)}`,
    sections: [
      {
        heading: 'Descriptive Statistics',
        color: GREEN,
        head: ['Statistic', r.group1Name, r.group2Name],
        narrow: false,
        body: [
          ['n', shortest(r.group1Data.length), shortest(r.group2Data.length)],
          ['Mean', s(a.mean), s(b.mean)],
          ['SD', s(a.std), s(b.std)],
          ['SE', s(a.se), s(b.se)],
          ['Median', s(a.median), s(b.median)],
          ['Min', s(a.min), s(b.min)],
          ['Max', s(a.max), s(b.max)],
        ],
      },
      {
        heading: 'Levene Test for Equality of Variances',
        color: AMBER,
        head: ['Parameter', 'Value'],
        narrow: true,
        body: [
          ['F statistic', s(r.leveneTest.fStatistic)],
          ['P value', reportP(r.leveneTest.pValue)],
          ['Equal variances', yesNoEn(r.leveneTest.isEqual)],
          ['Recommended method', methodEn(r.recommendedMethod === 'welch')],
        ],
      },
      {
        heading: 'T-Test Results (Both Methods)',
        color: PURPLE,
        head: ['Parameter', 'Student (equal var)', 'Welch (unequal var)'],
        narrow: false,
        body: [
          ['t statistic', s(e.tStatistic), s(w.tStatistic)],
          ['df', s(e.df), s(w.df)],
          ['P value (two-tailed)', reportP(e.pValue), reportP(w.pValue)],
          ['Mean diff', s(e.meanDifference), s(w.meanDifference)],
          [`${cl}% CI lower`, s(e.diffCI.lower), s(w.diffCI.lower)],
          [`${cl}% CI upper`, s(e.diffCI.upper), s(w.diffCI.upper)],
          ['Conclusion', verdictEn(e.isSignificant), verdictEn(w.isSignificant)],
        ],
      },
    ],
    raw: { head: ['#', r.group1Name, r.group2Name], body: [], width: 90 },
  }
}

function paired(r: PairedTTestResult): PdfLayout {
  const [a, b, d] = [r.variable1Stats, r.variable2Stats, r.diffStats]
  const cl = clOf(r)
  const nt = r.diffNormality
  return {
    title: 'Paired Samples T-Test Result',
    subtitle: `${r.variable1Name} vs ${r.variable2Name}  |  n = ${shortest(r.n)} pairs  |  α = ${shortest(r.alpha)}`,
    sections: [
      {
        heading: 'Descriptive Statistics',
        color: GREEN,
        head: ['Statistic', r.variable1Name, r.variable2Name, 'Difference (d)'],
        narrow: false,
        body: [
          ['n', shortest(a.n), shortest(b.n), shortest(d.n)],
          ['Mean', s(a.mean), s(b.mean), s(d.mean)],
          ['SD', s(a.std), s(b.std), s(d.std)],
          ['SE', s(a.se), s(b.se), s(d.se)],
          ['Median', s(a.median), s(b.median), s(d.median)],
        ],
      },
      {
        heading: 'Paired T-Test Result',
        color: PURPLE,
        head: ['Parameter', 'Value'],
        narrow: true,
        body: [
          ['t statistic', s(r.tStatistic)],
          ['df', shortest(r.df)],
          ['P value (two-tailed)', reportP(r.pValue)],
          ['Mean diff (d̄)', s(r.meanDifference)],
          ['SD of diff (Sd)', s(r.sdDifference)],
          ['SE of diff', s(r.seDifference)],
          ['t critical', s(r.tCritical)],
          [`${cl}% CI lower`, s(r.diffCI.lower)],
          [`${cl}% CI upper`, s(r.diffCI.upper)],
          ['Conclusion', verdictEn(r.isSignificant)],
        ],
        conclusion: { row: 9, significant: r.isSignificant },
      },
      {
        heading: 'Normality Test (Differences)',
        color: AMBER,
        head: ['Parameter', 'Value'],
        narrow: true,
        body: [['Method', nt.method], ['Statistic', s(nt.statistic)], ['P value', reportP(nt.pValue)], ['Pass', yesNoEn(nt.isNormal)]],
      },
    ],
    raw: { head: ['#', r.variable1Name, r.variable2Name, 'Diff (d)'], body: [], width: 'auto' },
  }
}

function layoutOf(r: TTestResultRecord, includeRawData: boolean): PdfLayout {
  const layout = r.testType === 'independent' ? independent(r) : r.testType === 'paired' ? paired(r) : oneSample(r)
  if (includeRawData) {
    const { columns } = rawColumns(r)
    layout.raw.body = rawRows(columns).map((row, i) => [shortest(i + 1), ...row.map((v) => (v === null ? '' : shortest(v)))])
  }
  // Every text in the PDF spelling (x̄ → xbar, μ₀ → μ0).
  const fix = (rows: string[][]) => rows.map((row) => row.map(pdfText))
  return {
    title: pdfText(layout.title),
    subtitle: pdfText(layout.subtitle),
    sections: layout.sections.map((sec) => ({ ...sec, head: sec.head.map(pdfText), body: fix(sec.body) })),
    raw: { ...layout.raw, head: layout.raw.head.map(pdfText), body: fix(layout.raw.body) },
  }
}

function allTexts(layout: PdfLayout, includeRawData: boolean): string[] {
  const texts = [layout.title, layout.subtitle]
  for (const sec of layout.sections) texts.push(sec.heading, ...sec.head, ...sec.body.flat())
  if (includeRawData) texts.push(...layout.raw.head)
  return texts
}

/** Switches a cell to the CJK font when its text needs it (the font has a normal face only). */
function cjkWhereNeeded(data: CellHookData): void {
  const text = data.cell.text.join('\n')
  if (!standardFontsCanShow(text)) {
    data.cell.styles.font = CJK_FONT
    data.cell.styles.fontStyle = 'normal'
  }
}

function courierColumns(count: number): Record<number, { font?: string; halign?: 'left' | 'center'; fontStyle?: 'bold' }> {
  const styles: Record<number, { font?: string; halign?: 'left' | 'center'; fontStyle?: 'bold' }> = {
    0: { fontStyle: 'bold', halign: 'left' },
  }
  for (let c = 1; c < count; c++) styles[c] = { font: 'courier', halign: 'center' }
  return styles
}

const finalY = (doc: jsPDF) => (doc as unknown as { lastAutoTable: { finalY: number } }).lastAutoTable.finalY

/** The PDF's bytes. */
export async function buildTTestPdf(result: TTestResultRecord, includeRawData = false): Promise<Uint8Array> {
  const layout = layoutOf(result, includeRawData)
  const doc = new jsPDF({ orientation: 'portrait', unit: 'mm', format: 'a4', compress: true })
  if (allTexts(layout, includeRawData).some((t) => !standardFontsCanShow(t))) await registerCjkFont(doc)
  const pageWidth = doc.internal.pageSize.getWidth()
  const pageHeight = doc.internal.pageSize.getHeight()

  setFontFor(doc, layout.title, 'helvetica', 'bold')
  doc.setFontSize(16)
  doc.setTextColor(...BLUE)
  doc.text(layout.title, pageWidth / 2, 16, { align: 'center' })

  setFontFor(doc, layout.subtitle, 'helvetica', 'normal')
  doc.setFontSize(8)
  doc.setTextColor(120)
  doc.text(layout.subtitle, pageWidth / 2, 22, { align: 'center' })

  let y = 28
  for (const sec of layout.sections) {
    if (y > pageHeight - 40) {
      doc.addPage()
      y = 15
    }
    setFontFor(doc, sec.heading, 'helvetica', 'bold')
    doc.setFontSize(11)
    doc.setTextColor(...sec.color)
    doc.text(sec.heading, MARGIN, y)
    autoTable(doc, {
      startY: y + 6,
      theme: 'grid',
      margin: { left: MARGIN, right: MARGIN },
      tableWidth: sec.narrow ? 90 : 'auto',
      head: [sec.head],
      body: sec.body,
      headStyles: { fillColor: sec.color, textColor: 255, fontStyle: 'bold', fontSize: 8, halign: 'center' },
      bodyStyles: { fontSize: 8, textColor: 30 },
      columnStyles: courierColumns(sec.head.length),
      didParseCell: (data) => {
        const c = sec.conclusion
        if (c && data.section === 'body' && data.row.index === c.row && data.column.index === 1) {
          data.cell.styles.fontStyle = 'bold'
          data.cell.styles.textColor = c.significant ? RED : GREEN
        }
        cjkWhereNeeded(data)
      },
    })
    y = finalY(doc) + 6
  }

  if (includeRawData) {
    doc.addPage()
    doc.setFont('helvetica', 'bold')
    doc.setFontSize(11)
    doc.setTextColor(...BLUE)
    doc.text('Raw Data', MARGIN, 15)
    autoTable(doc, {
      startY: 21,
      theme: 'grid',
      margin: { left: MARGIN, right: MARGIN },
      tableWidth: layout.raw.width,
      head: [layout.raw.head],
      body: layout.raw.body,
      headStyles: { fillColor: BLUE, textColor: 255, fontStyle: 'bold', fontSize: 8, halign: 'center' },
      bodyStyles: { fontSize: 8, font: 'courier', halign: 'center', textColor: 30 },
      didParseCell: cjkWhereNeeded,
    })
  }
  return new Uint8Array(doc.output('arraybuffer'))
}

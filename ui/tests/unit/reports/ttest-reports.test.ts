import { beforeAll, describe, expect, it } from 'vitest'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import ExcelJS from 'exceljs'
import JSZip from 'jszip'
import { independentTTest, oneSampleTTest, pairedTTest, type TTestResultRecord } from '../../../src/stats'
import {
  buildTTestCsv,
  buildTTestDocx,
  buildTTestPdf,
  buildTTestReport,
  buildTTestWorkbook,
  exportTTestBatch,
} from '../../../src/reports/ttest/export'
import { reportBaseName } from '../../../src/reports/ttest/common'
import { setCjkFontLoader } from '../../../src/reports/pdfFont'
import type { DialogService, NativeAccess } from '../../../src/reports/exportRoad'

const golden = (name: string) => readFileSync(join(__dirname, 'golden', name), 'utf8')
const FONT = join(__dirname, '../../../src/reports/fonts/wqy-microhei-gbk.ttf')

const one = () => oneSampleTTest({ data: [2, 4, 4, 4, 5, 5, 7, 9], mu0: 3, alpha: 0.05, variableName: '浓度' })
const independent = () =>
  independentTTest({
    group1: [12.1, 11.8, 12.6],
    group2: [11.2, 11.9, 11.5, 12.0, 11.4],
    alpha: 0.05,
    group1Name: '对照,组',
    group2Name: '试验"组"',
    variableName: '含量',
  })
const paired = () =>
  pairedTTest({
    data1: [140, 135, 150, 145],
    data2: [132, 130, 141, 146.5],
    alpha: 0.1,
    variable1Name: '治疗前',
    variable2Name: '治疗后',
    variableName: '治疗前 - 治疗后',
  })

beforeAll(() => setCjkFontLoader(async () => new Uint8Array(readFileSync(FONT))))

// Building workbooks, PDF files (with the CJK font) and Word files takes seconds on an idle machine
// and far longer beside parallel builds and browser tests: these tests get a limit for the latter.
const BUILDS = { timeout: 300_000 }

describe('CSV report', () => {
  it('matches the golden text of every shape', () => {
    expect(buildTTestCsv(one())).toBe(golden('one-sample.csv'))
    expect(buildTTestCsv(independent(), true)).toBe(golden('independent-raw.csv'))
    expect(buildTTestCsv(paired(), true)).toBe(golden('paired-raw.csv'))
  })

  it('leaves undefined statistics empty and starts the file with a BOM', async () => {
    const two = oneSampleTTest({ data: [1, 2], mu0: 0, alpha: 0.05, variableName: 'x' })
    expect(buildTTestCsv(two).split('\n')).toContain('统计量,1.0000')
    const built = await buildTTestReport(two, { format: 'csv' }, new Date(2026, 0, 1, 14, 3, 7, 45))
    expect(built.fileName).toBe('x_140307045.csv')
    expect([...built.bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf])
  })

  it('names paired reports by the two columns', () => {
    expect(reportBaseName(paired())).toBe('治疗前_vs_治疗后')
    expect(reportBaseName(independent())).toBe('对照,组_vs_试验"组"')
  })
})

describe('Excel report', BUILDS, () => {
  it('reads back with text statistics, numeric counts and a raw sheet', async () => {
    const book = new ExcelJS.Workbook()
    await book.xlsx.load((await buildTTestWorkbook(oneSampleTTest({ data: [1, 2], mu0: 0.5, alpha: 0.05, variableName: '浓度' }), true)) as never)
    expect(book.worksheets.map((w) => w.name)).toEqual(['单样本T检验结果', '原始数据'])
    const sheet = book.getWorksheet('单样本T检验结果')!
    expect(sheet.getCell('A1').value).toBe('单样本 T 检验结果')
    expect(sheet.getCell('A1').isMerged && sheet.getCell('B1').isMerged).toBe(true)
    const rows = new Map<string, unknown>()
    sheet.eachRow((row) => rows.set(String(row.getCell(1).value), row.getCell(2).value))
    expect(rows.get('样本量 (n)')).toBe(2)
    expect(rows.get('检验值 (μ₀)')).toBe(0.5)
    expect(rows.get('显著性水平 (α)')).toBe(0.05)
    expect(rows.get('均值 (Mean)')).toBe('1.5000')
    expect(rows.get('偏度 (Skewness)')).toBe('')
    expect(rows.get('峰度 (Kurtosis)')).toBe('')
    expect(rows.get('自由度 (df)')).toBe(1)
    const raw = book.getWorksheet('原始数据')!
    expect(raw.getRow(1).values).toEqual([undefined, '#', '浓度'])
    expect(raw.getRow(3).values).toEqual([undefined, 2, 2])
  })

  it('pads the independent raw sheet to the larger group', async () => {
    const book = new ExcelJS.Workbook()
    await book.xlsx.load((await buildTTestWorkbook(independent(), true)) as never)
    const sheet = book.getWorksheet('独立样本T检验结果')!
    const heads: unknown[][] = []
    sheet.eachRow((row) => {
      if (row.getCell(1).value === '指标') heads.push((row.values as unknown[]).slice(1))
    })
    expect(heads[0]).toEqual(['指标', '对照,组', '试验"组"'])
    expect(heads[2]).toEqual(['指标', '等方差 (Student)', 'Welch 近似'])
    const raw = book.getWorksheet('原始数据')!
    expect(raw.rowCount).toBe(6)
    expect(raw.getCell('B6').value).toBeNull()
    expect(raw.getCell('C6').value).toBe(11.4)
  })
})

const pdftotext = ['/usr/bin/pdftotext'].find(existsSync)

describe('PDF and Word reports', BUILDS, () => {
  const shapes: [string, () => TTestResultRecord, string[]][] = [
    ['one-sample', one, ['浓度', 'One-Sample T-Test Result']],
    ['independent', independent, ['对照,组', '试验"组"']],
    ['paired', paired, ['治疗前', '治疗后', 'Diff (d)']],
  ]

  it.each(shapes)('builds a %s PDF that embeds the CJK font for Chinese names', async (_, make, words) => {
    const bytes = await buildTTestPdf(make(), true)
    const text = Buffer.from(bytes).toString('latin1')
    expect(text.startsWith('%PDF-')).toBe(true)
    expect(text).toContain('/FontFile2')
    expect(text).toContain('WqyMicroHei')
    expect((text.match(/\/Type \/Page\b/g) ?? []).length).toBe(2)
    if (pdftotext) {
      const dir = mkdtempSync(join(tmpdir(), 'ttest-pdf-'))
      writeFileSync(join(dir, 'r.pdf'), bytes)
      writeFileSync(join(tmpdir(), `ttest-${_}.pdf`), bytes)
      const extracted = execFileSync(pdftotext, ['-layout', join(dir, 'r.pdf'), '-'], { encoding: 'utf8' })
      for (const w of words) expect(extracted).toContain(w)
    }
  })

  it.each(shapes)('builds a %s Word document with the names and the verdict', async (_, make, words) => {
    const zip = await JSZip.loadAsync(await buildTTestDocx(make(), true))
    const xml = await zip.file('word/document.xml')!.async('string')
    const plain = xml.replace(/<[^>]+>/g, '').replace(/&quot;/g, '"').replace(/&amp;/g, '&')
    for (const w of words.filter((x) => /[\u4e00-\u9fff]/.test(x))) expect(plain).toContain(w)
    expect(plain).toMatch(/差异(有|无)统计学意义/)
    expect(plain).toContain('四、原始数据')
  })
})

describe('Word report colours', BUILDS, () => {
  /** The coloured body runs of a document (headings and titles are paragraphs outside tables). */
  async function colouredCells(result: TTestResultRecord): Promise<{ text: string; color: string; bold: boolean }[]> {
    const zip = await JSZip.loadAsync(await buildTTestDocx(result, true))
    const xml = await zip.file('word/document.xml')!.async('string')
    const cells = xml.match(/<w:tc>.*?<\/w:tc>/g) ?? []
    return cells.flatMap((tc) => {
      const color = /<w:color w:val="(\w+)"\/>/.exec(tc)?.[1] ?? '000000'
      if (color === '000000' || color === 'FFFFFF') return []
      const text = (tc.match(/<w:t[^>]*>([^<]*)<\/w:t>/g) ?? []).map((t) => t.replace(/<[^>]+>/g, '')).join('')
      return [{ text, color, bold: /<w:b\/>|<w:b w:val="(true|1)"\/>/.test(tc) }]
    })
  }

  it('colours only the verdict and the normality pass, and makes neither bold', async () => {
    expect(await colouredCells(one())).toEqual([
      { text: '差异有统计学意义', color: 'DC2626', bold: false },
      { text: '是', color: '059669', bold: false },
    ])
    // The equal-variance answer of the Levene table stays black.
    expect(await colouredCells(independent())).toEqual([
      { text: '差异无统计学意义', color: '059669', bold: false },
      { text: '差异无统计学意义', color: '059669', bold: false },
    ])
    const failing = oneSampleTTest({ data: [1, 1, 1, 1, 1, 1, 1, 9], mu0: 1, alpha: 0.05, variableName: 'x' })
    expect((await colouredCells(failing)).find((c) => c.text === '否')).toEqual({ text: '否', color: 'DC2626', bold: false })
  })
})

describe('t-test batch export', BUILDS, () => {
  it('writes each format into the folder with the platform separator', async () => {
    const writes: string[] = []
    const native: NativeAccess = {
      invoke: (async (command: string, args?: Record<string, unknown>) => {
        if (command === 'write_file') writes.push(String(args?.path))
        return null
      }) as NativeAccess['invoke'],
      writeFile: (path, bytes) => native.invoke('write_file', { path, contents: [...bytes] }),
      save: async () => null,
      open: async () => '/home/u/out',
    }
    const dialog: DialogService = { confirm: async () => false, error: async () => true }
    const results = [one(), one()]
    for (const format of ['csv', 'pdf'] as const) {
      writes.length = 0
      const outcome = await exportTTestBatch(results, { format }, native, dialog)
      expect(outcome?.failures).toEqual([])
      expect(writes).toHaveLength(2)
      expect(new Set(writes).size).toBe(2)
      for (const path of writes) expect(path).toMatch(new RegExp(`^/home/u/out/浓度_\\d{9}(_2)?\\.${format}$`))
    }
  })
})

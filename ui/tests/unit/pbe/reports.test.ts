// PBE reports from the one model: golden CSV bytes, the workbook read back, the PDF's text through
// pdftotext, the Word document's text, the file names and the batch.
import { beforeAll, describe, expect, it } from 'vitest'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import ExcelJS from 'exceljs'
import JSZip from 'jszip'
import type { PbeResult } from '../../../src/api/command-bridge'
import type { PbeResultItem } from '../../../src/pages/PBE/resultItem'
import type { DialogService, NativeAccess } from '../../../src/reports/exportRoad'
import { setCjkFontLoader } from '../../../src/reports/pdfFont'
import { buildPbeCsv, buildPbeReportBytes } from '../../../src/reports/pbe/build'
import { buildPbeReport, exportPbeBatch, exportPbeResult, pbeExportFileName } from '../../../src/reports/pbe/export'
import { fallbackRecord } from '../../../src/pages/PBE/readFiles'
import { parsePbeWorkbook } from '../../../src/pages/PBE/workbook'
import { importResult } from '../support/importResult'
import { calculatePbeFile } from '../../../src/pages/PBE/run'
import { buildPbeModel } from '../../../src/reports/pbe/model'
import { resolveReport } from '../../../src/reports/model'
import { csvField } from '../../../src/reports/csv'
import type { PbeSheet } from '../../../src/pages/PBE/workbook'
import { pbeResultItem, templateWorkbook } from './fixtures'

const FONT = join(__dirname, '../../../src/reports/fonts/wqy-microhei-gbk.ttf')
const golden = (name: string) => readFileSync(join(__dirname, 'golden', name))
// Report building is heavy on a loaded machine; these tests get five minutes.
const SLOW = 300_000

const file = parsePbeWorkbook(templateWorkbook(), '稳定性研究.xlsx')
const item = (details: Partial<PbeResult> = {}, extra: Partial<PbeResultItem> = {}): PbeResultItem =>
  pbeResultItem('稳定性研究.xlsx', details, { rawData: file.data, rawHeaders: file.headers, ...extra })

beforeAll(() => setCjkFontLoader(async () => new Uint8Array(readFileSync(FONT))))

describe('CSV report', () => {
  it('matches the golden bytes of the template result', async () => {
    const bytes = await buildPbeReportBytes(item(), { format: 'csv' })
    expect(Buffer.from(bytes).equals(golden('template.csv'))).toBe(true)
  })

  it('writes a failed result with NO in its 35 lines, N/A for missing numbers, exponents for small ones', () => {
    const lines = buildPbeCsv(item({ isEquivalent: false, HetaR: 0.00001234, MSBR: null }, { pass: false })).split('\n')
    expect(lines).toHaveLength(35)
    expect(lines[14]).toBe('IsEquivalent,NO')
    expect(lines[13]).toBe('Heta(95%UpperLimit),1.234000e-5')
    expect(lines[6]).toBe('MSBR,N/A')
    expect(lines[24]).toBe('HetaR,1.234000e-5')
  })

  it('quotes a file name that holds a comma', () => {
    expect(buildPbeCsv(item({}, { fileName: 'a,b.xlsx' })).split('\n')[1]).toBe('File,"a,b.xlsx"')
  })
})

describe('Excel report', () => {
  async function load(options: { includeRawData?: boolean; includeCalculationProcess?: boolean }, it = item()) {
    const book = new ExcelJS.Workbook()
    await book.xlsx.load((await buildPbeReportBytes(it, { format: 'excel', ...options })) as never)
    return book
  }
  const column = (sheet: ExcelJS.Worksheet, c: number) => {
    const out: unknown[] = []
    sheet.eachRow((r) => out.push(r.getCell(c).value))
    return out
  }

  it(
    'holds the results, both criteria, the raw rows and the steps in three sheets',
    async () => {
      const book = await load({ includeRawData: true, includeCalculationProcess: true })
      expect(book.worksheets.map((w) => w.name)).toEqual(['统计结果', '原始数据', '计算过程'])
      const main = book.getWorksheet('统计结果')!
      expect(main.getCell('A1').value).toBe('PBE 群体生物等效性 - 统计分析报告')
      expect(main.getCell('A2').value).toBe('源文件: 稳定性研究.xlsx    |    计算时间: 2024-05-06 07:08:09    |    结论: 等效 (PASS)')
      const labels = column(main, 1)
      const valueOf = (label: string) => {
        let v: unknown
        main.eachRow((r) => {
          if (r.getCell(1).value === label) v = r.getCell(2).value
        })
        return v
      }
      expect(labels).toContain('一、主要计算结果')
      // header and body cells at 10 points, values in the number font
      const font = (a: string) => [main.getCell(a).font.name, main.getCell(a).font.size, main.getCell(a).font.bold === true]
      expect(['A5', 'A6', 'B6'].map(font)).toEqual([
        ['Microsoft YaHei', 10, true],
        ['Microsoft YaHei', 10, false],
        ['Consolas', 10, false],
      ])
      expect(valueOf('MSB (组间均方)')).toBe('0.031576')
      expect(valueOf('标度类型')).toBe('Reference-scaled (参比制剂标度)')
      expect(valueOf('95% 上限 Hη')).toBe('-0.006113')
      expect(valueOf('等效性判定')).toBe('等效 (PASS) - Hη ≤ 0')
      expect(labels).toContain('Reference-scaled 计算结果 (当前使用)')
      expect(labels).toContain('Constant-scaled 计算结果')
      expect(valueOf('HηR = Eq + √Uq')).toBe('-0.020000 + √0.000193 = -0.006113  ≤ 0 ✓')
      expect(valueOf('合计 (含 -θp×σT0²)')).toBe('-0.016964')
      // the criteria from row 21; the bound's line is a label row, its value merged over B to F
      expect(main.getCell('A21').value).toBe('Reference-scaled 计算结果 (当前使用)')
      let bound = 0
      main.eachRow((r, n) => (r.getCell(1).value === 'HηR = Eq + √Uq' ? (bound = n) : undefined))
      expect(main.getCell(`F${bound}`).master.address).toBe(`B${bound}`)
      expect(main.getCell(`G${bound}`).master.address).toBe(`G${bound}`)

      const raw = book.getWorksheet('原始数据')!
      expect(raw.getCell('A1').value).toBe('PBE 原始测量数据 - 稳定性研究.xlsx')
      expect(raw.getCell('A2').value).toBe('共 180 行数据')
      // the title covers the five headers' columns; the table starts on row 4, numbers as numbers
      expect(raw.getCell('E1').master.address).toBe('A1')
      expect(raw.getCell('F1').master.address).toBe('F1')
      const header = raw.getRow(4).values as unknown[]
      expect(header.slice(1)).toEqual(['#', 'Batches', 'Container', 'Stage', 'Product', 'In vitro measurement'])
      expect((raw.getRow(5).values as unknown[]).slice(1)).toEqual([1, 1, 1, 'B', 'REF', 4.47])
      expect((raw.getCell('E5').fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FFFFF7ED')
      expect((raw.getCell('E184').fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FFEFF6FF')

      const steps = book.getWorksheet('计算过程')!
      expect([steps.getCell('A1').value, steps.getCell('A2').value, steps.getCell('A3').value]).toEqual(['PBE 群体生物等效性 - 详细计算过程', null, 'Step 1: 数据预处理'])
      const stepLabels = column(steps, 1)
      expect(stepLabels.filter((v) => typeof v === 'string' && v.startsWith('Step '))).toEqual([
        'Step 1: 数据预处理',
        'Step 2: 计算MSB和MSW',
        'Step 3: 计算σR和σT',
        'Step 4: 计算线性点估计和置信区间',
        'Step 5: 等效性判定',
      ])
      expect(stepLabels).toContain('✓ 受试制剂与参比制剂满足群体生物等效 (Reference-scaled)')
      // The closing heading in its own colour without the section fill; the steps' headings keep theirs.
      const rowOf = (sheet: ExcelJS.Worksheet, label: string) => {
        let n = 0
        sheet.eachRow((r, i) => (r.getCell(1).value === label ? (n = i) : undefined))
        return sheet.getCell(`A${n}`)
      }
      const conclusion = rowOf(steps, '最终结论')
      expect([conclusion.font.color?.argb, conclusion.font.bold, conclusion.font.size]).toEqual(['FF7C3AED', true, 11])
      expect((conclusion.fill as ExcelJS.FillPattern | undefined)?.fgColor?.argb).toBeUndefined()
      expect((rowOf(steps, 'Step 1: 数据预处理').fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FFEFF6FF')
      expect((rowOf(main, '一、主要计算结果').fill as ExcelJS.FillPattern).fgColor?.argb).toBe('FFF1F5F9')
      // The bound and the decision on the verdict fill.
      for (const label of ['95% 上限 Hη', '等效性判定']) {
        const value = main.getCell(`B${rowOf(main, label).row}`)
        expect([value.font.color?.argb, value.font.bold, (value.fill as ExcelJS.FillPattern).fgColor?.argb], label).toEqual(['FF15803D', true, 'FFDCFCE7'])
      }
    },
    SLOW,
  )

  it(
    'has the process as its second sheet without raw rows, and says when a history entry kept none',
    async () => {
      expect((await load({ includeCalculationProcess: true })).worksheets.map((w) => w.name)).toEqual(['统计结果', '计算过程'])
      const book = await load({ includeRawData: true }, item({}, { rawData: undefined, rawHeaders: undefined }))
      const raw = book.getWorksheet('原始数据')!
      expect(raw.getCell('A2').value).toBe('原始数据未随历史记录保存。如需导出原始数据，请重新导入源文件并计算后再导出。')
    },
    SLOW,
  )
})

describe('raw rows under a repeated header', () => {
  const HEADER = ['Batches', 'Container', 'Stage', 'Product', 'Measurement', 'Measurement']
  const ROWS = [['B1', 1, 'B', 'REF', 1.11, 9.91]]
  it.each([
    ['all sheets', () => parsePbeWorkbook([{ name: 'S', rows: [HEADER, ...ROWS] }], 'f.xlsx')],
    [
      'the first sheet',
      () =>
        fallbackRecord({
          ...importResult('f.xlsx', [{ Batches: 'B1', Container: 1, Stage: 'B', Product: 'REF', Measurement: 1.11 }], HEADER),
          columns: HEADER.map((header, c) => ({ column: c + 1, header, key: c < 5 ? header : null, cells: c < 5 ? null : [9.91] })),
        }),
    ],
  ])(
    'writes each column’s value under its own column, the second told apart (read from %s)',
    async (_road, read) => {
      const file = read()
      const book = new ExcelJS.Workbook()
      await book.xlsx.load((await buildPbeReportBytes(item({}, { rawData: file.data, rawHeaders: file.headers }), { format: 'excel', includeRawData: true })) as never)
      const raw = book.getWorksheet('原始数据')!
      expect((raw.getRow(4).values as unknown[]).slice(1)).toEqual(['#', ...HEADER.slice(0, 5), 'Measurement（第 6 列）'])
      expect((raw.getRow(5).values as unknown[]).slice(1)).toEqual([1, 'B1', 1, 'B', 'REF', 1.11, 9.91])
    },
    SLOW,
  )

  it(
    'writes an item stored with a repeated header text under the first of its columns only, the other empty',
    async () => {
      const headers = ['Batch', 'Container', 'Stage', 'Product', 'Value', 'Value']
      const rawData = [{ Batch: 'B1', Container: 1, Stage: 'B', Product: 'REF', Value: 2.5, Value_1: 9 }]
      const book = new ExcelJS.Workbook()
      await book.xlsx.load((await buildPbeReportBytes(item({}, { rawData, rawHeaders: headers }), { format: 'excel', includeRawData: true })) as never)
      const raw = book.getWorksheet('原始数据')!
      expect((raw.getRow(4).values as unknown[]).slice(1)).toEqual(['#', ...headers])
      expect((raw.getRow(5).values as unknown[]).slice(1)).toEqual([1, 'B1', 1, 'B', 'REF', 2.5, ''])
    },
    SLOW,
  )
})

const pdftotext = ['/usr/bin/pdftotext'].find(existsSync)

describe('a result calculated without some rows', () => {
  // The template with one negative measurement added to the test sheet (its row 92) and a notes
  // sheet whose header row is not the data's.
  const book = templateWorkbook()
  book[1].rows = [...book[1].rows.slice(0, 91), [3, 30, 'E', 'TEST', -4.1], ...book[1].rows.slice(91)]
  book.push({ name: '备注', rows: [['记录人', '日期'], ['张三', '2024-05-01']] })
  const leftFile = parsePbeWorkbook(book, '稳定性研究.xlsx')
  const plainFile = parsePbeWorkbook(templateWorkbook(), '稳定性研究.xlsx')
  const at = new Date(2024, 4, 6, 7, 8, 9)
  const RESULT = item().details
  let left: PbeResultItem
  let plain: PbeResultItem
  beforeAll(async () => {
    left = await calculatePbeFile(leftFile, async () => structuredClone(RESULT), () => at)
    plain = await calculatePbeFile(plainFile, async () => structuredClone(RESULT), () => at)
  })
  const LEFT_LINE = '工作表 "受试制剂" 第 92 行，"In vitro measurement" 列，值 "-4.1"：测量值必须为正数'
  const UNREAD_LINE = '工作表 "备注" 的 1 行：表头行缺少 "Batches"、"Container"、"Stage"、"Product"、"In vitro measurement"'
  const NOTICE = [
    '本结果的计算未使用文件中的 1 行数据:',
    `  - ${LEFT_LINE}`,
    '如需计入这些行，请在文件中改正这些值后重新导入并计算。',
    '本结果的计算未读取 1 个工作表中的 1 行数据:',
    `  - ${UNREAD_LINE}`,
    '这些工作表的表头行与第一个数据工作表不同。如需计入这些行，请给它们与第一个数据工作表相同的表头行后重新导入并计算。',
  ]
  const COUNT = '共 181 行数据，计算使用 180 行，未计入 1 行；另有 1 个工作表的 1 行未读取'

  it('keeps the CSV’s 35 lines and names the rows after them, in the detail’s words', () => {
    expect(left.leftOutRows).toEqual({ count: 1, lines: [LEFT_LINE] })
    expect(left.unreadRows).toEqual({ count: 1, sheets: 1, lines: [UNREAD_LINE] })
    const lines = buildPbeCsv(left).split('\n')
    expect(lines.slice(0, 35)).toEqual(buildPbeCsv(plain).split('\n'))
    expect(lines.slice(35)).toEqual(['', ...NOTICE.map((l) => csvField(l))])
  })

  it(
    'names them above the figures of the workbook and marks the row in the raw data',
    async () => {
      const wb = new ExcelJS.Workbook()
      await wb.xlsx.load((await buildPbeReportBytes(left, { format: 'excel', includeRawData: true })) as never)
      const main = wb.getWorksheet('统计结果')!
      const columnA = Array.from({ length: 12 }, (_, i) => main.getCell(`A${i + 1}`).value)
      expect(columnA.slice(3, 11)).toEqual([...NOTICE, null, '一、主要计算结果'])
      const raw = wb.getWorksheet('原始数据')!
      expect(raw.getCell('A2').value).toBe(COUNT)
      expect((raw.getRow(4).values as unknown[]).slice(1)).toEqual(['#', 'Batches', 'Container', 'Stage', 'Product', 'In vitro measurement', '未计入原因'])
      // The left-out row is data row 181 (sheet row 185); the rows around it are used.
      const marks = Array.from({ length: 181 }, (_, i) => raw.getCell(`G${i + 5}`).value)
      expect(marks.flatMap((m, i) => (m ? [[i + 1, m]] : []))).toEqual([[181, '测量值必须为正数']])
      expect((raw.getRow(185).values as unknown[]).slice(1, 7)).toEqual([181, 3, 30, 'E', 'TEST', -4.1])
    },
    SLOW,
  )

  it(
    'names them in the PDF and the Word document, with the count of rows used',
    async () => {
      const zip = await JSZip.loadAsync(await buildPbeReportBytes(left, { format: 'word', includeRawData: true }))
      const xml = await zip.file('word/document.xml')!.async('string')
      const words = xml.replace(/<\/w:p>/g, '\n').replace(/<[^>]+>/g, '').replace(/&quot;/g, '"').replace(/&amp;/g, '&').split('\n')
      expect(words.slice(2, 8)).toEqual(NOTICE)
      expect(words).toContain(COUNT)
      expect(words).toContain('未计入原因')

      const few = { ...left, rawData: left.rawData!.slice(170) }
      const bytes = await buildPbeReportBytes(few, { format: 'pdf', includeRawData: true })
      if (!pdftotext) return
      const dir = mkdtempSync(join(tmpdir(), 'pbe-pdf-'))
      writeFileSync(join(dir, 'r.pdf'), bytes)
      const text = execFileSync(pdftotext, [join(dir, 'r.pdf'), '-'], { encoding: 'utf8' })
      for (const t of [NOTICE[0], LEFT_LINE, NOTICE[3], '共 11 行数据，计算使用 10 行，未计入 1 行', '未计入原因']) expect(text).toContain(t)
    },
    SLOW,
  )

  it('leaves the report of a result that used every row as it was', () => {
    // The item as stored before the fields' columns were kept.
    const { rawFields, ...older } = plain
    expect(rawFields).toEqual(['Batches', 'Container', 'Stage', 'Product', 'In vitro measurement'])
    for (const format of ['csv', 'excel', 'pdf', 'word'] as const) {
      const options = { includeRawData: true, includeCalculationProcess: true }
      expect(resolveReport(buildPbeModel(plain, options), format, options), format).toEqual(resolveReport(buildPbeModel(older, options), format, options))
    }
  })
})

describe('the product column of the raw data', () => {
  // REF and TEST texts in another column too, so that a fill on the wrong column shows.
  it.each<[string, Array<string | null>, string]>([
    ['an empty header cell before it', ['Batches', 'Container', 'Stage', null, 'Product', 'Measurement'], 'Product'],
    ['a repeated header', ['Batches', 'Container', 'Stage', 'Product', 'Measurement', 'Product'], 'Product'],
  ])('is the one the product field is read from: %s', async (_name, header, product) => {
    const cells = (p: string, other: string) => header.map((h) => (h === product ? p : h === null || h === 'Product' ? other : h === 'Measurement' ? 3 : h === 'Container' ? 1 : 'B'))
    const rows = [header, cells('REF', 'TEST'), cells('TEST', 'REF')] as PbeSheet['rows']
    const file = parsePbeWorkbook([{ name: 'S', rows }], 'f.xlsx')
    const result = await calculatePbeFile(file, async () => structuredClone(item().details))
    const column = 1 + file.headers.indexOf(product)
    for (const format of ['excel', 'pdf', 'word'] as const) {
      const report = resolveReport(buildPbeModel(result, { includeRawData: true }), format, { includeRawData: true })
      const table = report.sections.flatMap((s) => s.blocks).find((b) => b.kind === 'table' && b.head[0]?.[0]?.text === '#')
      if (table?.kind !== 'table') throw new Error('no raw table')
      const filled = table.rows.map((r) => r.flatMap((c, i) => (c.style.fill ? [[i, c.style.fill]] : [])))
      expect(filled, format).toEqual([[[column, 'FFF7ED']], [[column, 'EFF6FF']]])
    }
  })
})

describe('PDF and Word reports', () => {
  it(
    'writes the PDF in English with the Chinese step names in the CJK font, landscape, numbered pages',
    async () => {
      // A few raw rows are enough to see the section; all 180 only make the test slower.
      const few = item({}, { rawData: file.data.slice(0, 12) })
      const bytes = await buildPbeReportBytes(few, { format: 'pdf', includeRawData: true, includeCalculationProcess: true })
      const latin = Buffer.from(bytes).toString('latin1')
      expect(latin.startsWith('%PDF-')).toBe(true)
      expect(latin).toContain('WqyMicroHei')
      if (!pdftotext) return
      const dir = mkdtempSync(join(tmpdir(), 'pbe-pdf-'))
      writeFileSync(join(dir, 'r.pdf'), bytes)
      const pages = execFileSync(pdftotext, ['-layout', join(dir, 'r.pdf'), '-'], { encoding: 'utf8' }).split('\f').filter((p) => p.trim())
      const first = pages[0]
      expect(first).toContain('PBE Population Bioequivalence Analysis Report')
      expect(first).toMatch(/Source: 稳定性研究\.xlsx\s+\|\s+Time: 2024-05-06 07:08:09\s+\|\s+Conclusion: EQUIVALENT/)
      expect(first).toMatch(/Heta \(95% Upper Limit\)\s+-0\.006113/)
      expect(first).toMatch(/Conclusion\s+EQUIVALENT \(Heta <= 0\)/)
      const all = pages.join('\n')
      expect(all).toContain('Reference-scaled Intermediate Results')
      expect(all).toContain('HetaR = -0.006113 <= 0 (PASS)')
      expect(all).toContain('PBE Raw Measurement Data (12 rows)')
      expect(all).toContain('Step 3: 计算σR和σT')
      expect(all).toContain('σR = 0.107020 > 0.1')
      expect(pages.at(-1)).toContain(`Page ${pages.length} / ${pages.length}`)
      const size = execFileSync('/usr/bin/pdfinfo', [join(dir, 'r.pdf')], { encoding: 'utf8' })
      expect(size).toMatch(/Page size:\s+841\.\d+ x 595\.\d+/)
    },
    SLOW,
  )

  it(
    'writes the Word document in Chinese and numbers the process chapter by the raw-data choice',
    async () => {
      const plain = async (options: { includeRawData?: boolean; includeCalculationProcess?: boolean }) => {
        const zip = await JSZip.loadAsync(await buildPbeReportBytes(item(), { format: 'word', ...options }))
        const xml = await zip.file('word/document.xml')!.async('string')
        return xml.replace(/<\/w:p>/g, '\n').replace(/<[^>]+>/g, '').replace(/&amp;/g, '&')
      }
      // The bound and the decision alike: bold in the verdict colour, no shading.
      const zip = await JSZip.loadAsync(await buildPbeReportBytes(item(), { format: 'word' }))
      const xml = await zip.file('word/document.xml')!.async('string')
      const valueCell = (label: string) => {
        const rows = xml.split('<w:tr>').filter((r) => r.replace(/<[^>]+>/g, '').startsWith(label))
        expect(rows, label).toHaveLength(1)
        return rows[0].split('</w:tc>')[1]
      }
      for (const label of ['95% 上限 Hη', '等效性判定']) {
        const value = valueCell(label)
        expect(value, label).toMatch(/<w:b\/>/)
        expect(value, label).toMatch(/<w:color w:val="15803D"\/>/)
        expect(value, label).not.toMatch(/<w:shd /)
      }
      const without = await plain({ includeCalculationProcess: true })
      expect(without).toContain('PBE 群体生物等效性 - 统计分析报告')
      expect(without).toContain('✓ 受试制剂与参比制剂满足群体生物等效 (Reference-scaled)')
      expect(without).toContain('三、Reference-scaled 计算结果 (当前使用)')
      expect(without).toContain('四、Constant-scaled 计算结果')
      expect(without).toContain('HηR = Eq + √Uq = -0.020000 + √0.000193 = -0.006113  ≤ 0 ✓')
      expect(without).toContain('五、详细计算过程')
      expect(without).not.toContain('原始测量数据')
      const both = await plain({ includeRawData: true, includeCalculationProcess: true })
      expect(both).toContain('五、原始测量数据 (180 行)')
      expect(both).toContain('六、详细计算过程')
    },
    SLOW,
  )
})

describe('file names and the export road', () => {
  it('names reports after the source file without its last extension', () => {
    const at = new Date(2026, 0, 2, 14, 3, 7, 45)
    expect(pbeExportFileName({ fileName: 'study1.xlsx' }, 'csv', at)).toBe('study1_140307045.csv')
    expect(pbeExportFileName({ fileName: 'study1.v2.xls' }, 'word', at)).toBe('study1.v2_140307045.docx')
    expect(pbeExportFileName({ fileName: 'plain' }, 'pdf', at)).toBe('plain_140307045.pdf')
    expect(pbeExportFileName({ fileName: 'a:b.xlsx' }, 'excel', at)).toBe('a_b_140307045.xlsx')
  })

  function fakeNative(folder: string | null, failOn?: (path: string) => boolean) {
    const writes: string[] = []
    const native: NativeAccess = {
      invoke: (async (command: string, args?: Record<string, unknown>) => {
        if (command === 'write_file') {
          const path = String(args?.path)
          if (failOn?.(path)) throw '写入文件失败: 磁盘已满'
          writes.push(path)
        }
        return null
      }) as NativeAccess['invoke'],
      writeFile: (path, bytes) => native.invoke('write_file', { path, contents: [...bytes] }),
      save: async (o) => `/out/${o.defaultPath}`,
      open: async () => folder,
    }
    return { native, writes }
  }

  it(
    'writes every result into the folder and names the failures in the summary',
    async () => {
      const { native, writes } = fakeNative('/home/u/out/', (p) => p.includes('/b_'))
      const messages: string[] = []
      const dialog: DialogService = {
        confirm: async (m) => (messages.push(m), false),
        error: async (m) => (messages.push(m), true),
      }
      const items = [item({}, { fileName: 'a.xlsx' }), item({}, { fileName: 'b.xlsx' }), item({}, { fileName: 'a.xlsx' })]
      const outcome = await exportPbeBatch(items, { format: 'csv' }, native, dialog)
      expect(writes).toHaveLength(2)
      expect(writes[0]).toMatch(/^\/home\/u\/out\/a_\d{9}\.csv$/)
      expect(writes[1]).toMatch(/^\/home\/u\/out\/a_\d{9}(_2)?\.csv$/)
      expect(new Set(writes).size).toBe(2)
      expect(outcome?.failures).toEqual([{ label: 'b', reason: '写入文件失败: 磁盘已满' }])
      expect(messages).toEqual(['已导出 2 / 3 个文件，以下 1 个导出失败：\nb: 写入文件失败: 磁盘已满\n\n是否打开导出文件夹?'])
    },
    SLOW,
  )

  it('saves one report through the save dialog with the kind’s texts', async () => {
    const { native, writes } = fakeNative(null)
    const seen: Array<[string, string | undefined]> = []
    const dialog = {
      confirm: async (m: string, t?: string) => (seen.push([m, t]), false),
      error: async (m: string, t?: string) => (seen.push([m, t]), true),
      warning: async (m: string, t?: string) => (seen.push([m, t]), true),
    }
    const path = await exportPbeResult(item({}, { fileName: 'study1.xlsx' }), { format: 'csv' }, native, dialog)
    expect(path).toMatch(/^\/out\/study1_\d{9}\.csv$/)
    expect(writes).toEqual([path])
    expect(seen).toEqual([['CSV 文件已成功保存!\n\n是否在文件管理器中显示文件?', '导出成功']])
    seen.length = 0
    expect(await exportPbeResult(item(), { format: 'html' as never }, native, dialog)).toBeNull()
    expect(seen).toEqual([['不支持的导出格式: html', '格式错误']])
  })

  it('builds the file name and bytes together', async () => {
    const built = await buildPbeReport(item(), { format: 'csv' }, new Date(2026, 0, 2, 9, 8, 7, 6))
    expect(built.fileName).toBe('稳定性研究_090807006.csv')
    expect([...built.bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf])
  })
})

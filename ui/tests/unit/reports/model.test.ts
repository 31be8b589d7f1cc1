// The report model and its four renderers, on a small model that uses every feature the report
// families rely on: per-format texts and styles, rows and sections for some formats only, optional
// sections, several sheets, merged cells, numbers stored as numbers, page breaks and footers.
import { beforeAll, describe, expect, it } from 'vitest'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import ExcelJS from 'exceljs'
import JSZip from 'jszip'
import { blank, byFormat, cell, heading, num, only, resolveReport, row, table, text, type ReportModel } from '../../../src/reports/model'
import { renderReport, renderReportCsvText } from '../../../src/reports/render'
import { buildReportFile } from '../../../src/reports/reportFile'
import { setCjkFontLoader } from '../../../src/reports/pdfFont'

const FONT = join(__dirname, '../../../src/reports/fonts/wqy-microhei-gbk.ttf')
beforeAll(() => setCjkFontLoader(async () => new Uint8Array(readFileSync(FONT))))

// Building workbooks, PDF files (with the CJK font) and Word files takes seconds on an idle machine
// and far longer beside parallel builds and browser tests: these tests get a limit for the latter.
const BUILDS = { timeout: 300_000 }

const PASS = { bold: true, color: '15803D', fill: 'DCFCE7' }

function study(): ReportModel {
  return {
    title: byFormat({ csv: '', pdf: 'Study Report' }, '研究报告'),
    meta: ['源文件: a,b.xlsx'],
    documentTitle: 'Study - a,b.xlsx',
    page: { orientation: 'landscape', footer: { text: 'Page {page} / {pages}', align: 'right' } },
    theme: { font: 'Microsoft YaHei', border: 'D1D5DB' },
    sections: [
      {
        sheet: { name: '统计结果', span: 4, widths: [18, 14, 14, 14] },
        blocks: [
          table(
            [
              row(['AMT', num(0.315, '0.315'), cell(byFormat({ pdf: 'PASS' }, '通过'), PASS), 'x']),
              row(['Jmax', num(1.5, '1.5'), cell('未通过'), blank()], only('excel', 'word')),
            ],
            { head: [row(['Endpoint', 'Swr', '结论', '备注'])], headStyle: { fill: '2563EB' } },
          ),
        ],
      },
      {
        blocks: [
          heading('计算过程', { style: { bold: true, size: 11, color: '7C3AED' } }),
          table([row(['公式', { text: 'Swr = sqrt( Σ(Rij - R̄.j)² / (r* - n) )', span: 3 }])]),
          text(['✓ AMT: 生物等效性成立 (PASS)'], { style: PASS }),
        ],
        option: 'calculationProcess',
      },
      {
        sheet: { name: '原始数据', span: 3 },
        pdf: { newPage: true },
        option: 'rawData',
        blocks: [heading(byFormat({ pdf: 'Raw Data' }, '原始数据')), table([[cell('1'), cell('T'), num(2.5, '2.500')]], { head: [['Donor', 'Treat', 'Value']] })],
      },
      { ...only('excel'), blocks: [heading('仅工作簿')] },
    ],
  }
}

describe('resolving a model for one format', () => {
  it('picks texts and keeps rows, blocks and sections to their formats and options', () => {
    const pdf = resolveReport(study(), 'pdf', { includeRawData: true })
    expect(pdf.title).toBe('Study Report')
    expect(pdf.sections.map((s) => s.blocks.map((b) => b.kind))).toEqual([['table'], ['heading', 'table']])
    const first = pdf.sections[0].blocks[0]
    expect(first.kind === 'table' && first.rows.map((r) => r[2].text)).toEqual(['PASS'])

    const excel = resolveReport(study(), 'excel', { includeCalculationProcess: true })
    expect(excel.sections).toHaveLength(3)
    expect(excel.title).toBe('研究报告')
    expect(resolveReport(study(), 'csv').title).toBe('')
  })
})

describe('CSV renderer', () => {
  it('writes title, meta, tables and sections apart, quoting fields per RFC 4180', () => {
    const text = renderReportCsvText(study(), { includeRawData: true, includeCalculationProcess: true })
    expect(text).toBe(
      [
        '"源文件: a,b.xlsx"',
        'Endpoint,Swr,结论,备注',
        'AMT,0.315,通过,x',
        '',
        '计算过程',
        '公式,Swr = sqrt( Σ(Rij - R̄.j)² / (r* - n) )',
        '✓ AMT: 生物等效性成立 (PASS)',
        '',
        '原始数据',
        'Donor,Treat,Value',
        '1,T,2.500',
      ].join('\n'),
    )
  })

  it('uses the model line end and a byte-order mark', async () => {
    const model: ReportModel = { title: 'T', csv: { eol: '\r\n' }, sections: [{ blocks: [table([['a', 'b']])] }] }
    const bytes = await renderReport(model, 'csv')
    expect(Buffer.from(bytes).toString('utf8')).toBe('\uFEFFT\r\na,b')
  })
})

describe('Excel renderer', BUILDS, () => {
  it('writes sheets in order with merged title rows, numbers as numbers and styled cells', async () => {
    const book = new ExcelJS.Workbook()
    await book.xlsx.load((await renderReport(study(), 'excel', { includeRawData: true, includeCalculationProcess: true })) as never)
    expect(book.worksheets.map((w) => w.name)).toEqual(['统计结果', '原始数据'])
    const sheet = book.getWorksheet('统计结果')!
    expect(sheet.getCell('A1').value).toBe('研究报告')
    expect(sheet.getCell('D1').isMerged).toBe(true)
    expect(sheet.getCell('A2').value).toBe('源文件: a,b.xlsx')
    expect(sheet.getCell('A4').value).toBe('Endpoint')
    expect(sheet.getCell('A4').fill).toMatchObject({ fgColor: { argb: 'FF2563EB' } })
    expect(sheet.getCell('B5').value).toBe(0.315)
    expect(sheet.getCell('C5').font).toMatchObject({ bold: true, color: { argb: 'FF15803D' } })
    expect(sheet.getCell('C5').border?.top).toMatchObject({ style: 'thin', color: { argb: 'FFD1D5DB' } })
    expect(sheet.getCell('D6').value).toBeNull()
    // One empty row, then the calculation section: heading, a row with a merged value, a text line.
    expect(sheet.getCell('A8').value).toBe('计算过程')
    expect(sheet.getCell('B9').isMerged && sheet.getCell('D9').isMerged).toBe(true)
    expect(sheet.getCell('A10').value).toBe('✓ AMT: 生物等效性成立 (PASS)')
    expect(sheet.getCell('A10').fill).toMatchObject({ fgColor: { argb: 'FFDCFCE7' } })
    expect(sheet.getColumn(1).width).toBe(18)
    const raw = book.getWorksheet('原始数据')!
    expect(raw.getCell('A1').value).toBe('原始数据')
    expect(raw.getCell('C3').value).toBe(2.5)
  })

  it('refuses a model whose first section names no sheet', async () => {
    await expect(renderReport({ title: 'x', sections: [{ blocks: [] }] }, 'excel')).rejects.toThrow('工作表')
  })
})

const pdftotext = ['/usr/bin/pdftotext'].find(existsSync)

describe('PDF renderer', BUILDS, () => {
  it('draws landscape pages, starts optional sections on a new page and numbers every page', async () => {
    const bytes = await renderReport(study(), 'pdf', { includeRawData: true, includeCalculationProcess: true })
    const latin = Buffer.from(bytes).toString('latin1')
    expect((latin.match(/\/Type \/Page\b/g) ?? []).length).toBe(2)
    expect(latin).toMatch(/\/MediaBox \[0 0 841\.8\d* 595\.2\d*\]/)
    expect(latin).toContain('/FontFile2')
    if (pdftotext) {
      const dir = mkdtempSync(join(tmpdir(), 'model-pdf-'))
      writeFileSync(join(dir, 'r.pdf'), bytes)
      const pages = execFileSync(pdftotext, ['-layout', join(dir, 'r.pdf'), '-'], { encoding: 'utf8' }).split('\f')
      expect(pages[0]).toContain('Study Report')
      expect(pages[0]).toContain('PASS')
      expect(pages[0]).toContain('生物等效性成立')
      expect(pages[0]).toContain('Page 1 / 2')
      expect(pages[1]).toContain('Raw Data')
      expect(pages[1]).toContain('Page 2 / 2')
      expect(pages.join('')).not.toContain('Jmax')
    }
  })

  it('embeds no font when the standard fonts can show every text', async () => {
    const model: ReportModel = { title: 'Plain', sections: [{ blocks: [table([['a', '1.5']], { head: [['k', 'v']] })] }] }
    const latin = Buffer.from(await renderReport(model, 'pdf')).toString('latin1')
    expect(latin).not.toContain('/FontFile2')
  })
})

describe('Word renderer', BUILDS, () => {
  it('writes the title property, fixed tables, spans and shaded text', async () => {
    const zip = await JSZip.loadAsync(await renderReport(study(), 'word', { includeCalculationProcess: true }))
    const xml = await zip.file('word/document.xml')!.async('string')
    const core = await zip.file('docProps/core.xml')!.async('string')
    expect(core).toContain('Study - a,b.xlsx')
    expect(xml).toContain('w:type="fixed"')
    expect(xml).toContain('<w:gridSpan w:val="3"/>')
    expect(xml).toMatch(/w:fill="DCFCE7"/)
    expect(xml).toContain('w:color="D1D5DB"')
    const plain = xml.replace(/<[^>]+>/g, '')
    expect(plain).toContain('研究报告')
    expect(plain).toContain('未通过')
    expect(plain).not.toContain('仅工作簿')
  })
})

describe('report files', () => {
  it('names the file by base and time and refuses unknown formats', async () => {
    const at = new Date(2026, 0, 2, 9, 5, 3, 42)
    const built = await buildReportFile(study(), 'csv', {}, 'study1', at)
    expect(built.fileName).toBe('study1_090503042.csv')
    await expect(buildReportFile(study(), 'html' as never, {}, 'x', at)).rejects.toThrow('不支持的导出格式: html')
  })
})

import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import ExcelJS from 'exceljs'
import JSZip from 'jszip'
import { beforeAll, describe, expect, it, vi } from 'vitest'
import { fromNativeIvrtResult, type IvrtResult } from '../../../src/api/command-bridge'
import type { IvrtResultItem } from '../../../src/pages/IVRT/run'
import type { DialogService, NativeAccess } from '../../../src/reports/exportRoad'
import { buildIvrtReport, exportIvrtBatch, exportIvrtReport, ivrtExportFileName } from '../../../src/reports/ivrt/export'
import { buildIvrtModel } from '../../../src/reports/ivrt/model'
import { setCjkFontLoader } from '../../../src/reports/pdfFont'
import { renderReport, renderReportCsvText } from '../../../src/reports/render'
import { smallResult } from './fixtures'

// Reports are built with exceljs, jsPDF and docx; on a loaded machine one build may take seconds.
const SLOW = 300_000
const FONT = join(__dirname, '../../../src/reports/fonts/wqy-microhei-gbk.ttf')
const AT = new Date(2025, 5, 3, 14, 5, 9, 42)

beforeAll(() => setCjkFontLoader(async () => new Uint8Array(readFileSync(FONT))))

/** The 6 × 6 worked example as the page keeps it (the native reply through the bridge). */
function sixBySix(fileName = '六池,试验.csv'): IvrtResultItem {
  const details = fromNativeIvrtResult(JSON.parse(readFileSync(join(__dirname, 'data/six-by-six-result.json'), 'utf8')))
  return { fileName, testMeanSlope: '8.9046', refMeanSlope: '9.5537', pass: true, timestamp: '2025-06-03 09:05:07', details }
}

const itemOf = (details: IvrtResult, fileName = 'small.xlsx'): IvrtResultItem => ({
  fileName,
  testMeanSlope: '10.0000',
  refMeanSlope: '11.0000',
  pass: details.finalPass,
  timestamp: '2025-06-03 09:05:07',
  details,
})

describe('ivrtExportFileName', () => {
  it.each([
    ['run1.xlsx', 'pdf', 'run1_IVRT_140509042.pdf'],
    ['batch.final.xlsx', 'csv', 'batch.final_IVRT_140509042.csv'],
    ['no-extension', 'docx', 'no-extension_IVRT_140509042.docx'],
    ['a:b?.csv', 'xlsx', 'a_b__IVRT_140509042.xlsx'],
    ['释放试验.csv', 'xlsx', '释放试验_IVRT_140509042.xlsx'],
  ])('%s as %s', (source, extension, expected) => {
    expect(ivrtExportFileName(source, extension, AT)).toBe(expected)
  })
})

describe('CSV report', () => {
  it('matches the golden bytes of the 6 × 6 worked example', async () => {
    const built = await buildIvrtReport(sixBySix(), 'csv', AT)
    expect(built.fileName).toBe('六池,试验_IVRT_140509042.csv')
    expect([...built.bytes.slice(0, 3)]).toEqual([0xef, 0xbb, 0xbf])
    const text = new TextDecoder().decode(built.bytes.slice(3))
    expect(text).toBe(readFileSync(join(__dirname, 'golden/six-by-six.csv'), 'utf8'))
    expect(text).toContain('\r\n')
    expect(text.endsWith('\n')).toBe(false)
  }, SLOW)

  it('writes a missing CV as N/A', () => {
    const details = smallResult()
    details.testSlopes = details.testSlopes.slice(0, 1)
    details.testCv = null
    expect(renderReportCsvText(buildIvrtModel(itemOf(details))).split('\r\n')).toContain('CV%,N/A')
  })

  it('writes a failing interval end with the digits that decide it beside FAIL', () => {
    const details = smallResult()
    details.stage1 = { ...details.stage1, ci90LowerPct: 74.999, ci90UpperPct: 133.33000000000015, pass: false }
    details.finalPass = false
    const lines = renderReportCsvText(buildIvrtModel(itemOf(details))).split('\r\n')
    expect(lines).toEqual(expect.arrayContaining(['90%CI下限,74.999%', '90%CI上限,133.33%', '结论,FAIL']))
  })
})

describe('Excel report', () => {
  async function book(item: IvrtResultItem) {
    const b = new ExcelJS.Workbook()
    await b.xlsx.load((await renderReport(buildIvrtModel(item), 'excel')) as never)
    return b
  }
  const rowsOf = (sheet: ExcelJS.Worksheet) => {
    const rows: unknown[][] = []
    sheet.eachRow({ includeEmpty: true }, (row) => rows.push((row.values as unknown[]).slice(1)))
    return rows
  }

  it('has the summary, the slopes and the matrix with the sorted ratios', async () => {
    const b = await book(sixBySix())
    expect(b.worksheets.map((s) => s.name)).toEqual(['汇总', '斜率数据', 'TR比值矩阵'])

    const summary = b.getWorksheet('汇总')!
    expect(summary.getCell('A1').value).toBe('IVRT 体外释放试验统计分析报告')
    expect(summary.getCell('D1').isMerged).toBe(true)
    expect(summary.getCell('A1').font).toMatchObject({ bold: true, size: 14, color: { argb: 'FF0D9488' } })
    const facts = rowsOf(summary)
    expect(facts.slice(2, 6)).toEqual([
      ['文件名', '六池,试验.csv'],
      ['计算时间', '2025-06-03 09:05:07'],
      ['统计方法', 'Mann-Whitney U'],
      ['最终结论', 'PASS'],
    ])
    expect(summary.getCell('B6').font).toMatchObject({ bold: true, color: { argb: 'FF059669' } })
    expect(facts[7][0]).toBe('第一阶段等效性判定')
    expect(summary.getCell('D8').isMerged).toBe(true)
    expect(facts.slice(8).map((r) => r.slice(0, 2))).toEqual([
      ['受试制剂扩散池数', 6],
      ['参比制剂扩散池数', 6],
      ['TR 比值总数', 36],
      ['90%CI 下限秩次', '第 8 个'],
      ['90%CI 上限秩次', '第 29 个'],
      ['90%CI 下限', '89.86%'],
      ['90%CI 上限', '96.76%'],
      ['判定标准', '75% ~ 133.33%'],
      ['结论', 'PASS'],
    ])
    expect([summary.getColumn(1).width, summary.getColumn(2).width]).toEqual([22, 28])

    const slopes = rowsOf(b.getWorksheet('斜率数据')!)
    expect(slopes[0][0]).toBe('受试制剂 (T) 斜率')
    expect(slopes[1]).toEqual(['扩散池', '斜率', '截距', 'R²', '数据点数'])
    expect(slopes[2]).toEqual(['TS1', 9.162502069759265, -0.7744269732224224, 0.9980310630636291, 7])
    expect(slopes[8].slice(0, 2)).toEqual(['平均斜率', 8.904635443740753])
    expect(slopes[9].slice(0, 2)).toEqual(['CV%', '2.8710186821359303%'])
    expect(slopes[11][0]).toBe('参比制剂 (R) 斜率')
    expect(b.getWorksheet('斜率数据')!.getCell('A2').fill).toMatchObject({ fgColor: { argb: 'FF1D4ED8' } })

    const matrix = b.getWorksheet('TR比值矩阵')!
    const m = rowsOf(matrix)
    expect(m[0][0]).toBe('TR 斜率比值矩阵')
    expect(matrix.getCell('G1').isMerged).toBe(true)
    expect(m[1].slice(1)).toEqual(['RS7', 'RS8', 'RS9', 'RS10', 'RS11', 'RS12'])
    expect(matrix.getCell('A2').value ?? null).toBeNull()
    expect(m[2].slice(0, 2)).toEqual(['TS1', 0.991954])
    expect(m[10]).toEqual(['序号', '比值', '百分比(%)'])
    expect(m[11]).toEqual([1, '0.867350', '86.73%'])
    expect(m[18]).toEqual([8, '0.898613', '89.86%'])
    expect(matrix.getCell('A19').fill).toMatchObject({ fgColor: { argb: 'FFFEF9C3' } })
    expect(matrix.getCell('A19').font).toMatchObject({ bold: true })
    expect(matrix.getCell('A20').fill).not.toMatchObject({ fgColor: { argb: 'FFFEF9C3' } })
  }, SLOW)

  it('marks a poor fit red and merges the matrix title over 30 reference cells (A to AE)', async () => {
    const details = smallResult()
    details.refSlopes = Array.from({ length: 30 }, (_, i) => ({ cellId: i + 1, treat: 'R', slope: 11, intercept: 0, rSquared: 1, nPoints: 2 }))
    const b = await book(itemOf(details))
    const slopes = b.getWorksheet('斜率数据')!
    expect(slopes.getCell('D4').value).toBe(0.9699)
    expect(slopes.getCell('D4').font).toMatchObject({ color: { argb: 'FFDC2626' } })
    expect(slopes.getCell('D3').font?.color).toBeUndefined()
    const matrix = b.getWorksheet('TR比值矩阵')!
    expect(matrix.getCell('AE1').isMerged).toBe(true)
    expect(matrix.getCell('AF1').isMerged).toBe(false)
    expect(matrix.getColumn(31).width).toBe(14)
  }, SLOW)
})

const pdftotext = ['/usr/bin/pdftotext'].find(existsSync)

describe('PDF and Word reports', () => {
  it('builds the PDF in English with the Chinese file name drawn by the CJK font', async () => {
    const bytes = await renderReport(buildIvrtModel(sixBySix('释放试验-批次1.xlsx')), 'pdf')
    const raw = Buffer.from(bytes).toString('latin1')
    expect(raw).toContain('WqyMicroHei')
    if (!pdftotext) return
    const dir = mkdtempSync(join(tmpdir(), 'ivrt-pdf-'))
    writeFileSync(join(dir, 'r.pdf'), bytes)
    const text = execFileSync(pdftotext, ['-layout', join(dir, 'r.pdf'), '-'], { encoding: 'utf8' })
    for (const w of [
      'IVRT In Vitro Release Test - Statistical Analysis Report',
      'File: 释放试验-批次1.xlsx',
      '1. Summary',
      'Stage 1 - Lower Rank',
      '#8',
      '89.86%',
      '2. Slope Data',
      'Test (T) - Mean Slope: 8.9046   CV%: 2.87%',
      'Reference (R) - Mean Slope: 9.5537   CV%: 2.81%',
      '9.162502',
      '3. T/R Ratio Matrix',
      '0.9920',
      '4. Sorted T/R Ratios',
      '#8 (CI Lower)',
      '#29 (CI Upper)',
      'IVRT Statistical Analysis Report | Page 1 /',
    ]) {
      expect(text.replace(/\s+/g, ' ')).toContain(w.replace(/\s+/g, ' '))
    }
  }, SLOW)

  it('builds the Word document in Chinese with the five chapters and the interval marks', async () => {
    const zip = await JSZip.loadAsync(await renderReport(buildIvrtModel(sixBySix()), 'word'))
    const xml = await zip.file('word/document.xml')!.async('string')
    const plain = xml.replace(/<[^>]+>/g, '')
    for (const w of [
      'IVRT 体外释放试验 - 统计分析报告',
      '源文件: 六池,试验.csv',
      '一、等效性判定结果',
      '第一阶段结论',
      '二、受试制剂 (T) 斜率',
      '平均斜率: 8.904635    CV%: 2.87%',
      '三、参比制剂 (R) 斜率',
      '四、TR 斜率比值矩阵',
      '五、排序后的 TR 斜率比值（从低到高）',
      '#8 (90%CI下限)',
      '#29 (90%CI上限)',
    ]) {
      expect(plain).toContain(w)
    }
  }, SLOW)
})

describe('export road', () => {
  function fakeNative(opts: { save?: string | null; folder?: string; failWrite?: (path: string) => boolean; failReveal?: boolean } = {}) {
    const writes: string[] = []
    const native: NativeAccess = {
      invoke: (async (command: string, args?: Record<string, unknown>) => {
        if (command === 'write_file') {
          const path = String(args?.path)
          if (opts.failWrite?.(path)) throw '写入文件失败: 磁盘已满'
          writes.push(path)
        }
        if (command === 'show_in_folder' && opts.failReveal) throw '无法打开文件管理器'
        return null
      }) as NativeAccess['invoke'],
      writeFile: (path, bytes) => native.invoke('write_file', { path, contents: [...bytes] }),
      save: async () => (opts.save === undefined ? '/out/r.csv' : opts.save),
      open: async () => opts.folder ?? '/home/u/out',
    }
    return { native, writes }
  }
  const dialogs = (reveal: boolean) => {
    const dialog = { confirm: vi.fn(async (_message: string, ..._rest: unknown[]) => reveal), error: vi.fn(async (_message: string, _title?: string) => true) }
    return dialog as DialogService & typeof dialog
  }

  it('confirms a single save by format and reports a failed reveal as a reveal problem', async () => {
    const { native, writes } = fakeNative({ save: '/out/r.pdf', failReveal: true })
    const dialog = dialogs(true)
    vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(await exportIvrtReport(itemOf(smallResult()), { format: 'pdf' }, native, dialog)).toBe('/out/r.pdf')
    vi.mocked(console.error).mockRestore()
    expect(writes).toEqual(['/out/r.pdf'])
    expect(dialog.confirm).toHaveBeenCalledWith('PDF 文件已成功保存!\n\n是否在文件管理器中显示文件?', '导出成功', 'success', '查看', '关闭')
    expect(dialog.error).toHaveBeenCalledWith('文件已保存，但无法打开所在文件夹: 无法打开文件管理器', '无法打开文件夹')
  }, SLOW)

  it('reports a failed write with the format prefix', async () => {
    const { native } = fakeNative({ save: '/out/r.docx', failWrite: () => true })
    const dialog = dialogs(false)
    vi.spyOn(console, 'error').mockImplementation(() => {})
    expect(await exportIvrtReport(itemOf(smallResult()), { format: 'word' }, native, dialog)).toBeNull()
    vi.mocked(console.error).mockRestore()
    expect(dialog.error).toHaveBeenCalledWith('Word 导出失败: 写入文件失败: 磁盘已满', '导出失败')
  }, SLOW)

  it('writes a batch with unique names and counts a failed file', async () => {
    const items = [itemOf(smallResult(), 'a.xlsx'), itemOf(smallResult(), 'a.xlsx'), itemOf(smallResult(), 'b.xlsx')]
    const { native, writes } = fakeNative({ failWrite: (p) => p.includes('/b_IVRT_') })
    const dialog = dialogs(false)
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const outcome = await exportIvrtBatch(items, { format: 'csv' }, native, dialog)
    vi.mocked(console.error).mockRestore()
    expect(writes).toHaveLength(2)
    expect(writes[0]).toMatch(/^\/home\/u\/out\/a_IVRT_\d{9}\.csv$/)
    expect(new Set(writes).size).toBe(2)
    expect(outcome?.failures).toEqual([{ label: 'b.xlsx', reason: '写入文件失败: 磁盘已满' }])
    expect(dialog.confirm.mock.calls[0][0]).toContain('已导出 2 / 3 个文件')
  }, SLOW)
})

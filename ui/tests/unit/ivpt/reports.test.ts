import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import ExcelJS from 'exceljs'
import JSZip from 'jszip'
import { fromNativeIvptResult } from '../../../src/api/command-bridge'
import type { IvptResult } from '../../../src/api/command-bridge'
import { buildIvptFileResult, type IvptFileResult } from '../../../src/pages/IVPT/run'
import { IVPT_SETTINGS_KEY } from '../../../src/pages/IVPT/settings'
import { buildIvptCsv, buildIvptReport, exportIvptBatch, exportIvptResult, ivptReportBaseName } from '../../../src/reports/ivpt/export'
import { formatIvptReportNumber } from '../../../src/reports/ivpt/numbers'
import { setCjkFontLoader } from '../../../src/reports/pdfFont'
import type { NativeAccess } from '../../../src/reports/exportRoad'
import { fileResult, NO_INTERVAL } from './fixtures'

const FONT = join(__dirname, '../../../src/reports/fonts/wqy-microhei-gbk.ttf')
const LONG = 300_000

/** A run's result from the stored reply of calculate_ivpt (see data/ and golden/README.md). */
function stored(name: 'balanced' | 'unbalanced', fileName = `${name}.csv`): IvptFileResult {
  const { reply } = JSON.parse(readFileSync(join(__dirname, 'data', `${name}.json`), 'utf8')) as { reply: Record<string, unknown>[] }
  return buildIvptFileResult(fileName, reply.map(fromNativeIvptResult) as IvptResult[], 6, new Date(2025, 2, 14, 9, 30, 5))!
}

const AT = new Date(2025, 2, 14, 9, 5, 3, 42)

beforeAll(() => setCjkFontLoader(async () => new Uint8Array(readFileSync(FONT))))
beforeEach(() => localStorage.clear())

describe('report numbers and names', () => {
  it('reads the stored decimal places at every call', () => {
    expect(formatIvptReportNumber(0.31452678)).toBe('0.314527')
    localStorage.setItem(IVPT_SETTINGS_KEY, '{"decimalPlaces":3}')
    expect(formatIvptReportNumber(0.31452678)).toBe('0.315')
    localStorage.setItem(IVPT_SETTINGS_KEY, '{"decimalPlaces":42}')
    expect(formatIvptReportNumber(0.314526781234)).toBe('0.3145267812')
    expect(formatIvptReportNumber(null)).toBe('N/A')
  })

  it.each([
    ['study1.xlsx', 'study1'],
    ['study1', 'study1'],
    ['.csv', ''],
    ['a.b.csv', 'a.b'],
  ])('the base of %s is "%s"', (name, base) => expect(ivptReportBaseName({ fileName: name })).toBe(base))

  it('names the files with the local time', async () => {
    const names = await Promise.all(
      (['csv', 'excel', 'pdf', 'word'] as const).map(async (format) => (await buildIvptReport(fileResult({ fileName: 'study1.xlsx' }), { format }, AT)).fileName),
    )
    expect(names).toEqual(['study1_090503042.csv', 'study1_090503042.xlsx', 'study1_090503042.pdf', 'study1_090503042.docx'])
  }, LONG)
})

describe('CSV report', () => {
  it.each(['balanced', 'unbalanced'] as const)('matches the golden bytes of the %s result', async (name) => {
    const built = await buildIvptReport(stored(name), { format: 'csv' }, AT)
    expect(Buffer.from(built.bytes).equals(readFileSync(join(__dirname, 'golden', `${name}.csv`)))).toBe(true)
  })

  it('leaves a missing bound empty and writes no stand-ins as results', () => {
    const lines = buildIvptCsv(fileResult({}, NO_INTERVAL)).split('\n')
    expect(lines[1]).toBe('AMT,0.141421,N/A,N/A,N/A,N/A,,N/A,N/A,未通过')
  })

  // Beside the conclusion a failing figure does not read as its limit: 0.7999 with 2 decimals is
  // written 0.7999, not 0.8; a figure on the limit up to rounding passes and is written 0.8.
  it('writes a failing figure that the setting would round onto its limit with the digits that decide it', () => {
    localStorage.setItem(IVPT_SETTINGS_KEY, '{"decimalPlaces":2}')
    const result = fileResult({}, { pointEst: 0.7999, ci90Lower: 0.7995, ci90Upper: 0.8003 }, { pointEst: 0.7999999999999996, ci90Lower: 0.7999999999999996 })
    const [, amt, jmax] = buildIvptCsv(result).split('\n').map((l) => l.split(','))
    expect([amt[5], amt[7], amt[8]]).toEqual(['0.7999', '0.799', '0.8'])
    expect([jmax[5], jmax[7]]).toEqual(['0.8', '0.8'])
  })
})

describe('Excel report', () => {
  async function workbook(result: IvptFileResult, options = { includeRawData: true, includeCalculationProcess: true }) {
    const built = await buildIvptReport(result, { format: 'excel', ...options }, AT)
    const book = new ExcelJS.Workbook()
    await book.xlsx.load(built.bytes.buffer as ArrayBuffer)
    return book
  }

  it('holds the summary as numbers rounded to the setting, raw data and worked steps', async () => {
    localStorage.setItem(IVPT_SETTINGS_KEY, '{"decimalPlaces":3}')
    const book = await workbook(stored('balanced'))
    expect(book.worksheets.map((w) => w.name)).toEqual(['统计结果', '原始数据', '计算过程'])
    const sheet = book.getWorksheet('统计结果')!
    expect(sheet.getCell('A1').value).toBe('IVPT 体外渗透试验 - 生物等效性统计分析报告')
    expect(sheet.getCell('A2').value).toBe('源文件: balanced.csv    |    计算时间: 2025-03-14 09:30:05    |    总结论: 未通过 (FAIL)')
    expect((sheet.getRow(4).values as unknown[]).slice(1)).toEqual(['Endpoint', '数据类型', 'Swr', 'Î (Ihat)', 'Test均值', 'Ref均值', '点估计(GMR)', '90% CI 下限', '90% CI 上限', 'UB', '结论'])
    expect((sheet.getRow(5).values as unknown[]).slice(1)).toEqual(['AMT', 'Balanced', 0.141, 0.075, 1.608, 1.492, 1.078, 0.92, 1.262, 0.039, '未通过'])
    expect(sheet.getCell('K6').font.color?.argb).toBe('FFDC2626')
    expect(sheet.getCell('A8').value).toBe('AMT - ABE (常规变异)')
    // body cells in the normal and the number font at 10 points, the summary rows wholly in the number font
    const font = (s: ExcelJS.Worksheet, address: string) => [s.getCell(address).value, s.getCell(address).font.name, s.getCell(address).font.size]
    expect(['A5', 'B6', 'C5', 'K6', 'A10', 'B10'].map((a) => font(sheet, a))).toEqual([
      ['AMT', 'Consolas', 10],
      ['Balanced', 'Consolas', 10],
      [0.141, 'Consolas', 10],
      ['未通过', 'Consolas', 10],
      ['N_total', 'Microsoft YaHei', 10],
      [8, 'Consolas', 10],
    ])
    const texts = sheet.getSheetValues().flat().filter((v) => typeof v === 'string')
    expect(texts).toContain('Jmax - SABE (高变异)')
    expect(texts).toContain('否 (未通过)')

    const raw = book.getWorksheet('原始数据')!
    expect(raw.getCell('A1').value).toBe('AMT 原始数据 (Balanced)')
    // sorted by donor, then label, then replicate
    expect([3, 4, 5, 6].map((r) => [raw.getCell(`A${r}`).value, raw.getCell(`C${r}`).value, raw.getCell(`B${r}`).value])).toEqual([
      [1, 'R', 1],
      [1, 'R', 2],
      [1, 'T', 1],
      [1, 'T', 2],
    ])
    const rawTexts = raw.getSheetValues().flat().filter((v) => typeof v === 'string') as string[]
    expect(rawTexts).toContain('1.284, 1.419')
    expect(rawTexts).toContain('AMT 按供体汇总')

    const process = book.getWorksheet('计算过程')!
    const steps = process.getSheetValues().flat().filter((v) => typeof v === 'string') as string[]
    expect(steps).toContain('IVPT 生物等效性统计分析 - 详细计算过程')
    expect(steps).toContain('Swr < 0.294 → 使用 ABE 方法 (常规变异)')
    expect(steps).toContain('否 → 未通过 SABE 上界检验')
    expect(steps).toContain('✗ Jmax: 生物等效性不成立 (FAIL) - 使用 SABE 方法')
    const dfRow = process.getSheetValues().findIndex((r) => Array.isArray(r) && r[1] === '自由度 (df)')
    expect(process.getCell(`B${dfRow}`).value).toBe(1)
  }, LONG)

  it('borders every styled cell, fills the parameter sub-headers and leaves the free rows empty', async () => {
    // Jmax reference-scaled, AMT without an interval: every kind of line of the three sheets
    const book = await workbook(fileResult({}, NO_INTERVAL, { swr: 0.4 }))
    const thin = { style: 'thin', color: { argb: 'FFD1D5DB' } }
    for (const sheet of book.worksheets) {
      sheet.eachRow((r, n) =>
        r.eachCell((c) => {
          const where = `${sheet.name}!${c.address} (row ${n})`
          expect([c.border?.top, c.border?.left, c.border?.bottom, c.border?.right], where).toEqual([thin, thin, thin, thin])
        }),
      )
    }
    const summary = book.getWorksheet('统计结果')!
    const subHeaders = [...Array(summary.rowCount).keys()].map((i) => summary.getRow(i + 1)).filter((r) => r.getCell(1).value === '参数')
    expect(subHeaders).toHaveLength(2)
    for (const r of subHeaders) {
      expect([1, 2, 3, 4, 5, 6].map((c) => [r.getCell(c).value, (r.getCell(c).fill as ExcelJS.FillPattern).fgColor?.argb])).toEqual(
        ['参数', '值', '参数', '值', '参数', '值'].map((v) => [v, 'FFF8FAFC']),
      )
    }

    // the free rows hold no cell at all: after the sheet title and each endpoint title, before
    // every step, and two before the next endpoint
    const process = book.getWorksheet('计算过程')!
    // (read through `values`: getCell would add the cell it asks for)
    const cellCounts = [...Array(process.rowCount).keys()].map((i) => process.getRow(i + 1).cellCount)
    const firstCells = [...Array(process.rowCount).keys()].map((i) => (process.getRow(i + 1).values as unknown[])[1])
    const rowOf = (text: string, from = 0) => firstCells.indexOf(text, from) + 1
    const free: number[] = [2]
    for (const endpoint of ['AMT', 'Jmax']) {
      const start = rowOf(`▶ ${endpoint} 计算过程`)
      free.push(start + 1)
      for (const step of ['Step 2: 计算点估计及标准误', 'Step 4: BE 判定结论']) free.push(rowOf(step, start) - 1)
      free.push(firstCells.findIndex((v, i) => i >= start && typeof v === 'string' && v.startsWith('Step 3')))
    }
    free.push(rowOf('▶ Jmax 计算过程') - 2, rowOf('▶ Jmax 计算过程') - 1)
    expect(free.every((n) => n > 1)).toBe(true)
    const empty = cellCounts.flatMap((count, i) => (count === 0 ? [i + 1] : []))
    expect(empty).toEqual([...new Set(free)].sort((a, b) => a - b))
  }, LONG)

  it('writes "N/A" texts where no interval was formed, and the reason', async () => {
    const book = await workbook(fileResult({}, NO_INTERVAL), { includeRawData: false, includeCalculationProcess: false })
    expect(book.worksheets.map((w) => w.name)).toEqual(['统计结果'])
    const sheet = book.getWorksheet('统计结果')!
    expect((sheet.getRow(5).values as unknown[]).slice(1)).toEqual(['AMT', 'Balanced', 0.141421, 'N/A', 'N/A', 'N/A', 'N/A', 'N/A', 'N/A', 'N/A', '未通过'])
    const texts = sheet.getSheetValues().flat().filter((v) => typeof v === 'string') as string[]
    expect(texts.some((t) => t.startsWith('AMT: 无法估计处理效应'))).toBe(true)
  }, LONG)

  it('marks an SABE bound of 0.01 as failing in the worked steps', async () => {
    const book = await workbook(fileResult({}, { swr: 0.4, ub: 0.01 }), { includeRawData: false, includeCalculationProcess: true })
    const process = book.getWorksheet('计算过程')!
    let found: ExcelJS.Cell | undefined
    process.eachRow((r) => r.eachCell((c) => (c.value === '否 → 未通过 SABE 上界检验' ? (found = c) : undefined)))
    expect(found?.font.color?.argb).toBe('FFDC2626')
  }, LONG)

  it('states a failing point estimate with the digits that decide it in the worked steps and the summary', async () => {
    localStorage.setItem(IVPT_SETTINGS_KEY, '{"decimalPlaces":2}')
    const book = await workbook(fileResult({}, { swr: 0.4, ub: -0.01, pointEst: 0.7999 }), { includeRawData: false, includeCalculationProcess: true })
    const values = book.getWorksheet('计算过程')!.getSheetValues().flat()
    expect(values).toContain('否 (GMR = 0.7999)')
    expect((book.getWorksheet('统计结果')!.getRow(5).values as unknown[])[7]).toBe(0.7999)
  }, LONG)
})

const pdftotext = ['/usr/bin/pdftotext'].find(existsSync)

describe('PDF and Word reports', () => {
  it('draws a Chinese file name and has a page per raw table and per worked endpoint', async () => {
    const result = stored('balanced', '研究数据.csv')
    const built = await buildIvptReport(result, { format: 'pdf', includeRawData: true, includeCalculationProcess: true }, AT)
    expect(built.fileName).toBe('研究数据_090503042.pdf')
    if (!pdftotext) return
    const dir = mkdtempSync(join(tmpdir(), 'ivpt-pdf-'))
    writeFileSync(join(dir, 'r.pdf'), built.bytes)
    const pages = execFileSync(pdftotext, ['-layout', join(dir, 'r.pdf'), '-'], { encoding: 'utf8' }).split('\f').filter((p) => p.trim())
    expect(pages.length).toBeGreaterThanOrEqual(5)
    expect(pages[0]).toContain('IVPT Bioequivalence Statistical Analysis Report')
    expect(pages[0]).toContain('Source: 研究数据.csv')
    expect(pages[0]).toContain('Jmax: Bioequivalence NOT established (FAIL) - SABE method')
    pages.forEach((p, i) => expect(p).toContain(`Page ${i + 1} / ${pages.length}`))
    expect(pages.join('\n')).toContain('AMT Raw Data (Balanced)')
    expect(pages.join('\n')).toContain('Conclusion: AMT Bioequivalence NOT established (FAIL) - ABE')
  }, LONG)

  it('writes the Word document with its chapters', async () => {
    const built = await buildIvptReport(stored('unbalanced', '研究数据.csv'), { format: 'word', includeRawData: true, includeCalculationProcess: true }, AT)
    const zip = await JSZip.loadAsync(built.bytes)
    const xml = await zip.file('word/document.xml')!.async('string')
    const text = [...xml.matchAll(/<w:t(?: [^>]*)?>([^<]*)<\/w:t>/g)].map((m) => m[1]).join('|')
    for (const expected of [
      'IVPT 体外渗透试验 - 生物等效性统计分析报告',
      '源文件: 研究数据.csv    |    计算时间: 2025-03-14 09:30:05    |    总结论: 通过 (PASS)',
      '一、统计结果汇总',
      '二、AMT 详细参数 - ABE (常规变异)',
      '二、Jmax 详细参数 - ABE (常规变异)',
      '三、原始数据',
      '四、详细计算过程',
      'OLS: Y = Xβ + ε, Î = β_treat',
      '✓ AMT: 生物等效性成立 (PASS) - 使用 ABE 方法',
    ]) {
      expect(text).toContain(expected)
    }
    // chapter headings at 11 points
    const size = (t: string) => xml.match(new RegExp(`<w:sz w:val="(\\d+)"/>(?:(?!</w:r>).)*<w:t(?: [^>]*)?>${t}</w:t>`))?.[1]
    expect(['一、统计结果汇总', '三、原始数据', '四、详细计算过程'].map(size)).toEqual(['22', '22', '22'])
    const props = await zip.file('docProps/core.xml')!.async('string')
    expect(props).toContain('IVPT Report - 研究数据.csv')
  }, LONG)
})

describe('export', () => {
  function fakeNative(saveAnswer: string | null, failWrite = (_path: string) => false) {
    const written: string[] = []
    const native: NativeAccess = {
      invoke: async (cmd, args) => {
        const path = (args as { path: string }).path
        if (cmd === 'write_file') {
          if (failWrite(path)) throw '写入文件失败: 磁盘已满'
          written.push(path)
        }
        return null as never
      },
      writeFile: (path, bytes) => native.invoke('write_file', { path, contents: [...bytes] }),
      save: async () => saveAnswer,
      open: async () => '/out/',
    }
    return { native, written }
  }
  const dialog = () => {
    const shown: Array<[string, string, string | undefined]> = []
    return {
      shown,
      confirm: async (m: string, t?: string) => (shown.push(['confirm', m, t]), false),
      error: async (m: string, t?: string) => (shown.push(['error', m, t]), true),
      warning: async (m: string, t?: string) => (shown.push(['warning', m, t]), true),
    }
  }

  it('offers to reveal a saved report and warns about an unknown format', async () => {
    const { native, written } = fakeNative('/out/r.csv')
    const d = dialog()
    expect(await exportIvptResult(fileResult(), { format: 'csv' }, native, d)).toBe('/out/r.csv')
    expect(written).toEqual(['/out/r.csv'])
    expect(d.shown).toEqual([['confirm', 'CSV 文件已成功保存!\n\n是否在文件管理器中显示文件?', '导出成功']])
    expect(await exportIvptResult(fileResult(), { format: 'html' as never }, native, d)).toBeNull()
    expect(d.shown.at(-1)).toEqual(['warning', '不支持的导出格式: html', '格式错误'])
  }, LONG)

  it('writes a batch under unique names and names the failed files', async () => {
    const { native, written } = fakeNative(null, (p) => p.includes('b_'))
    const d = dialog()
    const results = [fileResult({ fileName: 'a.csv' }), fileResult({ fileName: 'a.xlsx' }), fileResult({ fileName: 'b.csv' })]
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(AT)
    try {
      const outcome = await exportIvptBatch(results, { format: 'csv' }, native, d)
      expect(outcome?.written).toHaveLength(2)
    } finally {
      vi.useRealTimers()
    }
    expect(written).toEqual(['/out/a_090503042.csv', '/out/a_090503042_2.csv'])
    expect(d.shown.at(-1)?.[1]).toContain('已导出 2 / 3 个文件')
    expect(d.shown.at(-1)?.[1]).toContain('b.csv: 写入文件失败: 磁盘已满')
  }, LONG)
})

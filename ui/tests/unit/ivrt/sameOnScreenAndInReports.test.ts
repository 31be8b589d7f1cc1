// One IVRT result whose interval ends lie just outside both limits, shown on the page and written
// in all four report formats: every figure that is an interval end (the interval, the sorted-ratio
// chips and list rows, the matrix cells, the chart's pins and tooltips) says the digits that decide
// it, the same everywhere; the other ratios keep their fixed decimals.
import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { beforeAll, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import ExcelJS from 'exceljs'
import JSZip from 'jszip'

vi.mock('../../../src/pages/TTest/echarts', () => ({
  echarts: { use: () => {}, init: () => ({ setOption: () => {}, resize: () => {}, dispose: () => {} }) },
}))

import { ratioChartOption } from '../../../src/pages/IVRT/charts'
import IvrtResultDetail from '../../../src/pages/IVRT/IvrtResultDetail.vue'
import IvrtResultList from '../../../src/pages/IVRT/IvrtResultList.vue'
import type { IvrtResultItem } from '../../../src/pages/IVRT/run'
import { buildIvrtModel } from '../../../src/reports/ivrt/model'
import { setCjkFontLoader } from '../../../src/reports/pdfFont'
import { renderReport, renderReportCsvText } from '../../../src/reports/render'
import { sixBySixOf } from './fixtures'

const SLOW = 300_000
const FONT = join(__dirname, '../../../src/reports/fonts/wqy-microhei-gbk.ttf')
beforeAll(() => setCjkFontLoader(async () => new Uint8Array(readFileSync(FONT))))

// Test slopes whose second smallest ÷ 10 is 0.7499996 (74.99996 %, fails: 2 decimals would read
// 75.00 %) and whose fifth smallest ÷ 10 is 1.3333004 (133.33004 %, fails: 133.33 %). Each end is
// six ratios (ranks 7 to 12 and 25 to 30), of which ranks 8 and 29 are the ends.
const ITEM = (): IvrtResultItem => {
  const details = sixBySixOf([7.3, 7.499996, 7.5, 7.55, 13.333004, 13.5], false)
  return { fileName: '界限附近.csv', testMeanSlope: details.testMeanSlope!.toFixed(4), refMeanSlope: '10.0000', pass: false, timestamp: '2025-06-03 09:05:07', details }
}
const LOWER = { pct: '74.99996%', ratio: '0.7499996' }
const UPPER = { pct: '133.33004%', ratio: '1.3333004' }
const INTERVAL = `[${LOWER.pct}, ${UPPER.pct}]`

const pdftotext = ['/usr/bin/pdftotext'].find(existsSync)

describe('the same result on screen and in the reports', () => {
  it('writes the interval ends with the digits that decide them wherever they stand', async () => {
    const item = ITEM()

    // Screen: the list, the detail's interval, bar, chips and matrix, the ratio chart.
    const list = mount(IvrtResultList, { props: { results: [item] } })
    expect(list.get('[data-testid="ivrt-result-interval"]').text()).toBe(INTERVAL)
    const detail = mount(IvrtResultDetail, { props: { result: item } })
    await flushPromises()
    expect(detail.get('[data-testid="ivrt-interval"]').text()).toBe(INTERVAL)
    expect(detail.findAll('[data-testid="ivrt-interval-value"]').map((v) => v.text())).toEqual([LOWER.pct, UPPER.pct])
    const chips = detail.findAll('[data-testid="ivrt-sorted"] span[title]')
    const chip = (rank: number) => [chips[rank - 1].text().replace(/\s+/g, ' '), chips[rank - 1].attributes('title')]
    expect(chip(8)).toEqual([`#8 ${LOWER.pct}`, `第 8 个: ${LOWER.pct}`])
    expect(chip(29)).toEqual([`#29 ${UPPER.pct}`, `第 29 个: ${UPPER.pct}`])
    // a tie with an end is the same figure; the other ratios keep 2 decimals
    expect([7, 12, 13, 30, 31].map((k) => chip(k)[0])).toEqual([`#7 ${LOWER.pct}`, `#12 ${LOWER.pct}`, '#13 75.00%', `#30 ${UPPER.pct}`, '#31 135.00%'])
    const matrix = detail.findAll('[data-testid="ivrt-ratio-matrix"] tbody tr').map((tr) => tr.findAll('td').map((td) => td.text()))
    expect(matrix.map((row) => row[0])).toEqual(['0.7300', LOWER.ratio, '0.7500', '0.7550', UPPER.ratio, '1.3500'])
    expect(new Set(matrix[1])).toEqual(new Set([LOWER.ratio]))
    expect(detail.get('[data-testid="ivrt-stage-verdict"]').text()).toBe('FAIL')
    detail.unmount()

    const chart = ratioChartOption(item.details)
    const series = (chart.series as Array<{ markPoint: { data: Array<{ name: string; label: { formatter: string } }> } }>)[0]
    expect(series.markPoint.data.map((p) => [p.name, p.label.formatter])).toEqual([
      [`CI下限: ${LOWER.pct}`, LOWER.pct],
      [`CI上限: ${UPPER.pct}`, UPPER.pct],
    ])
    const tooltip = (chart.tooltip as { formatter: (p: unknown) => string }).formatter
    const pct = (k: number) => item.details.sortedRatios[k - 1]! * 100
    expect(tooltip({ componentType: 'series', value: [8, pct(8)] })).toBe(`<strong>第 8 个</strong> ★ CI端点<br/>比值: <strong>${LOWER.pct}</strong>`)
    expect(tooltip({ componentType: 'series', value: [13, pct(13)] })).toBe('<strong>第 13 个</strong><br/>比值: <strong>75.00%</strong>')

    // CSV
    const csv = renderReportCsvText(buildIvrtModel(item)).split('\r\n')
    expect(csv).toEqual(
      expect.arrayContaining([
        `TS2,${Array(6).fill(LOWER.ratio).join(',')}`,
        `8,${LOWER.ratio},${LOWER.pct} (90%CI下限)`,
        `7,${LOWER.ratio},${LOWER.pct}`,
        '13,0.750000,75.00%',
        `29,${UPPER.ratio},${UPPER.pct} (90%CI上限)`,
        `90%CI下限,${LOWER.pct}`,
        `90%CI上限,${UPPER.pct}`,
      ]),
    )

    // Excel: the matrix stores the end as the number it reads; the sorted rows as the CSV.
    const book = new ExcelJS.Workbook()
    await book.xlsx.load((await renderReport(buildIvrtModel(item), 'excel')) as never)
    const sheet = book.getWorksheet('TR比值矩阵')!
    const rows: unknown[][] = []
    sheet.eachRow((r) => rows.push((r.values as unknown[]).slice(1)))
    expect(rows.find((r) => r[0] === 'TS2')).toEqual(['TS2', ...Array(6).fill(0.7499996)])
    expect(rows.find((r) => r[0] === 8)).toEqual([8, LOWER.ratio, LOWER.pct])
    expect(rows.find((r) => r[0] === 29)).toEqual([29, UPPER.ratio, UPPER.pct])
    const summary: unknown[][] = []
    book.getWorksheet('汇总')!.eachRow((r) => summary.push((r.values as unknown[]).slice(1, 3)))
    expect(summary).toEqual(expect.arrayContaining([['90%CI 下限', LOWER.pct], ['90%CI 上限', UPPER.pct]]))

    // Word
    const zip = await JSZip.loadAsync(await renderReport(buildIvrtModel(item), 'word'))
    const runs = [...(await zip.file('word/document.xml')!.async('string')).matchAll(/<w:t(?: [^>]*)?>([^<]*)<\/w:t>/g)].map((m) => m[1])
    const after = (label: string) => runs.slice(runs.indexOf(label) + 1, runs.indexOf(label) + 3)
    expect(after('#8 (90%CI下限)')).toEqual([LOWER.ratio, LOWER.pct])
    expect(after('#29 (90%CI上限)')).toEqual([UPPER.ratio, UPPER.pct])
    expect(after('90%CI 下限')[0]).toBe(LOWER.pct)
    expect(runs.filter((t) => t === LOWER.ratio)).toHaveLength(6 + 6)

    // PDF
    if (!pdftotext) return
    const dir = mkdtempSync(join(tmpdir(), 'ivrt-same-'))
    writeFileSync(join(dir, 'r.pdf'), await renderReport(buildIvrtModel(item), 'pdf'))
    const text = execFileSync(pdftotext, ['-layout', join(dir, 'r.pdf'), '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ')
    for (const t of [`Stage 1 - 90% CI Lower ${LOWER.pct}`, `#8 (CI Lower) ${LOWER.ratio} ${LOWER.pct}`, `#29 (CI Upper) ${UPPER.ratio} ${UPPER.pct}`, `TS2 ${Array(6).fill(LOWER.ratio).join(' ')}`]) {
      expect(text).toContain(t)
    }
  }, SLOW)
})

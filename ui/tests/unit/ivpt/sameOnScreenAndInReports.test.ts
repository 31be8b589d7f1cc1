// One IVPT result, shown on the page and written in all four report formats: each says the same
// digits where they decide (an sWR beside 0.294, a point estimate beside 0.8) and carries the same
// notice on rows labelled neither T nor R, in the words of the detail view.
import { execFileSync } from 'node:child_process'
import { existsSync, mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import ExcelJS from 'exceljs'
import JSZip from 'jszip'

vi.mock('../../../src/pages/TTest/echarts', () => ({
  echarts: { init: () => ({ setOption: () => {}, resize: () => {}, dispose: () => {} }) },
}))

import ResultDetail from '../../../src/pages/IVPT/ResultDetail.vue'
import ResultList from '../../../src/pages/IVPT/ResultList.vue'
import { useIvptSettings } from '../../../src/pages/IVPT/settings'
import type { IvptFileResult } from '../../../src/pages/IVPT/run'
import { buildIvptReport } from '../../../src/reports/ivpt/export'
import { setCjkFontLoader } from '../../../src/reports/pdfFont'
import { fileResult, NOTICE, notice, ROW } from './fixtures'

const LONG = 300_000
const FONT = join(__dirname, '../../../src/reports/fonts/wqy-microhei-gbk.ttf')
const AT = new Date(2025, 2, 14, 9, 5, 3, 42)
const ALL = { includeRawData: true, includeCalculationProcess: true }

beforeAll(() => setCjkFontLoader(async () => new Uint8Array(readFileSync(FONT))))
beforeEach(() => {
  localStorage.clear()
  document.body.innerHTML = ''
  setActivePinia(createPinia())
})

// Jmax: sWR 0.29399995 (average method; with 3 decimals it would read 0.294). AMT: sWR 0.294
// exactly (reference-scaled) and a point estimate of 0.7999 (fails; 3 decimals would read 0.800).
// A row labelled "R " in file row 6 made the design unbalanced.
const LABELS = { count: 1, first: [{ row: 6, label: 'R ' }] }
const NOTICE_TEXT = notice(1, `（${ROW(6)} "R "）`, NOTICE.unbalanced)
const RESULT = (): IvptFileResult =>
  fileResult(
    { unassignedLabels: LABELS },
    { dataType: 'Unbalanced', replicates: 0, swr: 0.294, ub: -0.02, pointEst: 0.7999, ci90Lower: 0.75, ci90Upper: 0.85 },
    { dataType: 'Unbalanced', replicates: 0, swr: 0.29399995, pointEst: 1.05, ci90Lower: 0.95, ci90Upper: 1.15 },
  )
const PLACES = 3
const SWR = { Jmax: '0.29399995', AMT: '0.294' }
const GMR_AMT = '0.7999'

async function screen(result: IvptFileResult) {
  const detail = mount(ResultDetail, { props: { result } })
  await flushPromises()
  await detail.get('[data-process="AMT"] [data-process-toggle]').trigger('click')
  const text = (selector: string) => detail.get(selector).text().replace(/\s+/g, ' ').trim()
  const list = mount(ResultList, { props: { results: [result] } })
  const shown = {
    notice: detail.get('[data-testid="ivpt-result-label-box"]').element.textContent,
    swr: {
      Jmax: [text('[data-endpoint="Jmax"] [data-field="swr"]'), text('[data-process="Jmax"] [data-step="swr"]'), list.get('[data-cell="swr-jmax"]').text()],
      AMT: [text('[data-endpoint="AMT"] [data-field="swr"]'), text('[data-process="AMT"] [data-step="swr"]'), list.get('[data-cell="swr-amt"]').text()],
    },
    method: [text('[data-endpoint="Jmax"] [data-field="method"]'), text('[data-endpoint="AMT"] [data-field="method"]')],
    gmr: [text('[data-endpoint="AMT"] [data-field="pointEst"]'), text('[data-process="AMT"] [data-step="gmr"]')],
  }
  detail.unmount()
  list.unmount()
  return shown
}

const pdftotext = ['/usr/bin/pdftotext'].find(existsSync)

describe('the same result on screen and in the reports', () => {
  it('says the same digits beside 0.294 and 0.8, and the same notice, in every format', async () => {
    useIvptSettings().setDecimalPlaces(PLACES)
    const result = RESULT()

    const shown = await screen(result)
    expect(shown).toEqual({
      notice: NOTICE_TEXT,
      swr: { Jmax: [SWR.Jmax, SWR.Jmax, SWR.Jmax], AMT: [SWR.AMT, SWR.AMT, SWR.AMT] },
      method: ['常规变异 (ABE)', '高变异 (SABE)'],
      gmr: [GMR_AMT, GMR_AMT],
    })

    // CSV: the summary lines, then the notice after an empty line.
    const csv = new TextDecoder().decode((await buildIvptReport(result, { format: 'csv' }, AT)).bytes).replace(/^\uFEFF/, '').split('\n')
    expect(csv.slice(1, 3).map((l) => l.split(',').slice(0, 2))).toEqual([
      ['AMT', SWR.AMT],
      ['Jmax', SWR.Jmax],
    ])
    expect(csv[1].split(',')[5]).toBe(GMR_AMT)
    // the quoted label makes the field a quoted one
    expect(csv.slice(3)).toEqual(['', `"${NOTICE_TEXT.replaceAll('"', '""')}"`])

    // Excel: the notice under the source line; sWR in the summary, the parameters and the worked steps.
    const book = new ExcelJS.Workbook()
    await book.xlsx.load((await buildIvptReport(result, { format: 'excel', ...ALL }, AT)).bytes.buffer as ArrayBuffer)
    const summary = book.getWorksheet('统计结果')!
    expect(summary.getCell('A3').value).toBe(NOTICE_TEXT)
    expect(summary.getCell('A3').alignment).toMatchObject({ wrapText: true })
    expect(summary.getRow(4).cellCount).toBe(0)
    expect((summary.getRow(5).values as unknown[])[1]).toBe('Endpoint')
    expect([6, 7].map((r) => [summary.getCell(`A${r}`).value, summary.getCell(`C${r}`).value, summary.getCell(`G${r}`).value])).toEqual([
      ['AMT', Number(SWR.AMT), Number(GMR_AMT)],
      ['Jmax', Number(SWR.Jmax), 1.05],
    ])
    // the value beside each label cell, below the summary's head row
    const after = (sheet: ExcelJS.Worksheet, label: string) => {
      const out: unknown[] = []
      sheet.eachRow((row, n) => {
        const values = row.values as unknown[]
        if (n > 5) values.forEach((v, i) => v === label && out.push(values[i + 1]))
      })
      return out
    }
    expect(after(summary, 'Swr')).toEqual([SWR.AMT, SWR.Jmax])
    expect(after(book.getWorksheet('计算过程')!, 'Swr')).toEqual([SWR.AMT, SWR.Jmax])
    expect(after(book.getWorksheet('计算过程')!, 'GMR = exp(Î)')[0]).toBe(GMR_AMT)

    // Word: the notice above the summary; sWR in the summary, the parameters and the worked steps.
    const zip = await JSZip.loadAsync((await buildIvptReport(result, { format: 'word', ...ALL }, AT)).bytes)
    const xml = await zip.file('word/document.xml')!.async('string')
    const runs = [...xml.matchAll(/<w:t(?: [^>]*)?>([^<]*)<\/w:t>/g)].map((m) => m[1].replaceAll('&quot;', '"').replaceAll('&amp;', '&'))
    expect(runs.indexOf(NOTICE_TEXT)).toBeGreaterThan(-1)
    expect(runs.indexOf(NOTICE_TEXT)).toBeLessThan(runs.indexOf('一、统计结果汇总'))
    expect(runs.filter((t) => t === SWR.Jmax)).toHaveLength(3)
    expect(runs.filter((t) => t === SWR.AMT)).toHaveLength(3)

    // PDF: the notice on the first page; sWR in the summary, the parameters and the worked steps.
    const pdf = await buildIvptReport(result, { format: 'pdf', ...ALL }, AT)
    if (!pdftotext) return
    const dir = mkdtempSync(join(tmpdir(), 'ivpt-same-'))
    writeFileSync(join(dir, 'r.pdf'), pdf.bytes)
    const pages = execFileSync(pdftotext, [join(dir, 'r.pdf'), '-'], { encoding: 'utf8' }).split('\f')
    const flat = (t: string) => t.replace(/\s+/g, '')
    expect(flat(pages[0])).toContain(flat(NOTICE_TEXT))
    const words = pages.join('\n').split(/\s+/)
    expect(words.filter((w) => w === SWR.Jmax)).toHaveLength(3)
    expect(words.filter((w) => w === GMR_AMT).length).toBeGreaterThanOrEqual(3)
  }, LONG)

  it('writes a result without such rows as before: no notice in any format', async () => {
    const result = fileResult()
    const csv = new TextDecoder().decode((await buildIvptReport(result, { format: 'csv' }, AT)).bytes).split('\n')
    expect(csv).toHaveLength(3)
    const book = new ExcelJS.Workbook()
    await book.xlsx.load((await buildIvptReport(result, { format: 'excel' }, AT)).bytes.buffer as ArrayBuffer)
    expect((book.getWorksheet('统计结果')!.getRow(4).values as unknown[])[1]).toBe('Endpoint')
    const zip = await JSZip.loadAsync((await buildIvptReport(result, { format: 'word' }, AT)).bytes)
    expect(await zip.file('word/document.xml')!.async('string')).not.toContain('既不是 T 也不是 R')
  }, LONG)
})

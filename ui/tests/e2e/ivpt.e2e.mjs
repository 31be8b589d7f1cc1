// The IVPT page in a real browser with the real read_excel_files, calculate_ivpt and write_file:
// import the embedded template and the worked example of the calculation, run, check that the page
// shows the numbers calculate_ivpt returns for the same rows, open the detail, switch the chart
// mode, export all four formats into a folder, and reopen the run from the history page.
// Screenshots: the result list, the detail with the worked steps, the first PDF page.
import { execFileSync } from 'node:child_process'
import { mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import ExcelJS from 'exceljs'
import JSZip from 'jszip'
import { artifactsDir, assert, assertEqual, createRunner, screenshot } from './harness.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
// The worked example of the calculation (Chinese file name: the PDF draws it with the CJK font).
const WORKED_NAME = '渗透试验-示例.csv'
const WORKED = path.join(here, 'fixtures', WORKED_NAME)
const TEMPLATE = path.resolve(here, '../../public/templates/ivpt-template.xlsx')

const run = createRunner('ivpt')
const byId = (page, id) => page.locator(`[data-testid="${id}"]`)

/** One native command through the test server's dispatcher, as the page would send it. */
async function invokeNative(server, command, args) {
  const response = await fetch(new URL('/invoke', server.url), { method: 'POST', body: `1\nj\n${JSON.stringify(command)}\n${JSON.stringify(args)}` })
  const reply = await response.json()
  if (!reply.ok) throw new Error(`${command}: ${reply.error}`)
  // A large value is fetched from where the reply says.
  if (reply.fetch) return (await fetch(new URL(reply.fetch, server.url))).json()
  return JSON.parse(reply.json)
}

/** The page's display text of a number with 6 decimals (fixed point, trailing zeros removed). */
const shown = (v) => (v === null ? 'N/A' : v.toFixed(6).replace(/0+$/, '').replace(/\.$/, ''))

async function dismissDialog(page) {
  const dialog = byId(page, 'dialog')
  await dialog.waitFor()
  const message = await byId(page, 'dialog-message').textContent()
  const title = await byId(page, 'dialog-title').textContent()
  const close = byId(page, 'dialog-cancel')
  if (await close.count()) await close.click()
  else await byId(page, 'dialog-confirm').click()
  await dialog.waitFor({ state: 'hidden' })
  return { title, message }
}

async function importAndRun(page, host) {
  host.dialogAnswers.push([TEMPLATE, WORKED])
  await byId(page, 'file-list-add').click()
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="file-row"]').length === 2)
  await byId(page, 'ivpt-preview-table').waitFor()
  await screenshot(page, 'ivpt-preview')
  await byId(page, 'IVPT-run').click()
  await byId(page, 'ivpt-result-list').waitFor()
}

run.test(
  'the worked example shows the numbers of calculate_ivpt; detail, chart mode, exports, history',
  async ({ page, host, server }) => {
    await importAndRun(page, host)
    const rows = await page.$$eval('[data-testid="ivpt-result-row"]', (trs) =>
      trs.map((tr) => [...tr.querySelectorAll('td')].slice(0, 5).map((td) => td.textContent.trim())),
    )
    assertEqual(rows.length, 2, 'two results')
    await screenshot(page, 'ivpt-result-list')

    // The same rows straight through the dispatcher.
    const file = (await invokeNative(server, 'read_excel_files', { filePaths: [WORKED] }))[0]
    const dataList = file.data.map((r) => ({ donor: r.donor, replicate: r.replicate, treat: r.treat, amt: r.AMT, jmax: r.Jmax, lamt: r.lamt, ljmax: r.ljmax }))
    const [amt, jmax] = await invokeNative(server, 'calculate_ivpt', { dataList })
    assertEqual(rows[1], [WORKED_NAME, '平衡', shown(jmax.swr), shown(amt.swr), jmax.be_conclusion && amt.be_conclusion ? '通过' : '需复核'], 'list row')
    // the worked example of the calculation: sWR = √0.02, GMR = e^0.075, 90% CI [0.920495, 1.26218]
    assertEqual(shown(amt.swr), '0.141421', 'AMT swr')

    await page.locator('[data-testid="ivpt-result-row"]').nth(1).click()
    await byId(page, 'ivpt-result-detail').waitFor()
    const field = (endpoint, name) => page.locator(`[data-endpoint="${endpoint}"] [data-field="${name}"]`).textContent()
    assertEqual(await field('AMT', 'swr'), shown(amt.swr), 'AMT swr shown')
    assertEqual(await field('AMT', 'pointEst'), shown(amt.point_est), 'AMT GMR shown')
    assertEqual(await field('AMT', 'pointEst'), '1.077884', 'AMT GMR of the worked example')
    assertEqual((await field('AMT', 'ci90')).replace(/\s+/g, ' ').trim(), `[${shown(amt.ci90_lower)}, ${shown(amt.ci90_upper)}] ✗`, 'AMT interval')
    assertEqual(await field('AMT', 'conclusion'), '结论: 未通过 (FAIL)', 'AMT conclusion')
    assertEqual(await field('Jmax', 'testMean'), shown(jmax.test_mean), 'Jmax test mean')
    await page.locator('[data-process="AMT"] [data-process-toggle]').click()
    assertEqual(await page.locator('[data-process="AMT"] [data-step="swr"]').textContent(), shown(amt.swr), 'worked-step swr')
    assertEqual(await page.locator('[data-process="AMT"] [data-step="ci-upper"]').textContent(), shown(amt.ci90_upper), 'worked-step upper limit')
    await page.locator('[data-chart="scatter"] canvas').waitFor()
    await byId(page, 'ivpt-chart-line').click()
    await page.locator('[data-chart="amt"] canvas').waitFor()
    // The whole detail in one picture: cards, worked steps of both endpoints, charts.
    await page.setViewportSize({ width: 1280, height: 3400 })
    await byId(page, 'IVPT-results').evaluate((el) => (el.scrollTop = 0))
    await page.waitForTimeout(300)
    await screenshot(page, 'ivpt-result-detail')
    await page.setViewportSize({ width: 1280, height: 800 })

    // Every result in all four formats into one folder, raw data and worked steps included.
    const folder = await mkdtemp(path.join(tmpdir(), 'ivpt-export-'))
    try {
      await byId(page, 'ivpt-detail-back').click()
      for (const format of ['csv', 'excel', 'pdf', 'word']) {
        host.dialogAnswers.push(folder)
        await byId(page, 'ivpt-export-all').click()
        await byId(page, `export-format-${format}`).click()
        if (format !== 'csv') {
          await byId(page, 'export-raw').check()
          await byId(page, 'export-process').check()
        }
        await byId(page, 'export-confirm').click()
        const { title, message } = await dismissDialog(page)
        assertEqual([title, message], ['批量导出成功', '成功导出 2 个文件!\n\n是否打开导出文件夹?'], `batch ${format}`)
      }
      const written = (await readdir(folder)).sort()
      assertEqual(written.length, 8, `eight reports (${written.join(', ')})`)
      for (const ext of ['csv', 'xlsx', 'pdf', 'docx']) {
        assert(written.some((n) => /^渗透试验-示例_\d{9}\./.test(n) && n.endsWith(`.${ext}`)), `worked-example .${ext} written`)
      }
      const csv = await readFile(path.join(folder, written.find((n) => n.startsWith('渗透试验-示例_') && n.endsWith('.csv'))))
      const lines = csv.toString('utf8').replace(/^\uFEFF/, '').split('\n')
      assertEqual(lines[0], 'Endpoint,Swr,Ihat,TestMean,RefMean,PointEstimate,UpperBound,CI_Lower,CI_Upper,Conclusion', 'CSV header')
      assertEqual(lines[1].split(',').slice(0, 2), ['AMT', shown(amt.swr)], 'CSV AMT line')

      const book = new ExcelJS.Workbook()
      await book.xlsx.readFile(path.join(folder, written.find((n) => n.startsWith('渗透试验-示例_') && n.endsWith('.xlsx'))))
      assertEqual(book.worksheets.map((w) => w.name), ['统计结果', '原始数据', '计算过程'], 'workbook sheets')
      assertEqual(book.getWorksheet('统计结果').getCell('C5').value, Number(shown(amt.swr)), 'Excel AMT swr')

      const pdf = path.join(folder, written.find((n) => n.startsWith('渗透试验-示例_') && n.endsWith('.pdf')))
      const pdfText = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' })
      assert(pdfText.includes('IVPT Bioequivalence Statistical Analysis Report'), 'PDF title')
      assert(pdfText.includes(`Source: ${WORKED_NAME}`), 'PDF subtitle names the file')
      assert(/Page 1 \/ \d+/.test(pdfText), 'PDF footer')
      execFileSync('pdftoppm', ['-f', '1', '-l', '1', '-r', '80', '-png', '-singlefile', pdf, path.join(artifactsDir(), 'ivpt-report-pdf-page1')])
    } finally {
      await rm(folder, { recursive: true, force: true })
    }

    // The template download saves the embedded workbook unchanged.
    const saved = path.join(await mkdtemp(path.join(tmpdir(), 'ivpt-template-')), 'ivpt-template.xlsx')
    host.dialogAnswers.push(saved)
    await byId(page, 'IVPT-template').click()
    assertEqual(await dismissDialog(page), { title: '下载成功', message: '模板文件已保存!' }, 'template saved')
    assert((await readFile(saved)).equals(await readFile(TEMPLATE)), 'the saved template is the embedded file')
    await rm(path.dirname(saved), { recursive: true, force: true })

    // The run is in the history; reopening it shows the stored results without calculating.
    await page.goto(new URL('/history', server.url).href)
    await page.locator('[data-testid="history-row"]').first().waitFor()
    await page.locator('[data-testid="history-row"]').first().hover()
    await page.locator('[data-testid="row-open"]').first().click()
    await byId(page, 'ivpt-result-list').waitFor()
    assertEqual(await page.locator('[data-testid="ivpt-result-row"]').count(), 2, 'reopened results')
    assert(page.url().includes('historyId='), 'reopened by historyId')
    assertEqual(await byId(page, 'IVPT-tab-input').textContent(), '原始数据输入 0', 'the reopened page has no files')
  },
  { path: '/ivpt' },
)

// A balanced study with one "R " (trailing blank): the row belongs to neither product, so donor 2
// keeps one R row and the design is unbalanced; the row enters N_total, N_donors, the raw data and
// the regression, not N_test, N_ref or SWR. The preview, the result and the reopened history
// record name it with the same words.
const LABEL_BLANK = path.join(here, 'fixtures', 'ivpt-label-blank.csv')
const ROW = (n) => `第\u00a0${n}\u00a0行`
const noticeText = (count, listed, effect) =>
  `有 ${count} 行的制剂标签既不是 T 也不是 R（${listed}），既不属于受试制剂也不属于参比制剂：${effect}；如非有意，请在文件中改为 T 或 R 后重新计算`
const UNBALANCED_EFFECT =
  '非平衡设计下，它们计入总例数 N_total、供体数 N_donors 和原始数据，并以处理列取 0 进入回归，' +
  '均值、点估计、SE、df、置信区间、上界和结论都由这一回归得出；不影响 N_test、N_ref 和 SWR'
const LABEL_NOTICE = noticeText(1, `${ROW(6)} "R "`, UNBALANCED_EFFECT)

/** The shown result's report in each format through the detail's export button, raw data and worked steps included. */
async function exportDetail(page, host) {
  const folder = await mkdtemp(path.join(tmpdir(), 'ivpt-detail-'))
  const written = { folder }
  for (const [format, ext] of [['csv', 'csv'], ['excel', 'xlsx'], ['pdf', 'pdf'], ['word', 'docx']]) {
    written[format] = path.join(folder, `report.${ext}`)
    host.dialogAnswers.push(written[format])
    await byId(page, 'ivpt-export-one').click()
    await byId(page, `export-format-${format}`).click()
    if (format !== 'csv') {
      await byId(page, 'export-raw').check()
      await byId(page, 'export-process').check()
    }
    await byId(page, 'export-confirm').click()
    assertEqual((await dismissDialog(page)).title, '导出成功', `${format} saved`)
  }
  return written
}

/**
 * The row references ("第 15 行") of a notice that a line break splits, trying the box at every
 * width from 120 to 480 pixels (the narrowest that still holds one on a line); empty when each
 * stays on one line.
 */
function splitRowReferences(page, id) {
  return byId(page, id).evaluate((box) => {
    const text = box.firstChild
    const before = box.style.width
    const split = []
    for (let width = 120; width <= 480; width += 4) {
      box.style.width = `${width}px`
      for (const m of text.data.matchAll(/第\u00a0\d+\u00a0行/g)) {
        const range = document.createRange()
        range.setStart(text, m.index)
        range.setEnd(text, m.index + m[0].length)
        if (new Set([...range.getClientRects()].map((r) => Math.round(r.top))).size > 1) split.push(`${width}px: ${m[0]}`)
      }
    }
    box.style.width = before
    return split
  })
}

run.test(
  'a row labelled "R " is named in the preview, the result and the reopened record',
  async ({ page, host, server }) => {
    host.dialogAnswers.push([LABEL_BLANK])
    await byId(page, 'file-list-add').click()
    await byId(page, 'ivpt-preview-table').waitFor()
    assertEqual(await byId(page, 'ivpt-preview-label-box').textContent(), LABEL_NOTICE, 'preview notice')

    await byId(page, 'IVPT-run').click()
    // one file: its detail opens at once
    await byId(page, 'ivpt-result-detail').waitFor()
    assertEqual(await byId(page, 'ivpt-result-label-box').textContent(), LABEL_NOTICE, 'result notice')
    assertEqual(await splitRowReferences(page, 'ivpt-result-label-box'), [], 'row references split across lines')
    assert((await byId(page, 'ivpt-result-detail').textContent()).includes('非平衡数据'), 'the result is unbalanced')
    await screenshot(page, 'ivpt-label-notice')

    // Every report of the result carries the notice in the same words.
    const reports = await exportDetail(page, host)
    try {
      const csv = (await readFile(reports.csv, 'utf8')).replace(/^\uFEFF/, '').split('\n')
      assertEqual(csv.slice(3), ['', `"${LABEL_NOTICE.replaceAll('"', '""')}"`], 'CSV notice after the summary lines')
      const book = new ExcelJS.Workbook()
      await book.xlsx.readFile(reports.excel)
      assertEqual(book.getWorksheet('统计结果').getCell('A3').value, LABEL_NOTICE, 'Excel notice under the source line')
      const xml = await (await JSZip.loadAsync(await readFile(reports.word))).file('word/document.xml').async('string')
      assert(xml.replaceAll('&quot;', '"').includes(`>${LABEL_NOTICE}<`), 'Word notice')
      const pdfText = execFileSync('pdftotext', [reports.pdf, '-'], { encoding: 'utf8' }).split('\f')[0]
      assert(pdfText.replace(/\s+/g, '').includes(LABEL_NOTICE.replace(/\s+/g, '')), `PDF notice on the first page:\n${pdfText}`)
      execFileSync('pdftoppm', ['-f', '1', '-l', '1', '-r', '80', '-png', '-singlefile', reports.pdf, path.join(artifactsDir(), 'ivpt-label-notice-pdf')])
    } finally {
      await rm(reports.folder, { recursive: true, force: true })
    }

    await page.goto(new URL('/history', server.url).href)
    await page.locator('[data-testid="history-row"]').first().waitFor()
    await page.locator('[data-testid="history-row"]').first().hover()
    await page.locator('[data-testid="row-open"]').first().click()
    await byId(page, 'ivpt-result-detail').waitFor()
    assertEqual(await byId(page, 'ivpt-result-label-box').textContent(), LABEL_NOTICE, 'reopened notice')
  },
  { path: '/ivpt' },
)

// A label with a quote mark, in file row 15: shown as the file writes it, and "第 15 行" never
// breaks across lines however narrow the notice is.
run.test(
  'a label with a quote mark is shown as written, its row number on one line',
  async ({ page, host }) => {
    host.dialogAnswers.push([path.join(here, 'fixtures', 'ivpt-label-quote.csv')])
    await byId(page, 'file-list-add').click()
    await byId(page, 'ivpt-preview-table').waitFor()
    assertEqual(await byId(page, 'ivpt-preview-label-box').textContent(), noticeText(1, `${ROW(15)} "R"引号"`, UNBALANCED_EFFECT), 'preview notice')
    assertEqual(await splitRowReferences(page, 'ivpt-preview-label-box'), [], 'row references split across lines')
  },
  { path: '/ivpt' },
)

// Two donors with two R and two T records each, log values supplied: the R records of each donor
// lie 2d apart, so SWR = d·√2 with d = 0.2078893, just below 0.294 (average bioequivalence). With
// the default 6 decimals it would read 0.294 beside ABE; the page and the reports write the digits
// that put it below.
const SWR_D = 0.2078893
function swrBelowThresholdCsv() {
  const lines = ['donor,replicate,treat,AMT,Jmax,lamt,ljmax']
  const record = (donor, replicate, treat, log) => lines.push([donor, replicate, treat, Math.exp(log).toFixed(6), Math.exp(log).toFixed(6), log, log].join(','))
  for (const [donor, base, test] of [
    [1, 0.1, [0.25, 0.35]],
    [2, 0.5, [0.7, 0.8]],
  ]) {
    record(donor, 1, 'R', base)
    record(donor, 2, 'R', Number((base + 2 * SWR_D).toFixed(7)))
    record(donor, 1, 'T', test[0])
    record(donor, 2, 'T', test[1])
  }
  return `${lines.join('\n')}\n`
}

run.test(
  'an SWR just below 0.294 reads below it beside ABE: card, list, worked steps and reports',
  async ({ page, host, server }) => {
    const work = await mkdtemp(path.join(tmpdir(), 'ivpt-swr-'))
    const file = path.join(work, 'swr-0.294.csv')
    await writeFile(file, swrBelowThresholdCsv())
    try {
      const imported = (await invokeNative(server, 'read_excel_files', { filePaths: [file] }))[0]
      const dataList = imported.data.map((r) => ({ donor: r.donor, replicate: r.replicate, treat: r.treat, amt: r.AMT, jmax: r.Jmax, lamt: r.lamt, ljmax: r.ljmax }))
      const [amt] = await invokeNative(server, 'calculate_ivpt', { dataList })
      assert(amt.swr < 0.294 && shown(amt.swr) === '0.294', `the calculated SWR ${amt.swr} is below 0.294 and reads 0.294 with 6 decimals`)
      // the fewest decimals from 6 on that read below 0.294 (as an independent loop, not the page's)
      let places = 6
      while (Number(amt.swr.toFixed(places)) >= 0.294) places++
      const swrText = amt.swr.toFixed(places).replace(/0+$/, '')

      host.dialogAnswers.push([file])
      await byId(page, 'file-list-add').click()
      await byId(page, 'ivpt-preview-table').waitFor()
      await byId(page, 'IVPT-run').click()
      await byId(page, 'ivpt-result-detail').waitFor()
      const field = (name) => page.locator(`[data-endpoint="AMT"] [data-field="${name}"]`).textContent()
      assertEqual([await field('swr'), await field('method')], [swrText, '常规变异 (ABE)'], 'card')
      await page.locator('[data-process="AMT"] [data-process-toggle]').click()
      const step = (name) => page.locator(`[data-process="AMT"] [data-step="${name}"]`).innerText()
      assertEqual(await step('swr'), swrText, 'worked step')
      assert((await step('decision')).includes('(低/中变异, 使用 ABE)'), 'worked-step decision')
      await page.locator('[data-process="AMT"] [data-step="swr"]').scrollIntoViewIfNeeded()
      await screenshot(page, 'ivpt-swr-below-threshold')

      const reports = await exportDetail(page, host)
      const csv = (await readFile(reports.csv, 'utf8')).replace(/^\uFEFF/, '').split('\n')
      assertEqual(csv[1].split(',').slice(0, 2), ['AMT', swrText], 'CSV')
      const book = new ExcelJS.Workbook()
      await book.xlsx.readFile(reports.excel)
      assertEqual(book.getWorksheet('统计结果').getCell('C5').value, Number(swrText), 'Excel summary')
      const pdfWords = execFileSync('pdftotext', [reports.pdf, '-'], { encoding: 'utf8' }).split(/\s+/)
      assert(pdfWords.filter((w) => w === swrText).length >= 3, 'PDF summary, parameters and worked steps')
      const xml = await (await JSZip.loadAsync(await readFile(reports.word))).file('word/document.xml').async('string')
      assert((xml.match(new RegExp(`>${swrText.replace('.', '\\.')}<`, 'g')) ?? []).length >= 3, 'Word summary, parameters and worked steps')
      await rm(reports.folder, { recursive: true, force: true })

      await byId(page, 'ivpt-detail-back').click()
      assertEqual(await page.locator('[data-cell="swr-amt"]').textContent(), swrText, 'list')
    } finally {
      await rm(work, { recursive: true, force: true })
    }
  },
  { path: '/ivpt' },
)

await run.finish()

// The IVPT page with many large study files, in headless Chromium against orlune-testserver (the
// built front-end, the real read_excel_files, calculate_ivpt and write_file). Figures, taken
// inside the page:
//   listed      click on "添加文件" -> every file listed
//   run         click on "运行计算" -> the result list drawn
//   runLongest  the longest task on the page's thread during the run (PerformanceObserver)
//   detail      click on the first result -> its detail with the four charts drawn
//   report.*    one report of the first file with raw data and worked steps, click on the
//               dialog's confirm -> the success question (building and writing the file)
//
//   ORLUNE_TESTSERVER=build/tools/testserver/orlune-testserver node bench/ui/ivpt_bench.mjs FILE...
// Prints one JSON line.
import { mkdtemp, rm, stat } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { FakeHost, openBrowser, startTestServer, waitForStart } from '../../ui/tests/e2e/harness.mjs'

const files = process.argv.slice(2)
if (files.length === 0) {
  console.error('usage: node ivpt_bench.mjs FILE...')
  process.exit(2)
}
const STEP_TIMEOUT = 15 * 60_000

function instrument() {
  const bench = (window.__bench = { tasks: [] })
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) bench.tasks.push([e.startTime, e.duration])
  }).observe({ type: 'longtask' })
  // Resolves with the time of the first frame after `count` elements match `selector` (the first
  // of them holding `text`, if given).
  window.__benchDrawn = (selector, text, count = 1) =>
    new Promise((resolve) => {
      const tick = () => {
        const all = document.querySelectorAll(selector)
        if (all.length >= count && (!text || all[0].textContent.includes(text))) requestAnimationFrame(() => resolve(performance.now()))
        else requestAnimationFrame(tick)
      }
      tick()
    })
  window.__benchLongest = (from, to) =>
    bench.tasks.filter(([start, d]) => start + d >= from && start <= to).reduce((m, [, d]) => Math.max(m, d), 0)
}

const round = (x) => Math.round(x)
const out = await mkdtemp(path.join(tmpdir(), 'ivpt-bench-'))
const server = await startTestServer()
const host = new FakeHost({ dialogAnswers: [files] })
const browser = await openBrowser(host)
const { page } = browser
page.setDefaultTimeout(STEP_TIMEOUT)
const figures = { files: files.length }

/** Clicks `selector` and resolves with the page time of the click and of `drawn` appearing. */
async function timed(selector, drawnSelector, drawnText, count = 1) {
  const t0 = await page.evaluate(() => performance.now())
  const drawn = page.evaluate(([s, t, n]) => window.__benchDrawn(s, t, n), [drawnSelector, drawnText ?? null, count])
  await page.click(selector)
  const t1 = await drawn
  return { ms: round(t1 - t0), longest: round(await page.evaluate(([a, b]) => window.__benchLongest(a, b), [t0, t1])) }
}

try {
  await page.goto(new URL('/ivpt', server.url).href)
  await waitForStart(page, host)
  await page.evaluate(instrument)

  figures.listed = await timed('[data-testid="file-list-add"]', '[data-testid="file-row"]', null, files.length)

  const run = await timed('[data-testid="IVPT-run"]', '[data-testid="ivpt-result-list"]')
  figures.run = run.ms
  figures.runLongest = run.longest
  figures.results = await page.locator('[data-testid="ivpt-result-row"]').count()
  // The history is written after the run, a slice at a time for a large record: wait for it (or
  // for the notice of a refused save).
  await page.waitForFunction(() => (localStorage.getItem('calculation-history') ?? '').length > 0 || document.querySelector('[data-testid="history-save-notice"]'), null, { timeout: STEP_TIMEOUT })
  figures.historySaved = await page.evaluate(() => (localStorage.getItem('calculation-history') ?? '').length)
  figures.historySaveNotice = (await page.locator('[data-testid="history-save-notice"]').count()) > 0

  const detail = await timed('[data-testid="ivpt-result-row"]', '[data-chart="scatter"] canvas')
  figures.detail = detail

  figures.report = {}
  for (const format of ['csv', 'excel', 'pdf', 'word']) {
    const target = path.join(out, `report-${format}`)
    host.dialogAnswers.push(target)
    await page.click('[data-testid="ivpt-export-one"]')
    await page.click(`[data-testid="export-format-${format}"]`)
    if (format !== 'csv') {
      await page.check('[data-testid="export-raw"]')
      await page.check('[data-testid="export-process"]')
    }
    const step = await timed('[data-testid="export-confirm"]', '[data-testid="dialog-title"]', '导出成功')
    figures.report[format] = { ...step, bytes: (await stat(target)).size }
    await page.click('[data-testid="dialog-cancel"]')
  }
  console.log(JSON.stringify(figures))
} finally {
  await browser.close()
  await server.stop()
  await rm(out, { recursive: true, force: true })
}

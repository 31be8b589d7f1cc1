// The t-test page with a large study file, in headless Chromium against orlune-testserver (the
// built front-end and the real read_excel_files). Figures, all taken inside the page:
//   listed      native reply of read_excel_files -> the file listed and its preview drawn
//   run         click on "运行计算" -> the result view drawn (also: -> "计算中..." drawn)
//   back        click on the input tab -> the preview drawn again
//   longest     the longest task on the page's thread during each step (PerformanceObserver)
//   calibration the time of a fixed piece of work in the page, to read the others on a busy machine
// and whether the run's history entry was saved.
//
//   ORLUNE_TESTSERVER=build/tools/testserver/orlune-testserver node bench/ui/ttest_bench.mjs FILE.csv
// Prints one JSON line.
import { FakeHost, openBrowser, startTestServer, waitForStart } from '../../ui/tests/e2e/harness.mjs'

const file = process.argv[2]
if (!file) {
  console.error('usage: node ttest_bench.mjs FILE.csv')
  process.exit(2)
}
const STEP_TIMEOUT = 15 * 60_000

// In the page: the time of the import reply, the long tasks, and a wait for something drawn.
function instrument() {
  const bench = (window.__bench = { reply: null, tasks: [] })
  new PerformanceObserver((list) => {
    for (const e of list.getEntries()) bench.tasks.push([e.startTime, e.duration])
  }).observe({ type: 'longtask' })
  const ipc = window.__ORLUNE_IPC__
  const reply = ipc.reply.bind(ipc)
  ipc.reply = (envelope) => {
    const v = envelope && envelope.ok ? envelope.value : null
    if (Array.isArray(v) && v[0] && Array.isArray(v[0].headers)) bench.reply = performance.now()
    return reply(envelope)
  }
  // Resolves with the time of the first frame after `selector` (with `text`, if given) is in the page.
  window.__benchDrawn = (selector, text) =>
    new Promise((resolve) => {
      const tick = () => {
        const el = document.querySelector(selector)
        if (el && (!text || el.textContent.includes(text))) requestAnimationFrame(() => resolve(performance.now()))
        else requestAnimationFrame(tick)
      }
      tick()
    })
  window.__benchLongest = (from, to) =>
    bench.tasks.filter(([start, d]) => start + d >= from && start <= to).reduce((m, [, d]) => Math.max(m, d), 0)
}

const round = (x) => (x === null || x === undefined ? null : Math.round(x))

const server = await startTestServer()
const host = new FakeHost({ dialogAnswers: [[file]] })
const browser = await openBrowser(host)
const { page } = browser
page.setDefaultTimeout(STEP_TIMEOUT)
const figures = {}
try {
  await page.goto(new URL('/ttest', server.url).href)
  await waitForStart(page, host)
  await page.waitForSelector('[data-testid="ttest-add-file"]')
  await page.evaluate(instrument)
  // How fast this machine is right now: the shortest of three sorts of 128,906 numbers in the page
  // (about 15-25 ms on an idle desktop). Divide the figures by it to compare runs on a busy machine.
  figures.calibrationSortMs = round(
    await page.evaluate(() => {
      let best = Infinity
      for (let k = 0; k < 3; k++) {
        const xs = Array.from({ length: 128_906 }, () => Math.random())
        const t = performance.now()
        xs.sort((a, b) => a - b)
        best = Math.min(best, performance.now() - t)
      }
      return best
    }),
  )

  // Add the file; the dialog answers with its path.
  const listed = page.evaluate(() => window.__benchDrawn('[data-testid="ttest-preview-row"]'))
  const clickedAdd = await page.evaluate(() => {
    const t = performance.now()
    document.querySelector('[data-testid="ttest-add-file"]').click()
    return t
  })
  const listedAt = await listed
  const replyAt = await page.evaluate(() => window.__bench.reply)
  figures.readMs = round(replyAt - clickedAdd)
  figures.listedMs = round(listedAt - replyAt)
  figures.listedLongestTaskMs = round(await page.evaluate(([a, b]) => window.__benchLongest(a, b), [replyAt, listedAt]))
  if (process.env.BENCH_TASKS) {
    const tasks = await page.evaluate(([a, b]) => window.__bench.tasks.filter(([s, d]) => s + d >= a && s <= b).map(([s, d]) => [Math.round(s - a), Math.round(d)]), [replyAt, listedAt])
    console.error('listing tasks [start after reply, duration]:', JSON.stringify(tasks), 'listed', round(listedAt - replyAt))
  }

  // Paired run of before and after (128,906 pairs) when the page offers it, else the default run.
  await page.click('[data-testid="ttest-type"] [data-select-button]')
  await page.getByRole('option', { name: '配对样本 T 检验', exact: true }).click()
  await page.waitForTimeout(500)
  const shown = page.evaluate(() => window.__benchDrawn('[data-testid="page-TTest"] header', '计算中'))
  const done = page.evaluate(() => window.__benchDrawn('[data-testid="ttest-result-view"]'))
  const clickedRun = await page.evaluate(() => {
    const t = performance.now()
    document.querySelector('[data-testid="ttest-run"]').click()
    return t
  })
  const doneAt = await done
  const shownAt = await Promise.race([shown, new Promise((r) => setTimeout(() => r(null), 2000))])
  figures.runMs = round(doneAt - clickedRun)
  figures.runningShownMs = shownAt === null ? null : round(shownAt - clickedRun)
  figures.runLongestTaskMs = round(await page.evaluate(([a, b]) => window.__benchLongest(a, b), [clickedRun, doneAt]))
  if (process.env.BENCH_TASKS) {
    const tasks = await page.evaluate((t0) => window.__bench.tasks.filter(([s]) => s >= t0 - 50).map(([s, d]) => [Math.round(s - t0), Math.round(d)]), clickedRun)
    console.error('run tasks [start after click, duration]:', JSON.stringify(tasks), 'shown', round(shownAt - clickedRun), 'done', round(doneAt - clickedRun))
  }

  // Let the charts and any dialog settle, then back to the input tab.
  await page.waitForTimeout(3000)
  const settledAt = await page.evaluate(() => performance.now())
  figures.afterRunLongestTaskMs = round(await page.evaluate(([a, b]) => window.__benchLongest(a, b), [doneAt, settledAt]))
  if (process.env.BENCH_TASKS) {
    const tasks = await page.evaluate(([a, b]) => window.__bench.tasks.filter(([s, d]) => s + d >= a && s <= b).map(([s, d]) => [Math.round(s - a), Math.round(d)]), [doneAt, settledAt])
    console.error('after the run [start after done, duration]:', JSON.stringify(tasks))
  }
  await page.evaluate(() => document.querySelector('[data-testid="dialog-cancel"]')?.click())
  const back = page.evaluate(() => window.__benchDrawn('[data-testid="ttest-preview-row"]'))
  const clickedBack = await page.evaluate(() => {
    const t = performance.now()
    document.querySelector('[data-testid="ttest-tab-input"]').click()
    return t
  })
  const backAt = await back
  figures.backMs = round(backAt - clickedBack)
  figures.backLongestTaskMs = round(await page.evaluate(([a, b]) => window.__benchLongest(a, b), [clickedBack, backAt]))

  figures.longestTaskMs = round(await page.evaluate(() => window.__bench.tasks.reduce((m, [, d]) => Math.max(m, d), 0)))
  const saved = await page.evaluate(() => {
    const text = localStorage.getItem('calculation-history')
    return { entries: text ? JSON.parse(text).length : 0, chars: text ? text.length : 0 }
  })
  figures.historySaved = saved.entries === 1
  figures.historyChars = saved.chars
  figures.saveNotice = (await page.locator('[data-testid="history-save-notice"]').count()) > 0
  console.log(JSON.stringify(figures))
} finally {
  await browser.close().catch(() => {})
  await server.stop().catch(() => {})
}

// IVRT page run in a real browser: 20 wide-layout files (12 cells × 8 times each), time from the
// click on "运行计算" to the result list on screen, through the browser-test harness (built
// front-end, real dispatcher in orlune-testserver, headless Chromium).
//
//   node bench/ui/ivrt_page_run.mjs [path/to/orlune-testserver]   (default: build/tools/testserver/…)
//   ORLUNE_BENCH_VERBOSE=1 also prints every repetition.
//
// The peer, run side by side in the same page: the same 20 calculate_ivrt commands sent straight
// to the dispatcher, one after the other (the rows already mapped). The ratio shows what the page
// adds on top of the bare commands: reading the tables, checking the results, building the result
// records, the history entry (saved to local storage) and drawing the list.
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { FakeHost, openBrowser, startTestServer, waitForStart } from '../../ui/tests/e2e/harness.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const root = path.resolve(here, '../..')
process.env.ORLUNE_TESTSERVER = process.argv[2] ?? process.env.ORLUNE_TESTSERVER ?? path.join(root, 'build/tools/testserver/orlune-testserver')

const FILES = 20
const CELLS = 12
const TIMES = [0.5, 1, 1.5, 2, 3, 4, 5, 6]
const REPEATS = 15

/** A deterministic generator (mulberry32), so every run sees the same files. */
function random(seed) {
  let a = seed >>> 0
  return () => {
    a = (a + 0x6d2b79f5) >>> 0
    let t = a
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

function wideFile(seed) {
  const rnd = random(seed)
  const lines = [['cell_id', 'treat', ...TIMES].join(',')]
  const cells = []
  for (let k = 0; k < CELLS; k++) {
    const treat = k < CELLS / 2 ? 'T' : 'R'
    const rate = 8.5 + 1.5 * rnd()
    const release = TIMES.map((t) => Math.round((rate * Math.sqrt(t) + (rnd() - 0.5) * 0.8) * 1000) / 1000)
    lines.push([(k % (CELLS / 2)) + 1, treat, ...release].join(','))
    cells.push({ cell_id: (k % (CELLS / 2)) + 1, treat, time_points: TIMES, cumulative_release: release })
  }
  return { text: lines.join('\n') + '\n', cells }
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b)
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2
}

const work = await mkdtemp(path.join(tmpdir(), 'orlune-ivrt-bench-'))
const files = []
const natives = []
for (let i = 0; i < FILES; i++) {
  const f = wideFile(1000 + i)
  const p = path.join(work, `run${String(i + 1).padStart(2, '0')}.csv`)
  await writeFile(p, f.text)
  files.push(p)
  natives.push(f.cells)
}

const server = await startTestServer()
const host = new FakeHost({ dialogAnswers: [files] })
const browser = await openBrowser(host)
const { page } = browser
try {
  await page.goto(new URL('/ivrt', server.url).href)
  await waitForStart(page, host)
  await page.locator('[data-testid="file-list-add"]').click()
  await page.locator('[data-testid="file-row"]').nth(FILES - 1).waitFor()

  const pageTimes = []
  const peerTimes = []
  for (let r = 0; r < REPEATS; r++) {
    // The page: from the click to the list of 20 results on the result tab.
    await page.locator('[data-testid="IVRT-tab-input"]').click()
    await page.locator('[data-testid="ivrt-result-list"]').waitFor({ state: 'hidden' })
    const elapsed = await page.evaluate(
      (files) =>
        new Promise((resolve) => {
          const t0 = performance.now()
          const done = () => {
            const list = document.querySelector('[data-testid="ivrt-result-list"]')
            const visible = list && list.offsetParent !== null
            if (visible && list.querySelectorAll('[data-testid="ivrt-result-row"]').length === files) {
              // The list is in the document; wait for the frame that shows it.
              requestAnimationFrame(() => resolve(performance.now() - t0))
            } else requestAnimationFrame(done)
          }
          document.querySelector('[data-testid="IVRT-run"]').click()
          requestAnimationFrame(done)
        }),
      FILES,
    )
    pageTimes.push(elapsed)

    // The peer: the same commands straight to the dispatcher, one after the other.
    peerTimes.push(
      await page.evaluate(async (all) => {
        const t0 = performance.now()
        let id = 1_000_000
        for (const data of all) {
          const reply = await (await fetch('/invoke', { method: 'POST', body: `${id++}\nj\n"calculate_ivrt"\n${JSON.stringify({ data })}` })).json()
          if (!reply.ok) throw new Error(reply.error)
        }
        return performance.now() - t0
      }, natives),
    )
  }
  const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')).length)
  const p = median(pageTimes)
  const q = median(peerTimes)
  console.log(`IVRT page run, ${FILES} wide files of ${CELLS} cells × ${TIMES.length} times, median of ${REPEATS} (history entries written: ${stored})`)
  console.log(`  page  (click on 运行计算 → result list shown): ${p.toFixed(1)} ms  (min ${Math.min(...pageTimes).toFixed(1)}, max ${Math.max(...pageTimes).toFixed(1)})`)
  console.log(`  peer  (${FILES} bare calculate_ivrt commands):     ${q.toFixed(1)} ms  (min ${Math.min(...peerTimes).toFixed(1)}, max ${Math.max(...peerTimes).toFixed(1)})`)
  console.log(`  ratio page / peer: ${(p / q).toFixed(2)}`)
  if (process.env.ORLUNE_BENCH_VERBOSE) console.log(pageTimes.map((t) => t.toFixed(0)).join(" "), "\n", peerTimes.map((t) => t.toFixed(0)).join(" "))
} finally {
  await browser.close()
  await server.stop()
  await rm(work, { recursive: true, force: true })
}

// Profiles the page's thread while the study file is added and run (CPU profile through the
// DevTools protocol) and prints the functions with the most time of their own.
//   ORLUNE_TESTSERVER=… node bench/ui/profile.mjs FILE.csv [add|run|both]
import { FakeHost, openBrowser, startTestServer, waitForStart } from '../../ui/tests/e2e/harness.mjs'

const [file, phase = 'both'] = process.argv.slice(2)
const server = await startTestServer()
const host = new FakeHost({ dialogAnswers: [[file]] })
const browser = await openBrowser(host)
const { page } = browser
page.setDefaultTimeout(30 * 60_000)

function summarise(profile, label) {
  const self = new Map()
  const byId = new Map(profile.nodes.map((n) => [n.id, n]))
  const dt = profile.timeDeltas
  profile.samples.forEach((id, i) => {
    const n = byId.get(id)
    const f = n.callFrame
    const key = `${f.functionName || '(anon)'} ${f.url.split('/').pop()}:${f.lineNumber + 1}`
    self.set(key, (self.get(key) ?? 0) + (dt[i] ?? 0) / 1000)
  })
  const total = [...self.values()].reduce((a, b) => a + b, 0)
  console.log(`== ${label}: ${Math.round(total)} ms sampled`)
  for (const [k, v] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`${Math.round(v).toString().padStart(8)} ms  ${k}`)
}

try {
  await page.goto(new URL('/ttest', server.url).href)
  await waitForStart(page, host)
  const cdp = await page.context().newCDPSession(page)
  await cdp.send('Profiler.enable')
  await cdp.send('Profiler.setSamplingInterval', { interval: 1000 })
  if (phase === 'trace') {
    // Layout and style events of the page's thread while the file is added.
    const events = []
    cdp.on('Tracing.dataCollected', (e) => events.push(...e.value))
    const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve))
    await cdp.send('Tracing.start', { categories: 'devtools.timeline', transferMode: 'ReportEvents' })
    await page.click('[data-testid="ttest-add-file"]')
    await page.waitForSelector('[data-testid="ttest-preview-row"]')
    await page.waitForTimeout(1000)
    await cdp.send('Tracing.end')
    await complete
    const byName = new Map()
    for (const e of events) {
      if (e.ph !== 'X' || !e.dur) continue
      const k = e.name
      const v = byName.get(k) ?? { n: 0, ms: 0, max: 0 }
      v.n++
      v.ms += e.dur / 1000
      v.max = Math.max(v.max, e.dur / 1000)
      byName.set(k, v)
    }
    for (const [k, v] of [...byName].sort((a, b) => b[1].ms - a[1].ms).slice(0, 20)) console.log(`${Math.round(v.ms).toString().padStart(8)} ms  max ${Math.round(v.max)} ms  ${v.n}x  ${k}`)
    const layouts = events.filter((e) => e.name === 'Layout' && e.dur > 50000)
    for (const l of layouts) console.log('layout', Math.round(l.dur / 1000), JSON.stringify(l.args).slice(0, 300))
  } else if (phase === 'list') {
    // From the import reply to the first frame with the preview drawn.
    const finished = new Promise((resolve) => cdp.once('Profiler.consoleProfileFinished', (e) => resolve(e.profile)))
    await page.evaluate(() => {
      const ipc = window.__ORLUNE_IPC__
      const reply = ipc.reply.bind(ipc)
      ipc.reply = (envelope) => {
        const v = envelope && envelope.ok ? envelope.value : null
        if (Array.isArray(v) && v[0] && Array.isArray(v[0].headers)) {
          console.profile('list')
          const tick = () => (document.querySelector('[data-testid="ttest-preview-row"]') ? requestAnimationFrame(() => console.profileEnd('list')) : requestAnimationFrame(tick))
          tick()
        }
        return reply(envelope)
      }
    })
    await page.click('[data-testid="ttest-add-file"]')
    summarise(await finished, 'list')
  } else if (phase !== 'run') {
    await cdp.send('Profiler.start')
    await page.click('[data-testid="ttest-add-file"]')
    await page.waitForSelector('[data-testid="ttest-preview-row"]')
    await page.waitForTimeout(1000)
    summarise((await cdp.send('Profiler.stop')).profile, 'add')
  } else {
    await page.click('[data-testid="ttest-add-file"]')
    await page.waitForSelector('[data-testid="ttest-preview-row"]')
  }
  if (phase !== 'add' && phase !== 'list') {
    await page.click('[data-testid="ttest-type"] [data-select-button]')
    await page.getByRole('option', { name: '配对样本 T 检验', exact: true }).click()
    await page.waitForTimeout(500)
    await cdp.send('Profiler.start')
    await page.click('[data-testid="ttest-run"]')
    await page.waitForSelector('[data-testid="ttest-result-view"]')
    await page.waitForTimeout(3000)
    summarise((await cdp.send('Profiler.stop')).profile, 'run')
  }
} finally {
  await browser.close().catch(() => {})
  await server.stop().catch(() => {})
}

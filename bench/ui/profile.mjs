// Profiles the page's thread while the study file is added and run (CPU profile through the
// DevTools protocol) and prints the functions with the most time of their own.
//   ORLUNE_TESTSERVER=… [BUSY=ms] node bench/ui/profile.mjs FILE.csv [add|run|both|list|trace|tasks]
// With BUSY, also each stretch of work longer than that many ms with the functions that held it
// (a build without minifying gives readable names).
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

// The busy stretches of the profile (samples that are not idle, with gaps under 2 ms) longer than
// `minMs`, each with the functions that held it (self time, and time including callees).
function busyStretches(profile, minMs = 50) {
  const byId = new Map(profile.nodes.map((n) => [n.id, n]))
  const parent = new Map()
  for (const n of profile.nodes) for (const c of n.children ?? []) parent.set(c, n.id)
  const name = (n) => `${n.callFrame.functionName || '(anon)'} ${n.callFrame.url.split('/').pop()}:${n.callFrame.lineNumber + 1}`
  let t = profile.startTime
  let cur = null
  const out = []
  const close = () => {
    if (cur && (cur.end - cur.start) / 1000 >= minMs) out.push(cur)
    cur = null
  }
  profile.samples.forEach((id, i) => {
    t += profile.timeDeltas[i] ?? 0
    const n = byId.get(id)
    const idle = n.callFrame.functionName === '(idle)'
    if (idle) return close()
    if (!cur || t - cur.end > 2000) {
      close()
      cur = { start: t, end: t, self: new Map(), total: new Map() }
    }
    const dt = (profile.timeDeltas[i + 1] ?? 1000) / 1000
    cur.end = t
    cur.self.set(name(n), (cur.self.get(name(n)) ?? 0) + dt)
    const seen = new Set()
    for (let k = id; k !== undefined; k = parent.get(k)) {
      const key = name(byId.get(k))
      if (seen.has(key)) continue
      seen.add(key)
      cur.total.set(key, (cur.total.get(key) ?? 0) + dt)
    }
  })
  close()
  for (const s of out) {
    console.log(`-- busy ${Math.round((s.start - profile.startTime) / 1000)} ms +${Math.round((s.end - s.start) / 1000)} ms`)
    const top = (m, k) => [...m].sort((a, b) => b[1] - a[1]).slice(0, k).map(([f, v]) => `${Math.round(v)} ${f}`).join(' | ')
    console.log('   self:  ' + top(s.self, 8))
    console.log('   total: ' + top([...s.total].filter(([f]) => !/^\((root|program|anon)\)/.test(f)), 14))
  }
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
  } else if (phase === 'tasks') {
    // The long tasks of the page's thread while the file is added (TASKS_OF=add) or during the
    // run and the return to the input tab, each with the trace events inside it.
    const events = []
    cdp.on('Tracing.dataCollected', (e) => events.push(...e.value))
    const complete = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve))
    const trace = () => cdp.send('Tracing.start', { categories: 'devtools.timeline,v8,blink,toplevel,disabled-by-default-devtools.timeline', transferMode: 'ReportEvents' })
    if (process.env.TASKS_OF === 'add') await trace()
    await page.click('[data-testid="ttest-add-file"]')
    await page.waitForSelector('[data-testid="ttest-preview-row"]')
    if (process.env.TASKS_OF !== 'add') {
      await page.click('[data-testid="ttest-type"] [data-select-button]')
      await page.getByRole('option', { name: '配对样本 T 检验', exact: true }).click()
      await page.waitForTimeout(500)
      await trace()
      await page.click('[data-testid="ttest-run"]')
      await page.waitForSelector('[data-testid="ttest-result-view"]')
      await page.waitForTimeout(4000)
      await page.evaluate(() => document.querySelector('[data-testid="dialog-cancel"]')?.click())
      await page.click('[data-testid="ttest-tab-input"]')
      await page.waitForSelector('[data-testid="ttest-preview-row"]')
    }
    await page.waitForTimeout(1000)
    await cdp.send('Tracing.end')
    await complete
    const main = events.find((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
    const onMain = events.filter((e) => main && e.pid === main.pid && e.tid === main.tid && e.ph === 'X' && e.dur)
    const tasks = onMain.filter((e) => e.name === 'RunTask' && e.dur > Number(process.env.LONG ?? 80) * 1000)
    const t0 = Math.min(...onMain.map((e) => e.ts))
    for (const task of tasks) {
      const inside = new Map()
      for (const e of onMain) {
        if (e === task || e.ts < task.ts || e.ts + e.dur > task.ts + task.dur) continue
        let key = e.name
        if (e.name === 'FunctionCall' || e.name === 'EvaluateScript') key += ' ' + (e.args?.data?.functionName || '') + ' ' + String(e.args?.data?.url || '').split('/').pop() + ':' + (e.args?.data?.lineNumber ?? '')
        if (e.name === 'TimerFire' || e.name === 'FireAnimationFrame' || e.name === 'EventDispatch') key += ' ' + (e.args?.data?.type || '')
        inside.set(key, (inside.get(key) ?? 0) + e.dur / 1000)
      }
      const top = [...inside].sort((a, b) => b[1] - a[1]).slice(0, 10).map(([k, v]) => `${Math.round(v)} ${k}`).join(' | ')
      console.log(`task at ${Math.round((task.ts - t0) / 1000)} ms, ${Math.round(task.dur / 1000)} ms: ${top}`)
    }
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
    const { profile } = await cdp.send('Profiler.stop')
    summarise(profile, 'add')
    if (process.env.BUSY) busyStretches(profile, Number(process.env.BUSY))
  } else {
    await page.click('[data-testid="ttest-add-file"]')
    await page.waitForSelector('[data-testid="ttest-preview-row"]')
  }
  if (phase !== 'add' && phase !== 'list' && phase !== 'tasks') {
    await page.click('[data-testid="ttest-type"] [data-select-button]')
    await page.getByRole('option', { name: '配对样本 T 检验', exact: true }).click()
    await page.waitForTimeout(500)
    await cdp.send('Profiler.start')
    await page.click('[data-testid="ttest-run"]')
    await page.waitForSelector('[data-testid="ttest-result-view"]')
    await page.waitForTimeout(3000)
    const { profile } = await cdp.send('Profiler.stop')
    summarise(profile, 'run')
    if (process.env.BUSY) busyStretches(profile, Number(process.env.BUSY))
  }
} finally {
  await browser.close().catch(() => {})
  await server.stop().catch(() => {})
}

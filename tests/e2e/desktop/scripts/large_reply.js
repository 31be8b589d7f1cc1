// A large read_excel_files reply in the real window: the host sends where to fetch the text and
// its cuts; the page's own reading and assembly (its chunk, found among the served scripts) build
// the value in slices. Reports the longest gap of a 4 ms heartbeat while the page fetches and assembles.
// Both files have a column headed "__proto__": a small reply, the large one and an event payload
// must keep it as an own key, as JSON.parse of their texts does.
const seen = new Set()
const queue = ['/index.html']
let chunk = null
while (queue.length > 0 && !chunk) {
  const body = await (await fetch(queue.shift())).text()
  const hit = body.match(/replyText-[\w-]+\.js/)
  if (hit) chunk = '/assets/' + hit[0]
  for (const m of body.matchAll(/assets\/[\w.-]+\.js/g)) {
    if (!seen.has(m[0])) {
      seen.add(m[0])
      queue.push('/' + m[0])
    }
  }
}
if (!chunk) throw new Error('no reply assembly among ' + seen.size + ' scripts')
const { assembleReply, readReplyText } = await import(chunk)

let last = performance.now()
let gap = 0
const heartbeat = setInterval(() => {
  const t = performance.now()
  gap = Math.max(gap, t - last)
  last = t
}, 4)
await probe.sleep(200)
const args = { filePaths: ['@CSV@'] }
const t0 = performance.now()
const env = await probe.envelope('read_excel_files', args)
const t1 = performance.now()
gap = 0
const text = await readReplyText(await fetch(env.fetch))
const value = await assembleReply(text, env.cuts)
const t2 = performance.now()
await probe.sleep(100)
const assemblyGapMs = gap
clearInterval(heartbeat)

const direct = JSON.parse(text.toString())

// The value of a small reply travels as its own text inside the envelope.
const small = await probe.envelope('read_excel_files', { filePaths: ['@SMALL@'] })
const smallRows = JSON.parse(small.json)[0].data
// An event's payload as the page's bridge receives it.
const keysEvent = await probe.listen('orlune://probe-keys')
await probe.invoke('plugin:event|emit', { event: 'orlune://probe-keys', payload: JSON.parse('{"__proto__":{"x":1},"k":2}') })
const payload = (await probe.until(() => probe.events.find((e) => e.id === keysEvent))).payload
const own = (o, key) => (Object.getPrototypeOf(o) === Object.prototype && Object.hasOwn(o, key) ? o[key] : 'lost')
const again = await probe.invoke('read_excel_files', args)
const refetchFails = await fetch(env.fetch).then((r) => !r.ok, () => true)
return {
  ok: env.ok,
  valueInline: 'json' in env,
  cuts: env.cuts.length,
  textLength: text.length,
  rows: value[0].data.length,
  sameAsParse: JSON.stringify(value) === JSON.stringify(direct),
  sameAsProbe: JSON.stringify(value) === JSON.stringify(again),
  lastRow: value[0].data[value[0].data.length - 1],
  largeKept: value[0].data.every((row) => own(row, '__proto__') !== 'lost'),
  smallEnvelope: Object.keys(small).sort(),
  smallKept: smallRows.map((row) => own(row, '__proto__')),
  eventKept: [own(payload, '__proto__'), own(payload, 'k')],
  refetchFails,
  hostMs: Math.round(t1 - t0),
  fetchAndAssemblyMs: Math.round(t2 - t1),
  assemblyGapMs: Math.round(assemblyGapMs),
}

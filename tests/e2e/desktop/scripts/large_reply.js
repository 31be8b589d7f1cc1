// A large read_excel_files reply in the real window: the host sends where to fetch the text and
// its cuts; the page's own reading and assembly (its chunk, found among the served scripts) build
// the value in slices. Reports the longest gap of a 4 ms heartbeat while the page fetches and assembles.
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
const again = await probe.invoke('read_excel_files', args)
const refetchFails = await fetch(env.fetch).then((r) => !r.ok, () => true)
return {
  ok: env.ok,
  valueInline: 'value' in env,
  cuts: env.cuts.length,
  textLength: text.length,
  rows: value[0].data.length,
  sameAsParse: JSON.stringify(value) === JSON.stringify(direct),
  sameAsProbe: JSON.stringify(value) === JSON.stringify(again),
  lastRow: value[0].data[value[0].data.length - 1],
  refetchFails,
  hostMs: Math.round(t1 - t0),
  fetchAndAssemblyMs: Math.round(t2 - t1),
  assemblyGapMs: Math.round(assemblyGapMs),
}

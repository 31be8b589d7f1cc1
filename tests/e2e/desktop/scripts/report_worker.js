// The report worker as the program serves it (a module worker from an app:// script): it starts,
// builds a PDF with Chinese text (the CJK font fetched inside the worker) and a workbook, and
// answers a broken model with the renderer's text.
const seen = new Set()
const queue = ['/index.html']
let workerUrl = null
while (queue.length > 0 && !workerUrl) {
  const url = queue.shift()
  const body = await (await fetch(url)).text()
  const hit = body.match(/assets\/report\.worker-[\w-]+\.js/)
  if (hit) workerUrl = '/' + hit[0]
  for (const m of body.matchAll(/assets\/[\w.-]+\.js/g)) {
    if (!seen.has(m[0])) {
      seen.add(m[0])
      queue.push('/' + m[0])
    }
  }
}
if (!workerUrl) throw new Error('no report worker among ' + seen.size + ' scripts')

const worker = new Worker(workerUrl, { type: 'module' })
const replies = []
let failure = null
worker.onmessage = (e) => replies.push(e.data)
worker.onerror = (e) => {
  failure = String(e.message || 'error event')
}
await probe.until(() => failure || replies.length > 0, 60000)
if (failure) throw new Error('worker failed to start: ' + failure)

const model = {
  title: '体外透皮试验报告',
  meta: ['源文件: 示例.csv'],
  sections: [{ sheet: { name: '统计结果', span: 2 }, blocks: [{ kind: 'table', head: [['参数', '值']], rows: [['AMT', '1.077884']] }] }],
}
// the model travels as its JSON text in UTF-8 (and patches for what JSON cannot hold)
const text = (value) => new TextEncoder().encode(JSON.stringify(value))
worker.postMessage({ id: 1, model: { utf8: text(model), patches: [] }, format: 'pdf', options: {} })
worker.postMessage({ id: 2, model: { utf8: text(model), patches: [] }, format: 'excel', options: {} })
worker.postMessage({ id: 3, model: { utf8: text({ title: 'x', sections: [{ blocks: [] }] }), patches: [] }, format: 'excel', options: {} })
await probe.until(() => failure || replies.length >= 4, 120000)
worker.terminate()
if (failure) throw new Error('worker failed: ' + failure)

const byId = Object.fromEntries(replies.slice(1).map((r) => [r.id, r]))
const head = (r) => (r && r.bytes ? String.fromCharCode(...r.bytes.subarray(0, 4)) : null)
return {
  ready: replies[0].kind,
  origin: location.origin,
  pdf: { kind: byId[1].kind, head: head(byId[1]), cjkFont: byId[1].bytes ? new TextDecoder('latin1').decode(byId[1].bytes).includes('/BaseFont /WqyMicroHei') : false },
  excel: { kind: byId[2].kind, head: head(byId[2]) },
  broken: byId[3],
}

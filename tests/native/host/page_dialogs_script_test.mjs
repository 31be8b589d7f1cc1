// The injected alert/confirm script in a stand-in window: what it posts, how replies resolve the
// confirm promise, and that it leaves the page's own bridge alone.
//   node page_dialogs_script_test.mjs SCRIPT.js
import assert from 'node:assert/strict'
import { readFileSync } from 'node:fs'
import vm from 'node:vm'

const source = readFileSync(process.argv[2], 'utf8')

function page({ withHandler = true } = {}) {
  const posted = []
  const window = { originalAlert: true }
  window.alert = () => 'browser alert'
  window.confirm = () => 'browser confirm'
  if (withHandler) window.webkit = { messageHandlers: { orlune: { postMessage: (m) => posted.push(m) } } }
  const context = vm.createContext({ window, JSON, Promise, Map, Object, String })
  vm.runInContext(source, context)
  const parse = (m) => {
    const [id, kind, name, ...body] = m.split('\n')
    return { id: Number(id), kind, name: JSON.parse(name), args: JSON.parse(body.join('\n')) }
  }
  return { window, posted, parse, run: () => vm.runInContext(source, context) }
}

let failures = 0
async function check(name, fn) {
  try {
    await fn()
    console.log(`ok - ${name}`)
  } catch (e) {
    failures++
    console.log(`not ok - ${name}\n${e.stack}`)
  }
}

await check('alert shows the native message box and returns at once', async () => {
  const p = page()
  const messages = [['请先导入文件', '请先导入文件'], [42, '42'], [undefined, ''], [null, 'null'], ['两行\n文字', '两行\n文字']]
  for (const [given] of messages) assert.equal(p.window.alert(given), undefined)
  assert.equal(p.posted.length, messages.length)
  p.posted.forEach((m, i) => {
    const call = p.parse(m)
    assert.equal(call.kind, 'j')
    assert.equal(call.name, 'page-dialog:message')
    assert.deepEqual(call.args, { message: messages[i][1] })
  })
  assert.equal(new Set(p.posted.map((m) => p.parse(m).id)).size, messages.length)
  // A failed message box does not surface as an unhandled rejection.
  p.window.__ORLUNE_DIALOG__.reply({ id: p.parse(p.posted[0]).id, ok: false, error: 'dialog.message not allowed' })
})

await check('confirm answers through a promise', async () => {
  const p = page()
  const first = p.window.confirm('删除该记录?')
  const second = p.window.confirm()
  const third = p.window.confirm('x')
  assert.ok(first instanceof Promise || typeof first.then === 'function')
  const [a, b, c] = p.posted.map(p.parse)
  assert.equal(a.name, 'page-dialog:confirm')
  assert.deepEqual(a.args, { message: '删除该记录?' })
  assert.deepEqual(b.args, { message: '' })
  // Replies arrive in any order; an unknown id is ignored.
  p.window.__ORLUNE_DIALOG__.reply({ id: 999, ok: true, value: true })
  p.window.__ORLUNE_DIALOG__.reply({ id: b.id, ok: true, value: false })
  p.window.__ORLUNE_DIALOG__.reply({ id: a.id, ok: true, value: true })
  p.window.__ORLUNE_DIALOG__.reply({ id: c.id, ok: false, error: 'dialog.confirm not allowed' })
  assert.equal(await first, true)
  assert.equal(await second, false)
  await assert.rejects(third, (e) => e === 'dialog.confirm not allowed')
})

await check('injected twice, installed once; the page bridge is not touched', async () => {
  const p = page()
  const alert = p.window.alert
  p.run()
  assert.equal(p.window.alert, alert)
  assert.equal(p.window.__ORLUNE_IPC__, undefined)
  assert.throws(() => {
    'use strict'
    p.window.__ORLUNE_DIALOG__.reply = null
  })
})

await check('without the native handler the browser boxes stay', async () => {
  const p = page({ withHandler: false })
  assert.equal(p.window.alert(), 'browser alert')
  assert.equal(p.window.confirm(), 'browser confirm')
  assert.equal(p.window.__ORLUNE_DIALOG__, undefined)
})

console.log(failures === 0 ? '4 passed, 0 failed' : `${4 - failures} passed, ${failures} failed`)
process.exit(failures === 0 ? 0 : 1)

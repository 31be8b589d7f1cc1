// Injected into every page of the window before its own scripts: window.alert shows the native
// message box and returns at once; window.confirm shows the native confirm box and returns a
// promise of the answer (true for OK). The program's own pages use their dialog service instead.
// Calls go through the bridge's message handler and format under the names "page-dialog:message"
// and "page-dialog:confirm"; the host answers them, apart from the page's own calls, with
// window.__ORLUNE_DIALOG__.reply({ id, ok, value | error }).
(() => {
  'use strict'
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orlune
  if (!handler || window.__ORLUNE_DIALOG__) return
  const pending = new Map()
  let nextId = 1
  const call = (operation, args) =>
    new Promise((resolve, reject) => {
      const id = nextId++
      pending.set(id, { resolve, reject })
      try {
        handler.postMessage(`${id}\nj\n${JSON.stringify(`page-dialog:${operation}`)}\n${JSON.stringify(args)}`)
      } catch (e) {
        pending.delete(id)
        reject(String(e))
      }
    })
  Object.defineProperty(window, '__ORLUNE_DIALOG__', {
    value: Object.freeze({
      reply(envelope) {
        const p = pending.get(envelope.id)
        if (!p) return
        pending.delete(envelope.id)
        if (envelope.ok) p.resolve(envelope.value)
        else p.reject(envelope.error)
      },
    }),
  })
  // As the browser's own boxes: the message is the argument turned into text ("" when absent).
  const text = (message) => (message === undefined ? '' : String(message))
  window.alert = function alert(message) {
    call('message', { message: text(message) }).catch(() => {})
  }
  window.confirm = function confirm(message) {
    return call('confirm', { message: text(message) }).then((answer) => answer === true)
  }
})()

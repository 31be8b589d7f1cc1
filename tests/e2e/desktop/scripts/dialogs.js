// The native dialogs as the page calls them; the test answers each one with the keyboard.
const r = {}
r.open = await probe.invoke('plugin:dialog|open', {
  options: { title: 'probe-open', multiple: true, filters: [{ name: 'Excel Files', extensions: ['xlsx', 'xls', 'csv'] }] },
})
r.save = await probe.invoke('plugin:dialog|save', { options: { title: 'probe-save', defaultPath: '@DIR@/report.pdf' } })
r.confirm = await probe.invoke('plugin:dialog|confirm', { message: '继续?', title: 'probe-confirm' })
r.badOptions = await probe.invoke('plugin:dialog|open', { options: { multiple: 'yes' } }).catch((e) => e)
// The page's own confirm: the native box, its answer as a promise.
const answer = window.confirm('页面的确认?')
r.pageConfirmIsPromise = typeof answer.then === 'function'
r.pageConfirm = await answer
return r

// The page as the host serves it, the bridge's answers and the window operations the page uses.
const win = (op, args = {}) => probe.invoke('plugin:window|' + op, { label: 'main', ...args })
const failure = (p) => p.then((v) => ({ unexpected: v }), (e) => e)

await probe.until(() => win('is_visible'))

const r = {}
r.origin = location.origin
r.href = location.href
r.hasRoot = document.querySelector('#app') !== null
r.version = await probe.invoke('plugin:app|version')
r.name = await probe.invoke('plugin:app|name')
r.title = await win('title')

r.notAllowed = await failure(win('close'))
r.notFound = await failure(probe.invoke('Write_File', {}))
r.notFoundBlank = await failure(probe.invoke('write_file ', {}))
r.invalidArgs = await failure(probe.invoke('write_file', {}))
r.wrongWindow = await failure(probe.invoke('plugin:window|show', { label: 'other' }))
r.badSize = await failure(win('set_size', { value: { Pixels: { width: 1, height: 1 } } }))
r.missing = await failure(probe.invoke('read_file_bytes', { path: '/nonexistent/orlune-probe' }))

// A bytes payload reaches the command as bytes.
r.bytesPayload = await new Promise((resolve) => {
  const id = 2e9
  const ipc = window.__ORLUNE_IPC__
  const reply = ipc.reply
  ipc.reply = (env) => (env.id === id ? (ipc.reply = reply, resolve(env)) : reply(env))
  probe.send(id + '\nb\n"read_file_bytes"\nAAEC')
})

r.scale = await win('scale_factor')
r.monitors = await win('available_monitors')

const resizeId = await probe.listen('orlune://resize')
await win('set_size', { value: { Logical: { width: 900, height: 700 } } })
// The window manager may still be placing the freshly shown window: ask until the move holds.
await probe.until(async () => {
  await win('set_position', { value: { Physical: { x: 40, y: 60 } } })
  await probe.sleep(100)
  const p = await win('outer_position')
  return p.x === 40 && p.y === 60
})
await probe.until(async () => {
  const s = await win('inner_size')
  return s.width === Math.round(900 * r.scale) && s.height === Math.round(700 * r.scale)
})
r.innerSize = await win('inner_size')
r.outerPosition = await win('outer_position')
r.resizeEvents = probe.events.filter((e) => e.id === resizeId).length
r.lastResize = probe.events.filter((e) => e.id === resizeId).at(-1)?.payload ?? null
r.maximizedBefore = await win('is_maximized')
await win('maximize')
r.maximizedAfter = await probe.until(() => win('is_maximized'))
r.minimized = await win('is_minimized')
return r

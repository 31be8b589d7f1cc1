// Waits for a file drop on the window and reports the drag events that reached the page.
const over = await probe.listen('orlune://drag-over')
const drop = await probe.listen('orlune://drag-drop')
const leave = await probe.listen('orlune://drag-leave')
await probe.until(() => window.__probe.events.some((e) => e.id === drop), 30000)
await probe.sleep(300)
const kinds = { [over]: 'over', [drop]: 'drop', [leave]: 'leave' }
return {
  events: probe.events.map((e) => kinds[e.id]),
  drop: probe.events.find((e) => e.id === drop).payload,
  href: location.href,
}

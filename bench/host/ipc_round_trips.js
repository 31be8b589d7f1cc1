// 1,000 sequential round trips through the page bridge: a host operation answered on the main
// thread, and a program command answered from a worker thread.
const N = 1000
const time = async (call) => {
  await call() // warm-up
  const t0 = performance.now()
  for (let i = 0; i < N; i++) await call()
  return performance.now() - t0
}
const host = await time(() => probe.invoke('plugin:app|version'))
const command = await time(() => probe.invoke('read_file_bytes', { path: '@FILE@' }))
return { n: N, hostMs: host, commandMs: command }

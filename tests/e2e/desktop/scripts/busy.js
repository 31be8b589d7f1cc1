// Starts a command that does not finish: writing more into a pipe than it holds, while its reader
// (the test script) never reads. Leaves it running.
probe.invoke('write_file', { path: '@FIFO@', contents: new Array(1 << 20).fill(120) }).then(
  () => {},
  () => {},
)
await probe.sleep(300)
return 'running'

// Starts a command that never finishes (reading a FIFO without a writer) and leaves it running.
probe.invoke('read_file_bytes', { path: '@FIFO@' }).then(
  () => {},
  () => {},
)
await probe.sleep(300)
return 'running'

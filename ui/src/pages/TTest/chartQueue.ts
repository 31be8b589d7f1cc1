// Charts are drawn one after another, each in a task of its own with a frame between them, so
// that the charts of a large result (two of 100,000 points) never hold the page up together.
type Job = () => void

const queue: Job[] = []
let running = false

function later(next: () => void) {
  let done = false
  const go = () => {
    if (done) return
    done = true
    setTimeout(next, 0)
  }
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(go)
  // Frames stop while the window is hidden; the charts are drawn anyway.
  setTimeout(go, 100)
}

function runNext() {
  const job = queue.shift()
  if (!job) {
    running = false
    return
  }
  try {
    job()
  } finally {
    later(runNext)
  }
}

/** Draws `job` after the charts already waiting, in a task of its own. */
export function queueChartDraw(job: Job): void {
  queue.push(job)
  if (running) return
  running = true
  later(runNext)
}

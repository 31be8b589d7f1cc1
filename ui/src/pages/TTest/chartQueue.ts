// Charts are drawn one after another, each in a task of its own with a frame between them, so
// that the charts of a large result (two of 100,000 points) never hold the page up together.
import { nextPaint } from '../../utils/tasks'

type Job = () => void

const queue: Job[] = []
let running = false

// After the next frame (or a short wait where frames stop, e.g. while the window is hidden: the
// charts are drawn anyway).
function later(next: () => void) {
  void nextPaint().then(next)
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

// Long loops over imported rows are written as generators that pause every SLICE_ROWS rows. Run
// to the end at once (tests, small files) or in slices with the page's thread free in between,
// so that a 100,000-row file does not hold the page for longer than a short moment.
import { nextTask } from '../../utils/tasks'

/** Rows handled between two pauses. */
export const SLICE_ROWS = 5000

export type Steps<T> = Generator<void, T, void>

/** Runs the steps without pausing. */
export function runToEnd<T>(steps: Steps<T>): T {
  let r = steps.next()
  while (!r.done) r = steps.next()
  return r.value
}

/** Runs the steps, giving the page's thread back at every pause. */
export async function runInSlices<T>(steps: Steps<T>, pause: () => Promise<void> = nextTask): Promise<T> {
  let r = steps.next()
  while (!r.done) {
    await pause()
    r = steps.next()
  }
  return r.value
}

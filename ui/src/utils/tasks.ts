// Giving the page's thread back between pieces of long work.

/** Resolves in a new task of the page (after the events and drawing already waiting). */
export function nextTask(): Promise<void> {
  return new Promise<void>((resolve) => setTimeout(resolve, 0))
}

/**
 * Resolves after the page has had the chance to draw (the next frame, or a short wait where frames
 * do not come, e.g. while the window is hidden), so that a state such as "计算中..." shows before
 * long work starts and the page stays responsive between the pieces of a run.
 */
export function nextPaint(): Promise<void> {
  return new Promise((resolve) => {
    let done = false
    const go = () => {
      if (done) return
      done = true
      setTimeout(resolve, 0)
    }
    if (typeof requestAnimationFrame === 'function') requestAnimationFrame(go)
    setTimeout(go, 100)
  })
}

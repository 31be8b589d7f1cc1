// Which rows of a long table are drawn: the rows in view plus a few above and below, and the empty
// space that stands in for the others so that the scroll bar keeps the height of the whole table.
//
// Browsers stop laying out elements beyond a few million pixels (WebKit and Firefox fail silently
// well below 2^25 px), so a table taller than MAX_SCROLL_HEIGHT is mapped onto a scroll range of
// that height: the scroll position is read as a fraction of the table and the rows at that
// fraction are drawn where the user is looking.

/** The tallest scroll range the table asks of the browser, in pixels. */
export const MAX_SCROLL_HEIGHT = 8_000_000

export interface RowWindow {
  /** First row drawn (0-based). */
  first: number
  /** One past the last row drawn. */
  last: number
  /** Empty space above the drawn rows, in pixels. */
  padTop: number
  /** Empty space below the drawn rows, in pixels. */
  padBottom: number
  /** Height of the scroll range for all rows, in pixels. */
  totalHeight: number
}

const clamp = (x: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, x))

/**
 * The rows to draw for `count` rows of `rowHeight` pixels, a view `viewportHeight` pixels high
 * scrolled to `scrollTop`, with `overscan` extra rows on each side.
 */
export function rowWindow(count: number, rowHeight: number, scrollTop: number, viewportHeight: number, overscan: number): RowWindow {
  const n = Math.max(0, Math.floor(count))
  if (n === 0 || rowHeight <= 0) return { first: 0, last: 0, padTop: 0, padBottom: 0, totalHeight: 0 }
  const view = Math.max(0, viewportHeight)
  const full = n * rowHeight

  if (full <= MAX_SCROLL_HEIGHT) {
    const top = clamp(scrollTop, 0, Math.max(0, full - view))
    const first = clamp(Math.floor(top / rowHeight) - overscan, 0, n)
    const last = clamp(Math.ceil((top + view) / rowHeight) + overscan, first, n)
    return { first, last, padTop: first * rowHeight, padBottom: (n - last) * rowHeight, totalHeight: full }
  }

  // Scaled: the scroll range is shorter than the table; rows are drawn from the scroll position down.
  const inView = Math.ceil(view / rowHeight)
  const maxTop = Math.max(1, MAX_SCROLL_HEIGHT - view)
  const top = clamp(scrollTop, 0, maxTop)
  const first = Math.round((top / maxTop) * Math.max(0, n - inView))
  const last = clamp(first + inView + overscan, first, n)
  const drawn = (last - first) * rowHeight
  const padTop = clamp(top, 0, Math.max(0, MAX_SCROLL_HEIGHT - drawn))
  return { first, last, padTop, padBottom: Math.max(0, MAX_SCROLL_HEIGHT - padTop - drawn), totalHeight: MAX_SCROLL_HEIGHT }
}

// Modal boxes stack by their layer (their z-index): the message box lies above the export dialogs,
// which lie above the pages' own modal windows. Among boxes of one layer the latest shown is on top.

export interface LayeredBox {
  layer: number
}

/** The box on top of those shown, given in the order they were shown: highest layer, latest among equals. */
export function topBox<T extends LayeredBox>(boxes: readonly T[]): T | undefined {
  let top: T | undefined
  for (const box of boxes) if (!top || box.layer >= top.layer) top = box
  return top
}

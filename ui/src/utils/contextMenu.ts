export const MENU_EDGE_GAP = 4

/** Moves a drawn menu back inside the viewport when its right or bottom edge would lie beyond it. */
export function clampMenuPosition(
  x: number,
  y: number,
  menu: { width: number; height: number },
  viewport: { width: number; height: number },
): { x: number; y: number } {
  return {
    x: x + menu.width > viewport.width ? viewport.width - menu.width - MENU_EDGE_GAP : x,
    y: y + menu.height > viewport.height ? viewport.height - menu.height - MENU_EDGE_GAP : y,
  }
}

/**
 * Closes the menu on any click and any scroll in the document. Both are heard in the capture
 * phase, before any element can stop them (dialog panels and row buttons stop their clicks).
 * Returns the function that stops listening.
 */
export function closeMenuOnClickOrScroll(doc: Document, close: () => void): () => void {
  doc.addEventListener('click', close, true)
  doc.addEventListener('scroll', close, true)
  return () => {
    doc.removeEventListener('click', close, true)
    doc.removeEventListener('scroll', close, true)
  }
}

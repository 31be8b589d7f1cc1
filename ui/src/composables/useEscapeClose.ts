// Escape closes the modal box on top, as its close button does. Every modal frame registers while
// it is shown, with its stacking layer; one key press closes only the shown box of the highest
// layer (the latest shown among equals), so a message over an export dialog closes the message
// and leaves the dialog open. Escape while an input method is composing belongs to the input.
import { onScopeDispose, watch } from 'vue'
import { topBox, type LayeredBox } from './modalLayers'

interface OpenBox extends LayeredBox {
  close: () => void
}

const open: OpenBox[] = []

function onKeydown(event: KeyboardEvent) {
  if (event.key !== 'Escape' || event.isComposing) return
  const box = topBox(open)
  if (!box) return
  event.preventDefault()
  box.close()
}

function remove(box: OpenBox) {
  const i = open.indexOf(box)
  if (i >= 0) open.splice(i, 1)
  if (open.length === 0) window.removeEventListener('keydown', onKeydown)
}

/**
 * Makes Escape call `close` while `shown()` is true. `layer` is the box's stacking order (its
 * z-index): the message box lies above the export dialogs, which lie above the page's modals.
 */
export function useEscapeClose(shown: () => boolean, close: () => void, layer: number) {
  const box: OpenBox = { layer, close }
  watch(
    shown,
    (visible) => {
      remove(box)
      if (!visible) return
      if (open.length === 0) window.addEventListener('keydown', onKeydown)
      open.push(box)
    },
    { immediate: true },
  )
  onScopeDispose(() => remove(box))
}

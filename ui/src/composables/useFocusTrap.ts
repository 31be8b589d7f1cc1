// Keeps the keyboard inside a modal box while it is shown.
//
// - When the box shows, the focus moves to its default element (the first tabbable one unless the
//   box names another).
// - Tab past the box's last tabbable element goes to its first, Shift+Tab before the first goes to
//   the last. Between the two the browser moves the focus as usual, so whatever it lets the keyboard
//   reach inside the box (a scrolling text, for one) stays reachable. Should a Tab press move the
//   focus out of the box all the same, it is brought back in.
// - When the box closes, the focus returns to the element that held it before the box opened, if
//   that element is still in the page and the box still held the focus. A button that disables itself
//   while it works loses the focus to nowhere; a box that opens then returns the focus to it.
//
// Boxes stack as they do for Escape: only the box on top holds the keyboard, so a message over an
// export dialog takes it and gives it back to the dialog on closing.
import { onMounted, onScopeDispose, watch } from 'vue'
import { topBox, type LayeredBox } from './modalLayers'

// Elements that take the focus from the Tab key without a tabindex of their own.
const NATIVE = 'a[href], button, input, select, textarea, summary, iframe, [contenteditable]:not([contenteditable="false"])'

/** The element's tab index: its valid tabindex attribute, else 0 for a natively tabbable element; null when Tab skips it. */
function tabIndexOf(el: HTMLElement): number | null {
  const attr = el.getAttribute('tabindex')
  const n = attr === null ? NaN : Number.parseInt(attr, 10)
  if (Number.isNaN(n)) return el.matches(NATIVE) ? 0 : null
  return n < 0 ? null : n
}

function reachable(el: HTMLElement): boolean {
  if (el.matches(':disabled') || (el instanceof HTMLInputElement && el.type === 'hidden')) return false
  if (el.closest('[inert], [hidden]')) return false
  return el.checkVisibility({ visibilityProperty: true })
}

const isRadio = (el: HTMLElement): el is HTMLInputElement => el instanceof HTMLInputElement && el.type === 'radio' && el.name !== ''

/**
 * The elements inside `root` that Tab stops at, in tab order: positive tab indexes first (ascending),
 * then the rest in document order. Disabled, hidden and inert elements are left out, and a named
 * radio group is one stop: its checked button, or its first when none is checked.
 */
export function tabbableIn(root: ParentNode): HTMLElement[] {
  const candidates: { el: HTMLElement; index: number }[] = []
  for (const el of root.querySelectorAll<HTMLElement>(`${NATIVE}, [tabindex]`)) {
    const index = tabIndexOf(el)
    if (index !== null && reachable(el)) candidates.push({ el, index })
  }
  const radios = candidates.map((c) => c.el).filter(isRadio)
  const stops = candidates.filter(({ el }) => {
    if (!isRadio(el)) return true
    const group = radios.filter((r) => r.name === el.name && r.form === el.form)
    const checked = group.find((r) => r.checked)
    return checked ? checked === el : group[0] === el
  })
  // A stable sort: equal indexes keep document order, and index 0 comes after every positive one.
  const rank = (index: number) => (index === 0 ? Number.MAX_SAFE_INTEGER : index)
  return stops.sort((a, b) => rank(a.index) - rank(b.index)).map((c) => c.el)
}

/**
 * Where a Tab press (Shift+Tab when `backward`) moves the focus, in a box whose tab stops are
 * `stops` while `active` has the focus (`inBox`: `active` lies inside the box). Answers the element to
 * focus; null to keep the focus where it is (the box has no stop); undefined when the browser's own
 * move stays inside the box.
 */
export function tabTarget(stops: readonly HTMLElement[], active: Element | null, inBox: boolean, backward: boolean): HTMLElement | null | undefined {
  if (stops.length === 0) return null
  const first = stops[0]
  const last = stops[stops.length - 1]
  if (!inBox) return backward ? last : first
  if (backward && active === first) return last
  if (!backward && active === last) return first
  return undefined
}

interface Trap extends LayeredBox {
  box: () => HTMLElement | null | undefined
}

const traps: Trap[] = []
// The direction of the Tab key being pressed, if it is: between its keydown and keyup a focus that
// lands outside the box was moved there by that key, and comes back in at the end it left from.
let tabbing: 'forward' | 'backward' | null = null

const heldBy = (box: HTMLElement, el: Element | null): boolean => !!el && box.contains(el)

// The Tab key by its place on the keyboard as well as by its value: the desktop web view gives Shift+Tab
// no key value ("Unidentified").
const isTab = (event: KeyboardEvent) => event.key === 'Tab' || event.code === 'Tab'

function onKeydown(event: KeyboardEvent) {
  tabbing = null
  if (!isTab(event) || event.isComposing || event.altKey || event.ctrlKey || event.metaKey) return
  const box = topBox(traps)?.box()
  if (!box) return
  tabbing = event.shiftKey ? 'backward' : 'forward'
  const active = document.activeElement
  const target = tabTarget(tabbableIn(box), active, heldBy(box, active), event.shiftKey)
  if (target === undefined) return
  event.preventDefault()
  target?.focus()
}

function onKeyup() {
  tabbing = null
}

// Only a move of the Tab key is brought back: focus that the page's own code moves (as a box
// closes, say) stays where the code put it.
function onFocusin(event: FocusEvent) {
  const box = topBox(traps)?.box()
  if (!tabbing || !box || heldBy(box, event.target as Element | null)) return
  const stops = tabbableIn(box)
  ;(tabbing === 'backward' ? stops[stops.length - 1] : stops[0])?.focus()
}

// The element that last lost the focus to nowhere by no press of the pointer (a click elsewhere moves
// the focus on purpose), while the focus is still nowhere: a button disabled while it works.
let lostFocus: HTMLElement | null = null
let pointerPressed = false
let watchingLostFocus = false

function watchLostFocus() {
  if (watchingLostFocus) return
  watchingLostFocus = true
  const release = () => (pointerPressed = false)
  document.addEventListener('pointerdown', () => ((pointerPressed = true), (lostFocus = null)), true)
  document.addEventListener('pointerup', release, true)
  document.addEventListener('pointercancel', release, true)
  document.addEventListener('focusin', () => (lostFocus = null), true)
  document.addEventListener(
    'focusout',
    (event) => {
      if (!pointerPressed && event.relatedTarget === null && event.target instanceof HTMLElement) lostFocus = event.target
    },
    true,
  )
}

/** The element to give the focus back to when a box opens now (the box itself excluded). */
function focusOwner(box: HTMLElement | null): HTMLElement | null {
  const active = document.activeElement
  const owner = active instanceof HTMLElement && active !== document.body ? active : lostFocus
  return owner && !(box && heldBy(box, owner)) ? owner : null
}

function add(trap: Trap) {
  if (traps.length === 0) {
    document.addEventListener('keydown', onKeydown, true)
    document.addEventListener('keyup', onKeyup, true)
    document.addEventListener('focusin', onFocusin, true)
  }
  traps.push(trap)
}

/** Takes the trap off the stack; answers whether it was the one on top. */
function remove(trap: Trap): boolean {
  const i = traps.indexOf(trap)
  if (i < 0) return false
  const onTop = topBox(traps) === trap
  traps.splice(i, 1)
  if (traps.length === 0) {
    document.removeEventListener('keydown', onKeydown, true)
    document.removeEventListener('keyup', onKeyup, true)
    document.removeEventListener('focusin', onFocusin, true)
  }
  return onTop
}

export interface FocusTrapOptions {
  /** The box: the element around everything the keyboard may reach while it is shown. */
  box: () => HTMLElement | null | undefined
  shown: () => boolean
  /** The box's stacking order, its z-index. */
  layer: number
  /** The element that takes the focus when the box shows; the first tab stop when it gives none. */
  initial?: () => HTMLElement | null | undefined
}

/**
 * Holds the keyboard inside the box while `shown()` is true (see the top of this file). Call it in a
 * component's setup. `focusInitial` moves the focus to the default element again while the box is
 * shown, for a box whose content was replaced by another.
 */
export function useFocusTrap(options: FocusTrapOptions) {
  watchLostFocus()
  const trap: Trap = { layer: options.layer, box: options.box }
  let open = false
  // The box element as it was shown and the element that had the focus before, to return to.
  let shownBox: HTMLElement | null = null
  let returnTo: HTMLElement | null = null

  function focusInitial() {
    const box = options.box()
    if (!open || !box) return
    ;(options.initial?.() ?? tabbableIn(box)[0])?.focus()
  }

  function show() {
    if (open) return
    const box = options.box() ?? null
    returnTo = focusOwner(box)
    shownBox = box
    open = true
    add(trap)
    focusInitial()
  }

  function hide() {
    if (!open) return
    open = false
    const onTop = remove(trap)
    const back = returnTo
    const box = shownBox
    returnTo = shownBox = null
    // The focus goes back only from a box that held it: on top, with the focus inside or nowhere.
    const active = document.activeElement
    const held = !active || active === document.body || (box !== null && heldBy(box, active))
    // Where the element is now on screen is where the user left it: no scrolling to it.
    if (onTop && held && back?.isConnected) back.focus({ preventScroll: true })
  }

  // After rendering, so that the box is in the page when the focus moves into it.
  watch(options.shown, (visible) => (visible ? show() : hide()), { flush: 'post' })
  onMounted(() => {
    if (options.shown()) show()
  })
  onScopeDispose(hide)

  return { focusInitial }
}

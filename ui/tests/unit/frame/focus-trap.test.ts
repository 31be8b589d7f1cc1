import { afterEach, describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import { defineComponent, h, nextTick } from 'vue'
import AnalysisModal from '../../../src/components/analysis/AnalysisModal.vue'
import ExportOptionsDialog from '../../../src/components/ExportOptionsDialog.vue'
import IvrtExportDialog from '../../../src/pages/IVRT/IvrtExportDialog.vue'
import { tabbableIn, tabTarget } from '../../../src/composables/useFocusTrap'

afterEach(() => {
  document.body.innerHTML = ''
})

const ids = (els: readonly Element[]) => els.map((el) => el.id)
const active = () => document.activeElement as HTMLElement | null

/**
 * Presses Tab (Shift+Tab) where the focus is; answers whether the trap took the key. `key` is the
 * key value the event carries: the desktop web view gives Shift+Tab "Unidentified".
 */
function tab(backward = false, key = 'Tab'): boolean {
  const target = active() ?? document.body
  const event = new KeyboardEvent('keydown', { key, code: 'Tab', shiftKey: backward, bubbles: true, cancelable: true })
  target.dispatchEvent(event)
  target.dispatchEvent(new KeyboardEvent('keyup', { key: 'Tab', shiftKey: backward, bubbles: true }))
  return event.defaultPrevented
}

const escape = async () => {
  document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
  await nextTick()
}

/** A button of the page behind the boxes, holding the focus. */
function opener(label = 'opener'): HTMLButtonElement {
  const b = document.createElement('button')
  b.id = label
  document.body.appendChild(b)
  b.focus()
  return b
}

describe('tab stops of a box', () => {
  it('keeps what Tab reaches, in tab order, and leaves out what it skips', () => {
    const root = document.createElement('div')
    root.innerHTML = `
      <button id="b1">ok</button>
      <button id="disabled" disabled>no</button>
      <button id="minus" tabindex="-1">no</button>
      <a id="link" href="#x">link</a>
      <a id="anchor">no href</a>
      <div id="div0" tabindex="0">focusable div</div>
      <div id="plain">not focusable</div>
      <input id="hidden-input" type="hidden">
      <div hidden><button id="in-hidden">no</button></div>
      <div style="display: none"><button id="in-display-none">no</button></div>
      <button id="invisible" style="visibility: hidden">no</button>
      <div inert><button id="in-inert">no</button></div>
      <input id="r1" type="radio" name="fmt"><input id="r2" type="radio" name="fmt" checked><input id="r3" type="radio" name="fmt">
      <input id="s1" type="radio" name="size"><input id="s2" type="radio" name="size">
      <input id="loose" type="radio">
      <textarea id="text"></textarea>
      <select id="choice"><option>a</option></select>
      <button id="second" tabindex="2">second</button>
      <button id="first" tabindex="1">first</button>
      <span id="editable" contenteditable="true">edit</span>
      <span id="not-editable" contenteditable="false">no</span>`
    document.body.appendChild(root)
    expect(ids(tabbableIn(root))).toEqual([
      'first',
      'second',
      'b1',
      'link',
      'div0',
      'r2',
      's1',
      'loose',
      'text',
      'choice',
      'editable',
    ])
  })

  it.each([
    // [case, active is, in the box, backward, expected]
    ['forward from the last stop wraps to the first', 'c', true, false, 'a'],
    ['backward from the first stop wraps to the last', 'a', true, true, 'c'],
    ['forward from a middle stop is the browser\'s move', 'a', true, false, undefined],
    ['backward from the last stop is the browser\'s move', 'c', true, true, undefined],
    ['forward from outside the box enters at the first stop', 'outside', false, false, 'a'],
    ['backward from outside the box enters at the last stop', 'outside', false, true, 'c'],
    ['no focus at all enters at the first stop', null, false, false, 'a'],
  ] as const)('%s', (_case, from, inBox, backward, expected) => {
    const stops = ['a', 'b', 'c'].map((id) => Object.assign(document.createElement('button'), { id }))
    const outside = Object.assign(document.createElement('button'), { id: 'outside' })
    const from_ = from === null ? null : (stops.find((s) => s.id === from) ?? outside)
    expect(tabTarget(stops, from_, inBox, backward)?.id).toBe(expected)
  })

  it('a single stop wraps to itself both ways; a box without stops keeps the focus where it is', () => {
    const only = document.createElement('button')
    expect(tabTarget([only], only, true, false)).toBe(only)
    expect(tabTarget([only], only, true, true)).toBe(only)
    expect(tabTarget([], null, false, false)).toBeNull()
  })
})

describe('modal frames hold the keyboard', () => {
  it('the method window starts on 我知道了, wraps Tab, and gives the focus back on Escape', async () => {
    const back = opener()
    const w = mount(AnalysisModal, { props: { visible: true, title: '方法', testId: 'm', onClose: () => w.setProps({ visible: false }) }, attachTo: document.body })
    await nextTick()
    const ok = document.querySelector<HTMLElement>('[data-modal-ok]')!
    const close = document.querySelector<HTMLElement>('[data-modal-close]')!
    expect(active()).toBe(ok)
    expect(tab()).toBe(true)
    expect(active()).toBe(close)
    expect(tab(true)).toBe(true)
    expect(active()).toBe(ok)
    // Shift+Tab as the desktop web view reports it: no key value, the Tab key's place.
    expect(tab()).toBe(true)
    expect(tab(true, 'Unidentified')).toBe(true)
    expect(active()).toBe(ok)
    await escape()
    await nextTick()
    expect(document.querySelector('[data-modal-ok]')).toBeNull()
    expect(active()).toBe(back)
    w.unmount()
  })

  it('a window with its own footer starts on the footer\'s last button', async () => {
    opener()
    const footer = () => [h('button', { id: 'cancel' }, '取消'), h('button', { id: 'save' }, '确认')]
    const w = mount(AnalysisModal, { props: { visible: true, title: '配置' }, slots: { footer }, attachTo: document.body })
    await nextTick()
    expect(active()?.id).toBe('save')
    w.unmount()
  })

  it.each([
    ['the export options', ExportOptionsDialog, 'export'],
    ['the IVRT export options', IvrtExportDialog, 'ivrt-export'],
  ])('%s start on the confirm button and wrap Tab between the close and confirm buttons', async (_name, component, prefix) => {
    const back = opener()
    const w = mount(component, { props: { visible: false, isBatch: false }, attachTo: document.body })
    await w.setProps({ visible: true })
    const confirm = document.querySelector(`[data-testid="${prefix}-confirm"]`)
    expect(active()).toBe(confirm)
    expect(tab()).toBe(true)
    expect(active()).toBe(document.querySelector(`[data-testid="${prefix}-close"]`))
    expect(tab(true)).toBe(true)
    expect(active()).toBe(confirm)
    await w.setProps({ visible: false })
    expect(active()).toBe(back)
    w.unmount()
  })

  it.each([
    ['forward', false, '[data-modal-close]'],
    ['backward', true, '[data-modal-ok]'],
  ])('a Tab press (%s) that takes the focus out of the box brings it back in at the end it left from', async (_d, backward, expected) => {
    const page = opener()
    const w = mount(AnalysisModal, { props: { visible: true, title: '方法' }, attachTo: document.body })
    await nextTick()
    // The browser's own move of a Tab press, to the page behind the box.
    const from = active()!
    from.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', shiftKey: backward, bubbles: true, cancelable: true }))
    page.focus()
    from.dispatchEvent(new KeyboardEvent('keyup', { key: 'Tab', shiftKey: backward, bubbles: true }))
    expect(active()).toBe(document.querySelector(expected))
    // A focus that the page's code moves stays where it was put.
    page.focus()
    expect(active()).toBe(page)
    w.unmount()
  })

  it('the box on top holds the keyboard; a box closing beneath it leaves the focus alone', async () => {
    // Two frames of one kind: the later shown is on top.
    const back = opener()
    const Host = defineComponent({
      props: { lower: Boolean, upper: Boolean },
      setup: (props) => () => [
        h(AnalysisModal, { visible: props.lower, title: 'lower', testId: 'lower' }, { footer: () => h('button', { id: 'lower-ok' }) }),
        h(AnalysisModal, { visible: props.upper, title: 'upper', testId: 'upper' }, { footer: () => h('button', { id: 'upper-ok' }) }),
      ],
    })
    const w = mount(Host, { props: { lower: true, upper: false }, attachTo: document.body })
    await nextTick()
    expect(active()?.id).toBe('lower-ok')
    await w.setProps({ upper: true })
    expect(active()?.id).toBe('upper-ok')
    // Tab wraps inside the upper box, not the lower one.
    expect(tab()).toBe(true)
    expect(active()).toBe(document.querySelector('[data-testid="upper"] [data-modal-close]'))
    // A click on the upper box's text leaves the focus nowhere; the lower box closing must not take it.
    ;(active() as HTMLElement).blur()
    await w.setProps({ lower: false })
    expect(active()).toBe(document.body)
    // The upper box's return target went with the lower box: the focus is left where it is.
    await w.setProps({ upper: false })
    expect(active()).toBe(document.body)
    expect(back.isConnected).toBe(true)
    w.unmount()
  })
})

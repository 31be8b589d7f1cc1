// The copy menu: where it is placed, and that any click or scroll closes it, also one that an
// element stops on its way up (dialog panels, the export options panel, row buttons, the menu box).
import { afterEach, describe, expect, it, vi } from 'vitest'
import { clampMenuPosition, closeMenuOnClickOrScroll } from '../../../src/utils/contextMenu'

describe('menu position', () => {
  it('moves a menu that would cross the right or bottom edge 4 px inside', () => {
    const viewport = { width: 800, height: 600 }
    const menu = { width: 120, height: 40 }
    expect(clampMenuPosition(100, 100, menu, viewport)).toEqual({ x: 100, y: 100 })
    expect(clampMenuPosition(700, 580, menu, viewport)).toEqual({ x: 676, y: 556 })
    expect(clampMenuPosition(680, 560, menu, viewport)).toEqual({ x: 680, y: 560 })
  })
})

describe('closing the menu', () => {
  let stop: (() => void) | null = null
  afterEach(() => {
    stop?.()
    document.body.innerHTML = ''
  })

  function page() {
    document.body.innerHTML = `
      <div data-panel><button data-inside>确定</button></div>
      <div data-row><button data-row-button>打开</button></div>
      <div data-scroller style="overflow:auto;height:10px"><div style="height:100px"></div></div>`
    // Elements that keep their clicks to themselves, as dialog panels and row buttons do.
    document.querySelector('[data-panel]')!.addEventListener('click', (e) => e.stopPropagation())
    document.querySelector('[data-row-button]')!.addEventListener('click', (e) => e.stopPropagation())
    const close = vi.fn()
    stop = closeMenuOnClickOrScroll(document, close)
    return close
  }

  it('closes on a click that an element stops, and on a scroll of any element', () => {
    const close = page()
    ;(document.querySelector('[data-inside]') as HTMLElement).click()
    ;(document.querySelector('[data-row-button]') as HTMLElement).click()
    document.body.click()
    document.querySelector('[data-scroller]')!.dispatchEvent(new Event('scroll'))
    expect(close).toHaveBeenCalledTimes(4)
  })

  it('stops listening when asked', () => {
    const close = page()
    stop!()
    stop = null
    document.body.click()
    document.dispatchEvent(new Event('scroll'))
    expect(close).not.toHaveBeenCalled()
  })
})

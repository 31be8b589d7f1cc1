import { afterEach, beforeEach, describe, expect, it } from 'vitest'
import { mount, type VueWrapper } from '@vue/test-utils'
import { nextTick } from 'vue'
import GlobalDialog from '../../../src/components/GlobalDialog.vue'
import ExportOptionsDialog from '../../../src/components/ExportOptionsDialog.vue'
import { useDialog } from '../../../src/composables/useDialog'

const dialog = useDialog()
const q = (id: string) => document.body.querySelector<HTMLElement>(`[data-testid="${id}"]`)
const click = async (id: string) => {
  q(id)!.click()
  await nextTick()
}

let wrapper: VueWrapper | undefined
beforeEach(async () => {
  dialog.handleDismiss()
  wrapper = mount(GlobalDialog, { attachTo: document.body })
  await nextTick()
})
afterEach(() => {
  wrapper?.unmount()
  document.body.innerHTML = ''
})

describe('useDialog requests', () => {
  it('fills defaults: empty title shows 提示, confirm has 确定 and 取消', async () => {
    void dialog.confirm('sure?', '')
    await nextTick()
    expect(dialog.dialogState).toMatchObject({ visible: true, title: '提示', type: 'confirm', confirmText: '确定', cancelText: '取消', showCancel: true })
    expect(q('dialog-title')!.textContent).toBe('提示')
    expect(q('dialog-cancel')!.textContent!.trim()).toBe('取消')
    void dialog.alert('x')
    await nextTick()
    expect(dialog.dialogState).toMatchObject({ type: 'info', showCancel: false })
    expect(q('dialog-cancel')).toBeNull()
  })

  it.each([
    ['confirm button', 'dialog-confirm', true],
    ['cancel button', 'dialog-cancel', false],
    ['close button', 'dialog-close', false],
    ['backdrop', 'dialog', false],
  ])('confirm answered by the %s (%s) resolves %s and hides the box', async (_n, target, expected) => {
    const answer = dialog.confirm('delete?', '确认删除', 'warning', '删除', '保留')
    await nextTick()
    await click(target)
    expect(await answer).toBe(expected)
    expect(dialog.dialogState.visible).toBe(false)
    expect(dialog.dialogState.message).toBe('delete?')
  })

  it.each([
    ['close button', 'dialog-close'],
    ['backdrop', 'dialog'],
  ])('an alert dismissed by the %s resolves false', async (_n, target) => {
    const answer = dialog.error('broken')
    await nextTick()
    await click(target)
    expect(await answer).toBe(false)
  })

  it('a newer request replaces the shown one at once; the older resolves false, the newer keeps its own answer', async () => {
    const first = dialog.confirm('first')
    const second = dialog.success('second', 'done')
    expect(await first).toBe(false)
    await nextTick()
    expect(q('dialog-message')!.textContent).toBe('second')
    expect(q('dialog-title')!.textContent).toBe('done')
    await click('dialog-confirm')
    expect(await second).toBe(true)
  })

  it('shows messages as text with their line breaks, never as HTML', async () => {
    void dialog.warning('line one\n<b>line two</b>')
    await nextTick()
    const message = q('dialog-message')!
    expect(message.textContent).toBe('line one\n<b>line two</b>')
    expect(message.querySelector('b')).toBeNull()
    expect(message.className).toContain('whitespace-pre-wrap')
  })
})

describe('Escape', () => {
  const escape = async () => {
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
    await nextTick()
  }

  it('closes only the box on top: a message over an export dialog first, then the dialog', async () => {
    const exportDialog = mount(ExportOptionsDialog, { props: { visible: true, isBatch: false }, attachTo: document.body })
    await nextTick()
    const answer = dialog.error('导出失败')
    await nextTick()
    await escape()
    expect(dialog.dialogState.visible).toBe(false)
    expect(exportDialog.emitted('close')).toBeUndefined()
    expect(await answer).toBe(false)
    await escape()
    expect(exportDialog.emitted('close')).toHaveLength(1)
    exportDialog.unmount()
  })
})

describe('the box holds the keyboard', () => {
  const active = () => document.activeElement
  function tab(backward = false): boolean {
    const target = active() ?? document.body
    const event = new KeyboardEvent('keydown', { key: 'Tab', shiftKey: backward, bubbles: true, cancelable: true })
    target.dispatchEvent(event)
    target.dispatchEvent(new KeyboardEvent('keyup', { key: 'Tab', shiftKey: backward, bubbles: true }))
    return event.defaultPrevented
  }
  function opener(): HTMLButtonElement {
    const b = document.body.appendChild(document.createElement('button'))
    b.focus()
    return b
  }
  const escape = async () => {
    document.body.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }))
    await nextTick()
  }

  it.each([
    ['a message starts on its only button', () => dialog.error('出错了'), 'dialog-confirm'],
    ['a question starts on its cancel button', () => dialog.confirm('确定要删除吗？', '确认删除', 'warning'), 'dialog-cancel'],
    ['a question with its own button texts starts on cancel', () => dialog.confirm('已导出', '导出成功', 'success', '查看', '关闭'), 'dialog-cancel'],
  ])('%s', async (_case, ask, expected) => {
    opener()
    void ask()
    await nextTick()
    expect(active()).toBe(q(expected))
  })

  it('Tab and Shift+Tab wrap between the close button and the last button', async () => {
    opener()
    void dialog.confirm('清空？')
    await nextTick()
    q('dialog-confirm')!.focus()
    expect(tab()).toBe(true)
    expect(active()).toBe(q('dialog-close'))
    expect(tab(true)).toBe(true)
    expect(active()).toBe(q('dialog-confirm'))
    // From the cancel button the browser's own move reaches the confirm button, inside the box.
    q('dialog-cancel')!.focus()
    expect(tab()).toBe(false)
  })

  it.each([
    ['the confirm button', () => click('dialog-confirm'), true],
    ['the cancel button', () => click('dialog-cancel'), false],
    ['the close button', () => click('dialog-close'), false],
    ['the backdrop', () => click('dialog'), false],
    ['Escape', escape, false],
  ])('closed by %s, the box gives the focus back to where it was', async (_case, close, expected) => {
    const back = opener()
    const answer = dialog.confirm('清空？')
    await nextTick()
    await close()
    await nextTick()
    expect(await answer).toBe(expected)
    expect(q('dialog')).toBeNull()
    expect(active()).toBe(back)
  })

  it('a request that replaces the one on screen takes the focus to its default button and keeps the first return target', async () => {
    const back = opener()
    void dialog.alert('第一条')
    await nextTick()
    q('dialog-close')!.focus()
    const second = dialog.confirm('第二条？')
    await nextTick()
    expect(active()).toBe(q('dialog-cancel'))
    // Asked in the same turn as the answer to the previous one: still one box, the same return target.
    await click('dialog-confirm')
    const third = dialog.error('第三条')
    expect(await second).toBe(true)
    await nextTick()
    expect(active()).toBe(q('dialog-confirm'))
    await click('dialog-confirm')
    expect(await third).toBe(true)
    await nextTick()
    expect(active()).toBe(back)
  })

  it('a request asked after the box closed returns to the same place', async () => {
    const back = opener()
    const first = dialog.confirm('继续？')
    await nextTick()
    await click('dialog-confirm')
    await first
    await nextTick()
    expect(active()).toBe(back)
    void dialog.success('完成')
    await nextTick()
    expect(active()).toBe(q('dialog-confirm'))
    await escape()
    await nextTick()
    expect(active()).toBe(back)
  })

  it('a focus that the page moves as the box closes stays where the page put it', async () => {
    opener()
    const field = document.body.appendChild(document.createElement('input'))
    const answer = dialog.confirm('继续？')
    await nextTick()
    q('dialog-confirm')!.click()
    field.focus()
    await nextTick()
    expect(await answer).toBe(true)
    expect(active()).toBe(field)
  })

  it.each([
    ['a button that lost the focus by disabling itself while it worked gets it back', false, true],
    ['a click elsewhere that took the focus away is not undone', true, false],
  ])('%s', async (_case, clickAway, returns) => {
    const button = opener()
    // The browser takes the focus off a disabled element, and off the focused element on a click elsewhere.
    if (clickAway) document.body.dispatchEvent(new PointerEvent('pointerdown', { bubbles: true }))
    button.blur()
    if (clickAway) document.body.dispatchEvent(new PointerEvent('pointerup', { bubbles: true }))
    else button.disabled = true
    expect(active()).toBe(document.body)
    const answer = dialog.error('读取失败')
    button.disabled = false
    await nextTick()
    expect(active()).toBe(q('dialog-confirm'))
    await click('dialog-confirm')
    await answer
    await nextTick()
    expect(active()).toBe(returns ? button : document.body)
  })

  it('the focus stays put when the element it came from left the page', async () => {
    const gone = opener()
    void dialog.warning('文件已移除')
    await nextTick()
    gone.remove()
    await click('dialog-confirm')
    await nextTick()
    expect(active()).toBe(document.body)
  })

  it('a message over an export dialog takes the keyboard and gives it back to the dialog', async () => {
    const back = opener()
    const exportDialog = mount(ExportOptionsDialog, { props: { visible: false, isBatch: false }, attachTo: document.body })
    await exportDialog.setProps({ visible: true })
    expect(active()).toBe(q('export-confirm'))
    void dialog.error('导出失败')
    await nextTick()
    expect(active()).toBe(q('dialog-confirm'))
    tab()
    expect(active()).toBe(q('dialog-close'))
    await escape()
    await nextTick()
    expect(active()).toBe(q('export-confirm'))
    await exportDialog.setProps({ visible: false })
    expect(active()).toBe(back)
    exportDialog.unmount()
  })
})

describe('ExportOptionsDialog', () => {
  it('emits the format with both flags for pdf, only the format for csv, and keeps the boxes', async () => {
    const w = mount(ExportOptionsDialog, { props: { visible: true, isBatch: false }, attachTo: document.body })
    await click('export-format-pdf')
    await click('export-raw')
    await click('export-process')
    await click('export-confirm')
    await click('export-format-csv')
    expect(q('export-extra')).toBeNull()
    await click('export-confirm')
    await click('export-format-word')
    expect((q('export-raw') as HTMLInputElement).checked).toBe(true)
    await click('export-cancel')
    expect(w.emitted('confirm')).toEqual([[{ format: 'pdf', includeRawData: true, includeCalculationProcess: true }], [{ format: 'csv' }]])
    expect(w.emitted('close')).toHaveLength(1)
    expect(q('export-confirm')!.textContent!.trim()).toBe('确定')
    expect(q('export-batch-note')).toBeNull()
    w.unmount()
  })

  it('batch mode: folder button and the note', async () => {
    const w = mount(ExportOptionsDialog, { props: { visible: true, isBatch: true }, attachTo: document.body })
    await nextTick()
    expect(q('export-confirm')!.textContent!.trim()).toBe('选择文件夹')
    expect(q('export-batch-note')!.textContent!.trim()).toBe('注意:批量导出将应用相同的设置到所有文件。')
    await click('export-options')
    expect(w.emitted('close')).toHaveLength(1)
    w.unmount()
  })
})

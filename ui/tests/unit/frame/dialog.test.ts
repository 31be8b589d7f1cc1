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

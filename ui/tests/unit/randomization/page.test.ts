import ExcelJS from 'exceljs'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createMemoryHistory, createRouter } from 'vue-router'

const bridge = vi.hoisted(() => ({
  selectExcelFiles: vi.fn(),
  readExcelFilesNative: vi.fn(),
  save: vi.fn(),
  open: vi.fn(),
}))
const native = vi.hoisted(() => ({ invoke: vi.fn(), invokeJsonArgs: vi.fn() }))
vi.mock('../../../src/api/command-bridge', () => bridge)
vi.mock('../../../src/framework', () => native)

import Page from '../../../src/pages/IVPTRandomization/IVPTRandomizationPage.vue'
import { useDialog } from '../../../src/composables/useDialog'
import { REPEATED_WEIGHT_NOTE, repeatedWeight } from './intakeCases'

const dialog = useDialog()

const rows = Array.from({ length: 10 }, (_, k) => ({ 受试者编号: `S${k + 1}`, 批次: k < 5 ? 'B1' : 'B2', weight: 30 + k }))
const LIST = { name: 'list.v2.csv', headers: ['受试者编号', '批次', 'weight'], data: rows, validation: { header_valid: false } }

let wrapper: VueWrapper | undefined

async function mountPage(query = '?domain=ivrt') {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [
      { path: '/ivpt-randomization', component: Page },
      { path: '/ivpt', component: { template: '<div />' } },
      { path: '/ivrt', component: { template: '<div />' } },
    ],
  })
  await router.push(`/ivpt-randomization${query}`)
  await router.isReady()
  wrapper = mount({ template: '<router-view />' }, { global: { plugins: [router] } })
  await flushPromises()
  return { w: wrapper, router }
}

/** Waits until the export button is enabled again (the export has ended). */
async function settled(w: VueWrapper) {
  await flushPromises()
  // vi.waitFor gives up after 1 s by default, too soon beside parallel builds.
  await vi.waitFor(() => expect(w.get('[data-testid="export-excel"]').attributes('disabled')).toBeUndefined(), { timeout: 60_000 })
}

const byId = (w: VueWrapper, id: string) => w.get(`[data-testid="${id}"]`)

async function importList(w: VueWrapper) {
  bridge.selectExcelFiles.mockResolvedValueOnce(['/data/list.v2.csv'])
  bridge.readExcelFilesNative.mockResolvedValueOnce([LIST])
  await byId(w, 'choose-file').trigger('click')
  await flushPromises()
}

beforeEach(() => {
  vi.clearAllMocks()
  dialog.handleDismiss()
})
afterEach(() => {
  wrapper?.unmount()
  wrapper = undefined
})

describe('randomisation page', () => {
  it('imports a list: defaults for the IVRT domain, preview of 8 rows, then the configuration step', async () => {
    const { w } = await mountPage()
    expect(byId(w, 'title').text()).toBe('IVRT 随机化表格')
    expect(byId(w, 'back').text()).toBe('返回 IVRT 计算')
    expect(byId(w, 'current-file').text()).toBe('尚未选择文件')
    expect(byId(w, 'import-next').attributes('disabled')).toBeDefined()
    expect(['import', 'config', 'preview'].map((k) => byId(w, `step-${k}`).text())).toEqual(['导入名单', '配置规则', '预览导出'])

    await importList(w)
    expect(bridge.selectExcelFiles).toHaveBeenCalledWith({ multiple: false, title: '选择随机化名单文件' })
    expect(bridge.readExcelFilesNative).toHaveBeenCalledWith(['/data/list.v2.csv'])
    expect(byId(w, 'current-file').text()).toBe('list.v2.csv')
    expect((byId(w, 'subject-column').element as HTMLSelectElement).value).toBe('受试者编号')
    expect(w.findAll('[data-testid="preview-table"] tbody tr')).toHaveLength(8)

    await byId(w, 'import-next').trigger('click')
    expect(byId(w, 'step-config').attributes('data-active')).toBe('true')
    expect(byId(w, 'strategy-alternating').attributes('data-active')).toBe('true')
    expect((w.get('[data-testid="stratify-批次"]').element as HTMLInputElement).checked).toBe(true)
    expect((byId(w, 'seed').element as HTMLInputElement).value).toMatch(/^IVRT-\d{8}-\d{6}$/)
  })

  it('a repeated header: both columns shown with their own values, told apart, and the note says so', async () => {
    const { w } = await mountPage('')
    bridge.selectExcelFiles.mockResolvedValueOnce(['/data/weights.csv'])
    bridge.readExcelFilesNative.mockResolvedValueOnce([repeatedWeight()])
    await byId(w, 'choose-file').trigger('click')
    await flushPromises()
    const heads = w.findAll('[data-testid="preview-table"] thead th').map((th) => th.text())
    expect(heads).toEqual(['cell_id', 'donor', 'weight', 'weight（第 4 列）'])
    const cells = w.findAll('[data-testid="preview-table"] tbody tr').map((tr) => tr.findAll('td').map((td) => td.text()))
    expect(cells).toEqual([
      ['C1', 'D1', '30.5', '61'],
      ['C2', 'D1', '31', '62.5'],
      ['C3', 'D2', '', '63'],
      ['C4', 'D2', '33.25', '64'],
    ])
    expect(w.findAll('[data-testid="subject-column"] option').map((o) => o.text())).toEqual(['请选择一列', 'cell_id', 'donor', 'weight', 'weight（第 4 列）'])
    // The page's note in place of the import's, and none of the IVPT column check.
    expect(w.findAll('[data-testid="import-note"]').map((n) => n.text())).toEqual([REPEATED_WEIGHT_NOTE])

    await byId(w, 'subject-column').setValue('weight（第 4 列）')
    await byId(w, 'import-next').trigger('click')
    expect(w.findAll('[data-testid^="stratify-"]').map((b) => b.attributes('data-testid'))).toEqual([
      'stratify-cell_id',
      'stratify-donor',
      'stratify-weight',
      'stratify-weight（第 4 列）',
    ])
    await byId(w, 'generate').trigger('click')
    await flushPromises()
    const head = w.findAll('[data-testid="result-table"] th').map((t) => t.text())
    expect(head.slice(0, 5)).toEqual(['cell_id', 'donor', 'weight', 'weight（第 4 列）', '随机数'])
    const rowsShown = w.findAll('[data-testid="result-table"] tbody tr').map((tr) => tr.findAll('td').map((t) => t.text()).slice(2, 4))
    expect(rowsShown).toEqual([['30.5', '61'], ['31', '62.5'], ['', '63'], ['33.25', '64']])
  })

  it('a failed read is shown and leaves the page as it was; a cancelled dialog does nothing', async () => {
    const { w } = await mountPage('')
    bridge.selectExcelFiles.mockResolvedValueOnce([])
    await byId(w, 'choose-file').trigger('click')
    await flushPromises()
    expect(bridge.readExcelFilesNative).not.toHaveBeenCalled()
    expect(dialog.dialogState.visible).toBe(false)

    bridge.selectExcelFiles.mockResolvedValueOnce(['/data/bad.xlsx'])
    bridge.readExcelFilesNative.mockRejectedValueOnce(new Error('无法解析文件'))
    await byId(w, 'choose-file').trigger('click')
    await flushPromises()
    expect(dialog.dialogState).toMatchObject({ visible: true, type: 'error', title: '读取失败', message: '读取文件失败: 无法解析文件' })
    expect(byId(w, 'current-file').text()).toBe('尚未选择文件')
  })

  it('going on without a subject column warns', async () => {
    const { w } = await mountPage()
    await importList(w)
    await byId(w, 'subject-column').setValue('')
    w.findComponent({ name: 'ImportStep' }).vm.$emit('next')
    await flushPromises()
    expect(dialog.dialogState).toMatchObject({ type: 'warning', title: '信息不完整', message: '请先导入文件并选择受试者标识列' })
    expect(byId(w, 'step-import').attributes('data-active')).toBe('true')
  })

  it('edits a blocked configuration, keeps "4, 6," as typed, and generates the preview', async () => {
    const { w } = await mountPage()
    await importList(w)
    await byId(w, 'import-next').trigger('click')
    await byId(w, 'strategy-blocked').trigger('click')
    expect(w.find('[data-testid="strata-section"]').exists()).toBe(false)
    await byId(w, 'block-variable').trigger('click')
    const sizes = byId(w, 'block-sizes')
    await sizes.setValue('4, 6,')
    expect((sizes.element as HTMLInputElement).value).toBe('4, 6,')
    // A change from elsewhere shows the stored sizes again.
    await byId(w, 'block-fixed').trigger('click')
    expect((byId(w, 'block-sizes').element as HTMLInputElement).value).toBe('4')
    await byId(w, 'block-variable').trigger('click')
    await byId(w, 'block-sizes').setValue('4, 6,')
    await byId(w, 'seed').setValue('fixed-seed')
    await byId(w, 'generate').trigger('click')
    await flushPromises()

    expect(byId(w, 'step-preview').attributes('data-active')).toBe('true')
    expect(byId(w, 'total-subjects').text()).toBe('10')
    expect(byId(w, 'group-counts').text().split(' / ').sort()).toEqual(['参比制剂(R): 5', '受试制剂(T): 5'])
    expect(byId(w, 'block-usage').text()).toMatch(/^[46] 例区组 × \d( \/ 6 例区组 × \d)?$/)
    const head = w.findAll('[data-testid="result-table"] th').map((t) => t.text())
    expect(head).toEqual(['受试者编号', '批次', 'weight', '随机数', '排名', '分组', '分层标签', '区组号', '区组大小'])
    const first = w.findAll('[data-testid="result-table"] tbody tr')[0].findAll('td').map((t) => t.text())
    expect(first[0]).toBe('S1')
    expect(first[3]).toMatch(/^0\.\d{6}$/)
    expect(byId(w, 'export-seed').text()).toBe('当前种子：fixed-seed')
  })

  it('a rejected configuration shows 生成失败 and stays on the configuration step', async () => {
    const { w } = await mountPage()
    await importList(w)
    await byId(w, 'import-next').trigger('click')
    await byId(w, 'strategy-blocked').trigger('click')
    await byId(w, 'block-sizes').setValue('3')
    await byId(w, 'generate').trigger('click')
    await flushPromises()
    expect(dialog.dialogState).toMatchObject({ type: 'error', title: '生成失败', message: '区组大小必须能被组数整除' })
    expect(byId(w, 'step-config').attributes('data-active')).toBe('true')
  })

  it('exports through the save dialog and write_file, then offers to reveal the file', async () => {
    const { w } = await mountPage()
    await importList(w)
    await byId(w, 'import-next').trigger('click')
    await byId(w, 'generate').trigger('click')
    await flushPromises()

    // Cancelled save dialog: nothing written, no message.
    bridge.save.mockResolvedValueOnce(null)
    await byId(w, 'export-excel').trigger('click')
    await settled(w)
    expect(bridge.save).toHaveBeenCalledWith({ defaultPath: 'list.v2-randomization.xlsx', filters: [{ name: 'Excel Files', extensions: ['xlsx'] }] })
    expect(native.invokeJsonArgs).not.toHaveBeenCalled()
    expect(dialog.dialogState.visible).toBe(false)

    bridge.save.mockResolvedValueOnce('/out/r.xlsx')
    native.invoke.mockResolvedValue(null)
    native.invokeJsonArgs.mockResolvedValue(null)
    await byId(w, 'export-excel').trigger('click')
    await vi.waitFor(() => expect(dialog.dialogState.visible).toBe(true), { timeout: 60_000 })
    expect(byId(w, 'export-excel').text()).toBe('导出中...')
    expect(dialog.dialogState).toMatchObject({
      visible: true,
      type: 'success',
      title: '导出成功',
      message: 'Excel 已导出，是否在文件管理器中定位文件？',
      confirmText: '查看',
      cancelText: '关闭',
    })
    const [command, text] = native.invokeJsonArgs.mock.calls[0] as [string, string]
    const args = JSON.parse(text) as { path: string; contents: number[] }
    expect([command, args.path]).toEqual(['write_file', '/out/r.xlsx'])
    const wb = new ExcelJS.Workbook()
    await wb.xlsx.load(new Uint8Array(args.contents).buffer)
    expect(wb.worksheets.map((s) => s.name)).toEqual(['随机化结果', '配置说明'])

    dialog.handleConfirm()
    await settled(w)
    expect(native.invoke).toHaveBeenLastCalledWith('show_in_folder', { path: '/out/r.xlsx' })
    expect(byId(w, 'export-excel').text()).toBe('导出 Excel')
  })

  it('a failed write shows 导出失败 with the command text', async () => {
    const { w } = await mountPage()
    await importList(w)
    await byId(w, 'import-next').trigger('click')
    await byId(w, 'generate').trigger('click')
    await flushPromises()
    bridge.save.mockResolvedValueOnce('/ro/r.xlsx')
    native.invokeJsonArgs.mockRejectedValueOnce('写入文件失败: Permission denied')
    await byId(w, 'export-excel').trigger('click')
    await settled(w)
    expect(dialog.dialogState).toMatchObject({ type: 'error', title: '导出失败', message: '写入文件失败: Permission denied' })
    expect(byId(w, 'export-excel').attributes('disabled')).toBeUndefined()
  })
})

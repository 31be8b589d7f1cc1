import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount, type VueWrapper } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import History from '../../../src/pages/History/History.vue'
import { useDialog } from '../../../src/composables/useDialog'
import { HISTORY_STORAGE_KEY, type HistoryRecord } from '../../../src/stores/history'

const invoke = vi.fn()
vi.mock('../../../src/framework/ipc', () => ({ invoke: (...a: unknown[]) => invoke(...a), listen: vi.fn(), unlisten: vi.fn() }))

const rec = (id: string, type: HistoryRecord['type'], minutesAgo: number, filePaths?: string[]): HistoryRecord => ({
  id,
  type,
  name: `${id}.xlsx`,
  status: '已完成',
  fileNames: [`${id}.xlsx`],
  ...(filePaths ? { filePaths } : {}),
  resultData: [{}],
  resultCount: 1,
  createdAt: new Date(Date.now() - minutesAgo * 60_000).toISOString(),
})

const dialog = useDialog()
let wrapper: VueWrapper
const $ = (id: string) => wrapper.find(`[data-testid="${id}"]`)
const $$ = (id: string) => wrapper.findAll(`[data-testid="${id}"]`)
const names = () => $$('history-name').map((n) => n.text())

async function answer(yes: boolean) {
  await flushPromises()
  if (yes) dialog.handleConfirm()
  else dialog.handleCancel()
  await flushPromises()
}

beforeEach(async () => {
  localStorage.clear()
  localStorage.setItem(
    HISTORY_STORAGE_KEY,
    JSON.stringify([rec('p1', 'PBE', 30), rec('i1', 'IVPT', 20, ['/d/i1.xlsx']), rec('i2', 'IVPT', 10), rec('t1', 'TTest', 5)]),
  )
  setActivePinia(createPinia())
  invoke.mockReset()
  const router = createRouter({ history: createMemoryHistory(), routes: [{ path: '/:p(.*)*', component: History }] })
  await router.push('/history')
  wrapper = mount(History, { global: { plugins: [router] } })
})
afterEach(() => {
  wrapper.unmount()
  vi.restoreAllMocks()
})

describe('History page', () => {
  it('filters by type and search; an empty match says so', async () => {
    expect(names()).toEqual(['t1.xlsx', 'i2.xlsx', 'i1.xlsx', 'p1.xlsx'])
    await $('filter-IVPT').trigger('click')
    expect(names()).toEqual(['i2.xlsx', 'i1.xlsx'])
    await $('history-search').setValue('  I1 ')
    expect(names()).toEqual(['i1.xlsx'])
    await $('history-search').setValue('nothing')
    expect($('history-no-match').exists()).toBe(true)
  })

  it('selection survives filtering and a batch delete removes hidden selected records too', async () => {
    await $('toggle-select').trigger('click')
    await $$('history-row')[0]!.trigger('click') // t1
    await $$('history-row')[3]!.trigger('click') // p1
    await $('filter-IVPT').trigger('click')
    expect($('selected-count').text()).toBe('已选 2 项')
    expect($('select-all').text()).toBe('全选')
    await $('select-all').trigger('click')
    expect($('select-all').text()).toBe('取消全选')
    expect($('delete-selected').text()).toBe('删除选中 (4)')
    await $('delete-selected').trigger('click')
    expect(dialog.dialogState.message).toBe('确定要删除选中的 4 条记录吗？删除后无法恢复。')
    expect(dialog.dialogState.title).toBe('批量删除')
    await answer(true)
    expect(JSON.parse(localStorage.getItem(HISTORY_STORAGE_KEY)!)).toEqual([])
    expect($('selection-bar').exists()).toBe(false)
  })

  it('"取消全选" empties the whole selection; turning selection off clears it', async () => {
    await $('toggle-select').trigger('click')
    await $$('history-row')[3]!.trigger('click') // p1, hidden by the next filter
    await $('filter-TTest').trigger('click')
    await $('select-all').trigger('click')
    expect($('selected-count').text()).toBe('已选 2 项')
    await $('select-all').trigger('click')
    expect($('selected-count').text()).toBe('已选 0 项')
    expect($('delete-selected').attributes('disabled')).toBeDefined()
    await $$('history-row')[0]!.trigger('click')
    await $('toggle-select').trigger('click')
    await $('toggle-select').trigger('click')
    expect($('selected-count').text()).toBe('已选 0 项')
  })

  it('clear all asks with the count and empties the history on yes only', async () => {
    await $('clear-all').trigger('click')
    expect(dialog.dialogState.message).toBe('确定要清空所有 4 条历史记录吗？此操作不可撤销。')
    await answer(false)
    expect(names()).toHaveLength(4)
    await $('clear-all').trigger('click')
    await answer(true)
    expect($('history-empty').exists()).toBe(true)
    expect($('clear-all').exists()).toBe(false)
    expect($('toggle-select').exists()).toBe(false)
  })

  it('locate calls show_in_folder with the first path; a failure goes to the console only', async () => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
    invoke.mockRejectedValue('打开文件夹失败: boom')
    expect($$('row-locate')).toHaveLength(1)
    await $('row-locate').trigger('click')
    await flushPromises()
    expect(invoke).toHaveBeenCalledWith('show_in_folder', { path: '/d/i1.xlsx' })
    expect(consoleError).toHaveBeenCalledWith('打开文件管理器失败:', '打开文件夹失败: boom')
    expect(dialog.dialogState.visible).toBe(false)
  })
})

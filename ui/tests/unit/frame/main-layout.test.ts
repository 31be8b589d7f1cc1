import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { defineComponent, h } from 'vue'
import { createPinia, setActivePinia, type Pinia } from 'pinia'
import { createMemoryHistory, createRouter, RouterView, type RouteRecordRaw } from 'vue-router'
import MainLayout from '../../../src/components/MainLayout.vue'
import { routes } from '../../../src/router'
import { useHistoryStore, type NewHistoryRecord } from '../../../src/stores/history'

const invoke = vi.fn(async () => '0.2.2')
vi.mock('../../../src/framework/ipc', () => ({ invoke: () => invoke(), listen: vi.fn(), unlisten: vi.fn() }))

// Pages that count their instances, in place of the real ones.
const created: Record<string, number> = {}
const page = (name: string) =>
  defineComponent({
    name,
    setup() {
      const instance = (created[name] = (created[name] ?? 0) + 1)
      return () => h('div', { 'data-page': name }, `${name} #${instance}`)
    },
  })

function router() {
  const children: RouteRecordRaw[] = routes[0]!.children!.map((r) =>
    r.name ? { path: r.path, name: r.name, meta: r.meta, component: page(String(r.name)) } : r,
  )
  return createRouter({ history: createMemoryHistory(), routes: [{ path: '/', component: MainLayout, children }] })
}

let pinia: Pinia
beforeEach(() => {
  localStorage.clear()
  pinia = createPinia()
  setActivePinia(pinia)
})

describe('MainLayout page area', () => {
  it('keeps one instance per full path of a kept-alive page; other pages are created afresh', async () => {
    const r = router()
    await r.push('/')
    const w = mount({ render: () => h(RouterView) }, { global: { plugins: [r, pinia] } })
    await flushPromises()
    expect(r.currentRoute.value.path).toBe('/dashboard')
    for (const path of ['/ivpt', '/history', '/ivpt', '/history', '/ivpt?historyId=a', '/ivpt?historyId=b', '/ivpt?historyId=a', '/ivpt']) {
      await r.push(path)
      await flushPromises()
    }
    expect(w.find('[data-page="ivpt"]').text()).toBe('ivpt #1')
    expect(w.findAll('[data-page]')).toHaveLength(1)
    expect(created).toMatchObject({ ivpt: 3, history: 2, dashboard: 1 })
    w.unmount()
  })

  it('marks the entry of the current path active, query ignored, none on the randomisation page', async () => {
    const r = router()
    const w = mount({ render: () => h(RouterView) }, { global: { plugins: [r, pinia] } })
    const active = () => w.findAll('[data-active="true"]').map((e) => e.text())
    await r.push('/ivpt?historyId=x')
    await flushPromises()
    expect(active()).toEqual(['IVPT 计算'])
    await r.push('/ivpt-randomization?domain=ivrt')
    await flushPromises()
    expect(active()).toEqual([])
    expect(w.find('[data-testid="about-button"]').exists()).toBe(true)
    await w.find('[data-testid="menu-toggle"]').trigger('click')
    expect(w.find('[data-testid="menu-toggle"]').attributes('title')).toBe('展开菜单')
    expect(w.find('[data-testid="about-button"]').attributes('title')).toBe('关于')
    w.unmount()
  })
})

describe('history save notice', () => {
  const entry: NewHistoryRecord = { type: 'TTest', name: 'a.csv', status: '已完成', fileNames: ['a.csv'], resultData: [{}], resultCount: 1 }

  it('stays in the frame on every page while saves are refused and goes away after a successful save', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const r = router()
    await r.push('/ttest')
    const w = mount({ render: () => h(RouterView) }, { global: { plugins: [r, pinia] } })
    await flushPromises()
    const notice = () => w.find('[data-testid="history-save-notice"]')
    expect(notice().exists()).toBe(false)

    const store = useHistoryStore()
    const setItem = vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError')
    })
    const first = store.addRecord(entry)
    await flushPromises()
    expect(notice().text()).toContain('历史记录未能保存')
    expect(notice().text()).toContain('本机存储空间已满，新的计算记录不会被保存')
    expect(notice().text()).toContain('请在“历史记录”页面删除不再需要的旧记录')
    expect(notice().text()).not.toMatch(/quota/i)

    store.addRecord(entry)
    await r.push('/dashboard')
    await flushPromises()
    expect(notice().exists()).toBe(true)
    await w.get('[data-testid="history-save-notice-link"]').trigger('click')
    await flushPromises()
    expect(r.currentRoute.value.path).toBe('/history')
    expect(notice().exists()).toBe(true)
    expect(w.find('[data-testid="history-save-notice-link"]').exists()).toBe(false)

    setItem.mockRestore()
    store.removeRecord(first)
    await flushPromises()
    expect(notice().exists()).toBe(false)
    expect(JSON.parse(localStorage.getItem('calculation-history')!)).toHaveLength(1)
    w.unmount()
  })
})

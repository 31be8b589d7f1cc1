import { describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'

const charts = vi.hoisted(() => ({ init: 0, dispose: 0, options: [] as unknown[] }))
vi.mock('../../../src/pages/TTest/echarts', () => ({
  echarts: {
    init: () => {
      charts.init++
      return {
        setOption: (o: unknown) => charts.options.push(o),
        resize: () => {},
        dispose: () => charts.dispose++,
      }
    },
  },
}))

import TTestResult from '../../../src/pages/TTest/TTestResult.vue'
import IndependentTTestResult from '../../../src/pages/TTest/IndependentTTestResult.vue'
import PairedTTestResult from '../../../src/pages/TTest/PairedTTestResult.vue'
import { independentTTest, oneSampleTTest, pairedTTest } from '../../../src/stats'

describe('result views', () => {
  it('shows a one-sample result with N/A for undefined statistics and manages its charts', async () => {
    charts.init = charts.dispose = 0
    const result = oneSampleTTest({ data: [1.5, 2.5], mu0: 0, alpha: 0.1, variableName: '浓度' })
    const w = mount(TTestResult, { props: { result } })
    await flushPromises()
    const text = w.text()
    expect(w.get('[data-subtitle]').text()).toBe('变量: 浓度 | 检验值 μ₀ = 0 | α = 0.1')
    expect(text).toMatch(/偏度 \(Skewness\)\s*N\/A/)
    expect(text).toMatch(/峰度 \(Kurtosis\)\s*N\/A/)
    expect(text).toContain('均值的 90% CI')
    expect(text).toContain('共 2 条数据')
    expect(w.get('[data-conclusion]').text()).toBe(result.conclusion)
    // The charts are drawn one after another, each in a task of its own.
    await vi.waitFor(() => expect(charts.init).toBe(3))

    await w.setProps({ result: { ...result, variableName: '新' } })
    await flushPromises()
    expect(charts.dispose).toBe(3)
    await vi.waitFor(() => expect(charts.init).toBe(6))
    w.unmount()
    expect(charts.dispose).toBe(6)

    const clicks = mount(TTestResult, { props: { result } })
    await clicks.findAll('button')[0].trigger('click')
    await clicks.findAll('button').at(-1)!.trigger('click')
    expect(clicks.emitted('close')).toHaveLength(1)
    expect(clicks.emitted('export')).toHaveLength(1)
    clicks.unmount()
  })

  it('marks the recommended Welch variant', async () => {
    const result = independentTTest({
      group1: [10.2, 10.4, 10.1, 10.3, 10.5, 10.2, 10.4, 10.3],
      group2: [8.0, 13.5, 9.1, 12.9, 7.5, 14.2, 10.0, 11.8],
      alpha: 0.05,
      group1Name: 'A',
      group2Name: 'B',
      variableName: '含量',
    })
    const w = mount(IndependentTTestResult, { props: { result } })
    expect(w.get('[data-method]').text()).toBe('Welch 近似 t 检验')
    expect(w.get('[data-variant="welch"]').text()).toContain('推荐')
    expect(w.get('[data-variant="welch"]').text()).toMatch(/校正自由度 \(df\)\s*7\.04/)
    expect(w.get('[data-variant="equalVar"]').text()).not.toContain('推荐')
    expect(w.get('[data-variant="equalVar"]').text()).toMatch(/自由度 \(df\)\s*14/)
    expect(w.text()).toContain('A (n=8)')
    w.unmount()
  })

  it('colours paired differences by sign', () => {
    const result = pairedTTest({ data1: [5, 3, 4, 8], data2: [4, 3, 6, 7.5], alpha: 0.05, variable1Name: '前', variable2Name: '后' })
    const w = mount(PairedTTestResult, { props: { result } })
    expect(w.get('[data-subtitle]').text()).toBe('前 vs 后 | n = 4 对 | α = 0.05')
    const cells = w.findAll('tbody tr').slice(-4).map((tr) => tr.findAll('td')[3])
    expect(cells.map((c) => c.text())).toEqual(['1.0000', '0.0000', '-2.0000', '0.5000'])
    expect(cells.map((c) => c.classes().find((k) => k.startsWith('text-')))).toEqual([
      'text-red-600',
      'text-gray-400',
      'text-blue-600',
      'text-red-600',
    ])
    w.unmount()
  })
})

describe('export dialog', () => {
  it('emits the chosen format and raw-data flag and keeps them for the next opening', async () => {
    const { default: TTestExportDialog } = await import('../../../src/pages/TTest/TTestExportDialog.vue')
    const w = mount(TTestExportDialog, { props: { visible: true, isBatch: true }, attachTo: document.body })
    const dialog = () => document.querySelector('[data-export-dialog]') as HTMLElement
    expect(dialog().textContent).toContain('批量导出选项')
    expect(dialog().textContent).toContain('选择文件夹')
    ;(dialog().querySelector('[data-confirm]') as HTMLButtonElement).click()
    ;(dialog().querySelector('[data-format="pdf"]') as HTMLButtonElement).click()
    ;(dialog().querySelector('[data-raw]') as HTMLInputElement).click()
    await w.vm.$nextTick()
    ;(dialog().querySelector('[data-confirm]') as HTMLButtonElement).click()
    expect(w.emitted('confirm')).toEqual([[{ format: 'csv', includeRawData: false }], [{ format: 'pdf', includeRawData: true }]])
    await w.setProps({ visible: false })
    expect(dialog()).toBeNull()
    await w.setProps({ visible: true, isBatch: false })
    expect(dialog().textContent).toContain('确定')
    ;(dialog().querySelector('[data-confirm]') as HTMLButtonElement).click()
    expect(w.emitted('confirm')!.at(-1)).toEqual([{ format: 'pdf', includeRawData: true }])
    w.unmount()
  })
})

import { beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'

const charts = vi.hoisted(() => ({ init: 0, dispose: 0 }))
vi.mock('../../../src/pages/TTest/echarts', () => ({
  echarts: {
    init: () => {
      charts.init++
      return { setOption: () => {}, resize: () => {}, dispose: () => charts.dispose++ }
    },
  },
}))

import CalculationConfigDialog from '../../../src/pages/IVPT/CalculationConfigDialog.vue'
import DataPreview from '../../../src/pages/IVPT/DataPreview.vue'
import DataVisualization from '../../../src/pages/IVPT/DataVisualization.vue'
import EndpointCard from '../../../src/pages/IVPT/EndpointCard.vue'
import IntervalCard from '../../../src/pages/IVPT/IntervalCard.vue'
import ProcessSection from '../../../src/pages/IVPT/ProcessSection.vue'
import ResultDetail from '../../../src/pages/IVPT/ResultDetail.vue'
import ResultList from '../../../src/pages/IVPT/ResultList.vue'
import { IVPT_SETTINGS_KEY, useIvptSettings } from '../../../src/pages/IVPT/settings'
import type { ImportedFile } from '../../../src/api/importTypes'
import { fileResult, ivptResult, NO_INTERVAL, NOTICE, notice, ROW } from './fixtures'

beforeEach(() => {
  localStorage.clear()
  document.body.innerHTML = ''
  setActivePinia(createPinia())
})

const field = (w: ReturnType<typeof mount>, name: string) => w.get(`[data-field="${name}"]`).text().replace(/\s+/g, ' ')

describe('ResultList', () => {
  it('shows one line per file and emits the detail once per click', async () => {
    const results = [fileResult({ pass: true }), fileResult({ fileName: 'b.csv' }, { dataType: 'Unbalanced' }, { dataType: 'Unbalanced', swr: null })]
    const w = mount(ResultList, { props: { results } })
    expect(w.text()).toContain('统计分析报告 (2 个文件)')
    const rows = w.findAll('[data-testid="ivpt-result-row"]')
    expect(rows.map((r) => r.findAll('td').slice(1, 5).map((td) => td.text()))).toEqual([
      ['平衡', '0.141421', '0.141421', '通过'],
      ['非平衡', 'N/A', '0.141421', '需复核'],
    ])
    await rows[1].get('[data-testid="ivpt-show-detail"]').trigger('click')
    await rows[0].trigger('click')
    expect(w.emitted('showDetail')).toEqual([[results[1]], [results[0]]])
  })
})

describe('EndpointCard', () => {
  it.each([
    [{ swr: 0.294, ub: 0 }, '高变异 (SABE)', '0 ✓'],
    [{ swr: 0.294, ub: null }, '高变异 (SABE)', 'N/A ✗'],
    [{ swr: 0.2939 }, '常规变异 (ABE)', null],
  ])('%o uses %s', (over, method, ub) => {
    const w = mount(EndpointCard, { props: { result: ivptResult(over), title: 'AMT', tone: 'emerald' } })
    expect(field(w, 'method')).toBe(method)
    if (ub === null) expect(w.find('[data-field="ub"]').exists()).toBe(false)
    else expect(field(w, 'ub')).toBe(ub)
  })

  it('checks the point estimate with both bounds included and shows the conclusion of the record', () => {
    for (const [pointEst, check] of [
      [0.8, '✓ 在接受范围内'],
      [1.25, '✓ 在接受范围内'],
      [1.2501, '✗ 超出接受范围'],
    ] as const) {
      const w = mount(EndpointCard, { props: { result: ivptResult({ pointEst, beConclusion: true }), title: 'AMT', tone: 'emerald' } })
      expect(field(w, 'point-check')).toBe(check)
      expect(field(w, 'conclusion')).toBe('结论: 通过 (PASS)')
    }
  })

  it('writes N/A and the reason, never the stand-in ratio 1, where no interval was formed', () => {
    const w = mount(EndpointCard, { props: { result: ivptResult(NO_INTERVAL), title: 'AMT', tone: 'emerald' } })
    expect(['pointEst', 'testMean', 'refMean', 'ihat'].map((f) => field(w, f))).toEqual(['N/A', 'N/A', 'N/A', 'N/A'])
    expect(field(w, 'ci90')).toBe('[N/A, N/A] ✗')
    expect(field(w, 'no-estimate')).toContain('无法估计处理效应')
  })

  it('follows the decimal places at once', async () => {
    const w = mount(EndpointCard, { props: { result: ivptResult(), title: 'AMT', tone: 'emerald' } })
    useIvptSettings().setDecimalPlaces(2)
    await flushPromises()
    expect(field(w, 'swr')).toBe('0.14')
  })

  it('writes a failing figure that the setting would round onto its limit with the digits that decide it', async () => {
    useIvptSettings().setDecimalPlaces(2)
    const failing = ivptResult({ swr: 0.3, ub: -0.01, pointEst: 0.7999, ci90Lower: 0.7995, ci90Upper: 0.8003, beConclusion: false })
    const w = mount(EndpointCard, { props: { result: failing, title: 'AMT', tone: 'emerald' } })
    expect([field(w, 'pointEst'), field(w, 'point-check'), field(w, 'ci90')]).toEqual(['0.7999', '✗ 超出接受范围', '[0.799, 0.8] ✗'])
    // On the limit up to rounding the figure passes and reads as the limit.
    await w.setProps({ result: ivptResult({ swr: 0.3, ub: -0.01, pointEst: 0.7999999999999996, beConclusion: true }) })
    expect([field(w, 'pointEst'), field(w, 'point-check')]).toEqual(['0.8', '✓ 在接受范围内'])
  })
})

describe('worked steps', () => {
  const step = (w: ReturnType<typeof mount>, name: string) => w.get(`[data-step="${name}"]`).text().replace(/\s+/g, ' ').trim()

  it('shows the SABE bound of a missing ub as N/A and failing, and Î² of a missing estimate as N/A', () => {
    const w = mount(ProcessSection, { props: { result: ivptResult({ swr: 0.3, ub: null, lPointEst: null }), number: '1', tone: 'indigo', open: true } })
    expect(step(w, 'ub')).toBe('N/A')
    expect(w.get('[data-step="ub"]').classes()).toContain('text-red-600')
    expect(step(w, 'ihat2')).toBe('N/A')
    expect(step(w, 'sabe-conclusion')).toBe('Conclusion: Upper Bound > 0 (FAIL) AND 0.8 ≤ GMR ≤ 1.25 (PASS)')
    expect(w.findAll('.katex').length).toBeGreaterThan(10)
  })

  it('squares the log difference and marks an unbalanced design', async () => {
    const w = mount(ProcessSection, { props: { result: ivptResult({ dataType: 'Unbalanced', replicates: 0, swr: 0.3, lPointEst: -0.2 }), number: '2', tone: 'emerald', open: true } })
    expect(step(w, 'ihat2')).toBe('0.04')
    const tiles = w.findAll('[data-tile-value]').map((t) => t.text())
    expect(tiles[2]).toBe('N/A')
    expect(tiles[7]).toBe('0.25')
    await w.get('[data-process-toggle]').trigger('click')
    expect(w.emitted('toggle')).toHaveLength(1)
  })

  // The GMR and the interval limits beside the conclusion get the digits that decide them: with
  // the setting's decimals a failing figure would read as its limit.
  const SABE = { swr: 0.3, ub: -0.01 }
  const GMR_FAILS = 'Conclusion: Upper Bound ≤ 0 (PASS) AND GMR out of range (FAIL)'
  it.each<[string, number, Parameters<typeof ivptResult>[0], Record<string, string>]>([
    ['a GMR just below 0.8', 2, { ...SABE, pointEst: 0.7999 }, { gmr: '0.7999', 'sabe-conclusion': GMR_FAILS }],
    ['a GMR below 0.8 by 1e-7, at the default 6 decimals', 6, { ...SABE, pointEst: 0.7999999 }, { gmr: '0.7999999', 'sabe-conclusion': GMR_FAILS }],
    ['limits just outside', 2, { ci90Lower: 0.7999, ci90Upper: 1.2501 }, { 'ci-lower': '0.7999', 'ci-upper': '1.2501', 'abe-conclusion': 'Conclusion: CI outside limits (FAIL)' }],
    [
      'a GMR on the limit up to rounding',
      2,
      { ...SABE, pointEst: 0.7999999999999996 },
      { gmr: '0.8', 'sabe-conclusion': 'Conclusion: Upper Bound ≤ 0 (PASS) AND 0.8 ≤ GMR ≤ 1.25 (PASS)' },
    ],
    [
      'limits on the limits up to rounding',
      2,
      { ci90Lower: 0.7999999999999996, ci90Upper: 1.2500000000000009 },
      { 'ci-lower': '0.8', 'ci-upper': '1.25', 'abe-conclusion': 'Conclusion: CI within [0.8, 1.25] (PASS)' },
    ],
  ])('writes %s with the digits that decide it', (_case, places, over, shown) => {
    useIvptSettings().setDecimalPlaces(places)
    const w = mount(ProcessSection, { props: { result: ivptResult(over), number: '1', tone: 'indigo', open: true } })
    expect(Object.fromEntries(Object.keys(shown).map((name) => [name, step(w, name)]))).toEqual(shown)
  })

  it('states the ABE interval check', () => {
    const w = mount(ProcessSection, { props: { result: ivptResult({ ci90Lower: 0.8, ci90Upper: 1.25 }), number: '1', tone: 'indigo', open: true } })
    expect(step(w, 'abe-conclusion')).toBe('Conclusion: CI within [0.8, 1.25] (PASS)')
    expect(w.find('[data-step="sabe"]').exists()).toBe(false)
  })
})

describe('CalculationConfigDialog', () => {
  const samples = () => [...document.querySelectorAll('[data-testid="ivpt-config-sample"] span:last-child')].map((e) => e.textContent)
  const click = (id: string) => (document.querySelector(`[data-testid="${id}"]`) as HTMLElement).click()

  it('previews the decimals and saves only on confirm', async () => {
    const w = mount(CalculationConfigDialog, { props: { visible: true }, attachTo: document.body })
    const slider = document.querySelector('[data-testid="ivpt-config-slider"]') as HTMLInputElement
    slider.value = '0'
    slider.dispatchEvent(new Event('input'))
    await flushPromises()
    expect(samples()).toEqual(['0', '1', '1', '-0'])
    slider.value = '8'
    slider.dispatchEvent(new Event('input'))
    await flushPromises()
    expect(samples()).toEqual(['0.31452678', '1.02876543', '0.92134567', '-0.00238914'])
    click('ivpt-config-cancel')
    expect(useIvptSettings().decimalPlaces).toBe(6)
    click('ivpt-config-plus')
    await flushPromises()
    click('ivpt-config-confirm')
    expect(useIvptSettings().decimalPlaces).toBe(9)
    expect(localStorage.getItem(IVPT_SETTINGS_KEY)).toBe('{"decimalPlaces":9}')
    expect(w.emitted('close')).toHaveLength(2)
    w.unmount()
  })
})

describe('DataPreview', () => {
  const file: ImportedFile = {
    name: 'x.csv',
    headers: [' donor ', 'replicate', 'treat', 'AMT', 'Jmax'],
    data: [
      { ' donor ': 1, replicate: 1, treat: 'R', AMT: -0.5, Jmax: 0.1 },
      { ' donor ': 2, replicate: 1, treat: 'T', AMT: 1.2, Jmax: 0.2 },
    ],
    validation: {
      header_valid: false,
      header_errors: ['第 1 列表头错误'],
      expected_headers: ['donor', 'replicate', 'treat', 'AMT', 'Jmax'],
      actual_headers: [],
      row_validations: [
        { row_index: 1, status: 'header', errors: [] },
        { row_index: 2, status: 'invalid', errors: [{ row: 2, column: 'AMT', error_type: 'invalid_value', message: 'AMT必须是非负数', value: '-0.5' }] },
        { row_index: 3, status: 'valid', errors: [] },
      ],
      total_rows: 3,
      valid_rows: 1,
      invalid_rows: 1,
      skipped_rows: 0,
    },
  }

  it('shows the validation, marks the header and the invalid cell, and keeps widths by header', async () => {
    const w = mount(DataPreview, { props: { file } })
    await flushPromises()
    expect(w.get('[data-testid="ivpt-preview-badge"]').text()).toBe('表头错误')
    expect(w.get('[data-testid="ivpt-preview-header-box"]').text()).toContain('期望表头: donor, replicate, treat, AMT, Jmax')
    expect(w.get('[data-testid="ivpt-preview-row-box"]').text()).toContain('错误行号: 2')
    const headings = w.findAll('[data-windowed-heading]')
    // the untrimmed " donor " differs from "donor" and is marked, although the header check trims it
    expect(headings[2].classes()).toContain('bg-red-100')
    expect(headings[3].classes()).not.toContain('bg-red-100')
    const rows = w.findAll('[data-windowed-row]')
    expect(rows[0].classes()).toContain('bg-red-50')
    expect(rows[0].find('[data-error-cell]').text()).toBe('-0.5')
    expect(rows.map((r) => r.findAll('td')[0].text())).toEqual(['2', '3'])
  })

  it('marks a header by the columns of the file when a text heads two of them', async () => {
    // donor,donor,replicate,treat,AMT: the second "donor" stands where "replicate" is expected and
    // "replicate" where "treat" is; the preview lists "donor" once, with the later column's values.
    const headers = ['donor', 'replicate', 'treat', 'AMT']
    const repeated: ImportedFile = {
      ...file,
      headers,
      data: [{ donor: 1, replicate: 1, treat: 'R', AMT: 1 }],
      validation: { ...file.validation, actual_headers: ['donor', 'donor', 'replicate', 'treat', 'AMT'], row_validations: [], invalid_rows: 0 },
    }
    const w = mount(DataPreview, { props: { file: repeated } })
    await flushPromises()
    const marked = w.findAll('[data-windowed-heading]').slice(2).map((th) => th.classes().includes('bg-red-100'))
    expect(marked).toEqual([true, true, true, true])
  })

  it('asks for a file when none is chosen', () => {
    expect(mount(DataPreview, { props: { file: null } }).text()).toBe('请选择左侧文件查看数据详情')
  })

  it('names the rows whose label is neither T nor R, with the label quoted and its blanks kept', async () => {
    // two donors with two T and two R rows each, in file rows 2 to 9 (and a tenth row when given)
    const labelled = (treats: string[]): ImportedFile => ({
      name: 'b.csv',
      headers: ['donor', 'replicate', 'treat', 'AMT', 'Jmax'],
      data: treats.map((treat, k) => ({ donor: 1 + Math.min(1, k >> 2), replicate: 1, treat, AMT: 1, Jmax: 1 })),
      validation: null as never,
    })
    const w = mount(DataPreview, { props: { file: labelled(['T', 'T', 'R', 'R', 'T', 't', 'r', 'R ']) } })
    await flushPromises()
    const box = () => w.get('[data-testid="ivpt-preview-label-box"]')
    expect(box().element.textContent).toBe(notice(1, `（${ROW(9)} "R "）`, NOTICE.unbalanced))
    // blanks in a label stay visible; a line may break inside a long label but not inside "第 9 行"
    expect(box().classes()).toEqual(expect.arrayContaining(['whitespace-pre-wrap', 'wrap-anywhere']))
    expect(box().classes()).not.toContain('break-all')

    // an extra row of another label leaves the design balanced: it counts in the totals only
    await w.setProps({ file: labelled(['T', 'T', 'R', 'R', 'T', 't', 'r', 'R', 'X']) })
    expect(box().element.textContent).toBe(notice(1, `（${ROW(10)} "X"）`, NOTICE.balanced))

    await w.setProps({ file: labelled(['T', 'T', 'R', 'R', 'T', 't', 'r', 'R']) })
    expect(w.find('[data-testid="ivpt-preview-label-box"]').exists()).toBe(false)
  })
})

describe('a result calculated with rows labelled neither T nor R', () => {
  const labels = { count: 7, first: [2, 3, 4, 5, 6].map((row) => ({ row, label: 'R ' })) }
  const TEXT = notice(7, `（${[2, 3, 4, 5, 6].map((n) => `${ROW(n)} "R "`).join('、')} 等）`, NOTICE.unbalanced)
  const labelled = () => fileResult({ unassignedLabels: labels }, { dataType: 'Unbalanced' }, { dataType: 'Unbalanced' })

  it('names them in the detail and marks its line in the list; a result without them shows neither', async () => {
    const detail = mount(ResultDetail, { props: { result: labelled() } })
    await flushPromises()
    const box = detail.get('[data-testid="ivpt-result-label-box"]')
    expect(box.element.textContent).toBe(TEXT)
    expect(box.classes()).toEqual(expect.arrayContaining(['whitespace-pre-wrap', 'wrap-anywhere']))
    const list = mount(ResultList, { props: { results: [labelled(), fileResult()] } })
    const marks = list.findAll('[data-cell="labels"]')
    expect(marks.map((m) => [m.text(), m.attributes('title')])).toEqual([['7 行标签非 T/R', TEXT]])
    detail.unmount()

    const plain = mount(ResultDetail, { props: { result: fileResult() } })
    await flushPromises()
    expect(plain.find('[data-testid="ivpt-result-label-box"]').exists()).toBe(false)
    plain.unmount()
  })
})

describe('DataVisualization', () => {
  it('builds four charts, rebuilds them on a mode change, and shows only the cards without raw data', async () => {
    charts.init = charts.dispose = 0
    const w = mount(DataVisualization, { props: { amtResult: ivptResult(), jmaxResult: ivptResult({ endpoint: 'Jmax' }) } })
    // the charts are drawn one task after the other
    await vi.waitFor(() => expect(charts.init).toBe(4), { timeout: 60_000 })
    await w.get('[data-testid="ivpt-chart-line"]').trigger('click')
    await vi.waitFor(() => expect(charts.init).toBe(8), { timeout: 60_000 })
    expect(charts.dispose).toBe(4)
    w.unmount()
    expect(charts.dispose).toBe(8)

    const empty = mount(DataVisualization, { props: { amtResult: ivptResult({ rawData: [] }), jmaxResult: ivptResult({ endpoint: 'Jmax', rawData: [] }) } })
    await flushPromises()
    expect(empty.find('[data-testid="ivpt-raw-charts"]').exists()).toBe(false)
    expect(empty.findAll('[data-interval-card]')).toHaveLength(2)
  })
})

describe('IntervalCard', () => {
  const line = (w: ReturnType<typeof mount>, name: string) => w.get(`[data-card="${name}"]`).text().replace(/\s+/g, ' ')

  it('writes its figures with 3 decimals, more where 3 would read as the limit beside ✗', () => {
    const usual = mount(IntervalCard, { props: { result: ivptResult(), title: 'AMT', tone: 'emerald' } })
    expect([line(usual, 'point-line'), line(usual, 'ci-line')]).toEqual(['GMR 点估计: 1.078✓ 在范围内', '90% CI: [0.920, 1.262](超出等效范围)'])
    const failing = ivptResult({ pointEst: 0.79996, ci90Lower: 0.79991, ci90Upper: 0.80001 })
    const w = mount(IntervalCard, { props: { result: failing, title: 'AMT', tone: 'emerald' } })
    expect([line(w, 'point-line'), line(w, 'ci-line')]).toEqual(['GMR 点估计: 0.79996✗ 超出范围', '90% CI: [0.7999, 0.800](超出等效范围)'])
    const none = mount(IntervalCard, { props: { result: ivptResult(NO_INTERVAL), title: 'AMT', tone: 'emerald' } })
    expect([line(none, 'point-line'), line(none, 'ci-line')]).toEqual(['GMR 点估计: N/A✗ 超出范围', '90% CI: [N/A, N/A](无法估计处理效应)'])
  })
})

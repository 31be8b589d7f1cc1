// The PBE result views: number texts, the deciding scale, the explained steps.
import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import type { PbeResult } from '../../../src/api/command-bridge'
import FilePreview from '../../../src/pages/PBE/FilePreview.vue'
import ResultDetail from '../../../src/pages/PBE/ResultDetail.vue'
import ResultList from '../../../src/pages/PBE/ResultList.vue'
import { formatAdaptive, formatFixed, formatListValue, stepValueText } from '../../../src/pages/PBE/format'
import type { PbeResultItem } from '../../../src/pages/PBE/resultItem'
import { parsePbeWorkbook, type PbeSheet } from '../../../src/pages/PBE/workbook'
import { pbeResultItem, smallSheet } from './fixtures'
import templateResult from './template-result.json'

const RESULT = templateResult as unknown as PbeResult
const item = (details: Partial<PbeResult> = {}, extra: Partial<PbeResultItem> = {}): PbeResultItem =>
  pbeResultItem('study1.xlsx', details, extra)

describe('number texts', () => {
  it.each([
    [formatAdaptive(0.00001234), '1.234000e-5'],
    [formatAdaptive(-0.00001234), '-1.234000e-5'],
    [formatAdaptive(0), '0.000000'],
    [formatAdaptive(0.0001), '0.000100'],
    [formatAdaptive(null), '-'],
    [formatAdaptive(Number.NaN), '-'],
    [formatFixed(0.107020247, 4), '0.1070'],
    [formatFixed(null), '-'],
    [formatListValue('0.1234567'), '0.123457'],
    [formatListValue(undefined), '-'],
    [formatListValue(''), '-'],
    [formatListValue('abc'), '-'],
    [stepValueText(0.0123), '0.0123'],
    [stepValueText(1.5e-7), '1.5e-7'],
    [stepValueText(null), 'null'],
    [stepValueText('生物等效'), '生物等效'],
  ])('%j is %j', (actual, expected) => expect(actual).toBe(expected))
})

describe('ResultList', () => {
  it('lists each file with its scale, texts and verdict, and asks for the detail', async () => {
    const items = [item(), item({}, { fileName: 'b.xlsx', scaleType: 'Constant', sigmaR: '0.1234567', heta: undefined as unknown as string, pass: false })]
    const w = mount(ResultList, { props: { results: items } })
    expect(w.text()).toContain('PBE 统计分析报告 (2 个文件)')
    const rows = w.findAll('[data-testid="pbe-result-row"]')
    const cells = (i: number) => rows[i].findAll('td').map((td) => td.text())
    expect(cells(0).slice(0, 6)).toEqual(['study1.xlsx', 'Reference标度', '0.107020', '0.124013', '-0.006113', '等效'])
    expect(cells(1).slice(0, 6)).toEqual(['b.xlsx', 'Constant标度', '0.123457', '0.124013', '-', '不等效'])
    await rows[1].trigger('click')
    await w.find('[data-testid="pbe-show-detail"]').trigger('click')
    expect(w.emitted('showDetail')).toEqual([[items[1]], [items[0]]])
    await w.find('[data-testid="pbe-export-all"]').trigger('click')
    expect(w.emitted('exportAll')).toHaveLength(1)
  })
})

describe('ResultDetail', () => {
  it('shows the template result: reference scale, both criteria, the steps with formulas, the verdict', () => {
    const w = mount(ResultDetail, { props: { result: item() } })
    const text = w.text()
    expect(w.find('[data-testid="pbe-detail-verdict"]').text()).toBe('PASS')
    expect(text).toContain('计算时间: 2024-05-06 07:08:09')
    expect(w.find('[data-testid="pbe-card-sigmaR"]').text()).toContain('0.1070')
    expect(text).toContain('> 0.1 → Reference标度')
    expect(text).toContain('σT/σR = 1.1588')
    expect(w.find('[data-testid="pbe-heta-tip"]').attributes('title')).toBe('Hη = Eq + √Uq = -0.020000 + √0.000193')
    expect(w.find('[data-testid="pbe-criterion-ref"]').attributes('data-active')).toBe('true')
    expect(w.find('[data-testid="pbe-criterion-con"]').attributes('data-active')).toBe('false')
    expect(w.find('[data-testid="pbe-criterion-ref"]').text()).toContain('当前使用')
    expect(w.findAll('[data-testid="pbe-criterion-bound"]').map((b) => b.text())).toEqual([
      'HηR = Eq + √Uq = -0.020000 + √0.000193 = -0.006113 ≤ 0 ✓',
      'HηT = Eq + √Uq = -0.016964 + √9.637575e-5 = -0.007147 ≤ 0 ✓',
    ])
    const steps = w.findAll('[data-testid="pbe-step"]')
    expect(steps).toHaveLength(5)
    expect(steps[2].text()).toContain('计算σR和σT')
    expect(steps[2].text()).toContain('σR = 0.107020 > 0.1')
    // Results listed in the fixed order, values as the command sent them.
    expect(steps[1].findAll('td').map((td) => td.text())).toEqual([
      'MSBR', String(RESULT.MSBR), 'MSWR', String(RESULT.MSWR), 'MSBT', String(RESULT.MSBT), 'MSWT', String(RESULT.MSWT),
    ])
    expect(steps[1].findAll('.katex').length).toBe(2)
    const conclusion = w.find('[data-testid="pbe-conclusion"]').text()
    expect(conclusion).toContain('Reference-scaled (参比制剂标度)')
    expect(conclusion).toContain('受试制剂与参比制剂满足群体生物等效')
    expect(conclusion).toContain('Hη = -0.006113 ≤ 0，满足FDA指导原则中群体生物等效性判定标准')
  })

  it('shows σR of exactly 0.1 on the constant scale, small bounds in exponent form, and a failed verdict', () => {
    const w = mount(ResultDetail, {
      props: { result: item({ sigmaR: 0.1, scaleType: 'Constant', HetaT: 0.00001234, isEquivalent: false }, { pass: false }) },
    })
    expect(w.find('[data-testid="pbe-card-sigmaR"]').text()).toContain('≤ 0.1 → Constant标度')
    expect(w.find('[data-testid="pbe-criterion-ref"]').attributes('data-active')).toBe('false')
    expect(w.find('[data-testid="pbe-card-heta"]').text()).toContain('1.234000e-5')
    expect(w.find('[data-testid="pbe-card-heta"]').text()).toContain('> 0 → 不满足生物等效')
    expect(w.find('[data-testid="pbe-detail-verdict"]').text()).toBe('FAIL')
    expect(w.find('[data-testid="pbe-conclusion"]').text()).toContain('0.100000 (≤ 0.1)')
  })

  it('shows a text from the data as text, never as markup', () => {
    const w = mount(ResultDetail, { props: { result: item({}, { fileName: '<img src=x onerror=alert(1)>.xlsx' }) } })
    expect(w.find('img').exists()).toBe(false)
    expect(w.find('[data-testid="pbe-detail-name"]').text()).toBe('<img src=x onerror=alert(1)>.xlsx')
  })
})

describe('FilePreview', () => {
  it('numbers rows as the file does, names the bad values and shows each column’s own values', () => {
    // A CSV file with a blank line above the header and one between the first two records.
    const rows = [
      ['Batch', 'Bottle', 'Stage', 'Product', 'Value', 'Value'],
      ['A1', 1, '末期', 'R', '3,05', 7],
      [],
      ['A1', 2, '末期', 'T', 3.1, 8],
    ] as PbeSheet['rows']
    const file = parsePbeWorkbook([{ name: 'Sheet1', firstRow: 2, rows }], 'a.csv')
    const w = mount(FilePreview, { props: { file } })
    const body = w.findAll('[data-testid="pbe-preview-table"] tbody tr').filter((tr) => tr.attributes('aria-hidden') !== 'true')
    expect(body.map((tr) => tr.findAll('td').map((td) => td.text()))).toEqual([
      ['3', 'A1', '1', '末期', 'R', '3,05', '7'],
      ['5', 'A1', '2', '末期', 'T', '3.1', '8'],
    ])
    // The second Value column is told apart and greyed: the fields read the first.
    const heads = w.findAll('[data-testid="pbe-preview-table"] thead th')
    expect(heads.map((th) => th.text())).toEqual(['#', 'Batch', 'Bottle', 'Stage', 'Product', 'Value', 'Value（第 6 列）'])
    expect(heads[6].attributes('title')).toBe('Value（第 6 列）：与第 5 列的表头相同，未用于计算')
    expect(body[0].findAll('td')[6].classes()).toContain('bg-gray-50')
    expect(w.find('[data-testid="pbe-row-errors-heading"]').text()).toBe('文件中有 1 处数据错误（涉及 1 行）:')
    expect(w.findAll('[data-testid="pbe-row-error"]').map((li) => li.text())).toEqual([
      '第 3 行，"Value" 列，值 "3,05"：测量值必须为正数（数值中有逗号：请用 "." 作小数点，不要用千位分隔符）',
    ])
    expect(w.find('[data-testid="pbe-header-messages"]').text()).toContain(
      '提示: 第 5 列和第 6 列的表头都是 "Value"（表头重复），各列都已读取，后面的列按列号区分显示，如 "Value（第 6 列）"；如需其他名称，请改成不同的表头后重新导入',
    )
  })

  it('tells what to do with a header row too short to name the columns', () => {
    const file = parsePbeWorkbook([{ name: 'Sheet1', rows: [['PBE 研究'], ['A1', 1, 'B', 'R', 3]] }], 't.xlsx')
    const w = mount(FilePreview, { props: { file } })
    expect(w.find('[data-testid="pbe-header-messages"]').text()).toContain('表头数量不足: 期望至少 5 列,实际 1 列')
    expect(w.find('[data-testid="pbe-header-advice"]').text()).toContain('如表头上方有标题或说明行，请删除后重新导入')
    expect(w.find('[data-testid="pbe-row-errors"]').exists()).toBe(false)
  })
})

describe('the rows a result was calculated without', () => {
  const LINE = '第 6 行，"Measurement" 列，值 "-4.1"：测量值必须为正数'
  const withLeftOut = (leftOutRows: unknown) => item({}, { leftOutRows } as Partial<PbeResultItem>)

  it('are named in the detail and marked in the list', () => {
    const result = withLeftOut({ count: 7, lines: [LINE] })
    const detail = mount(ResultDetail, { props: { result } })
    expect(detail.find('[data-testid="pbe-left-out-heading"]').text()).toBe('本结果的计算未使用文件中的 7 行数据，以下是前 1 行:')
    expect(detail.findAll('[data-testid="pbe-left-out-row"]').map((li) => li.text())).toEqual([LINE])
    expect(detail.find('[data-testid="pbe-result-left-out"]').text()).toContain('如需计入这些行，请在文件中改正这些值后重新导入并计算。')

    const list = mount(ResultList, { props: { results: [result, item()] } })
    const markers = list.findAll('[data-cell="left-out"]')
    expect(markers.map((m) => m.text())).toEqual(['7 行未计入'])
    expect(markers[0].attributes('title')).toContain(LINE)
  })

  it.each([
    ['an item stored before they were kept', undefined],
    ['a stored entry of another shape', { count: '1', lines: [LINE] }],
    ['a count of none', { count: 0, lines: [] }],
  ])('are not claimed for %s', (_name, kept) => {
    expect(mount(ResultDetail, { props: { result: withLeftOut(kept) } }).find('[data-testid="pbe-result-left-out"]').exists()).toBe(false)
    expect(mount(ResultList, { props: { results: [withLeftOut(kept)] } }).find('[data-cell="left-out"]').exists()).toBe(false)
  })
})

describe('the rows of sheets a result did not read', () => {
  const LINE = '工作表 "备注" 的 1 行：表头行缺少 "Batches"、"Container"、"Stage"、"Product"、"Measurement"'
  const withUnread = (unreadRows: unknown, extra: Partial<PbeResultItem> = {}) => item({}, { unreadRows, ...extra } as Partial<PbeResultItem>)

  it('are named in the detail and marked in the list, apart from the rows left out', () => {
    const result = withUnread({ count: 1, sheets: 1, lines: [LINE] }, { leftOutRows: { count: 2, lines: [] } })
    const detail = mount(ResultDetail, { props: { result } })
    expect(detail.find('[data-testid="pbe-unread-heading"]').text()).toBe('本结果的计算未读取 1 个工作表中的 1 行数据:')
    expect(detail.findAll('[data-testid="pbe-unread-sheet"]').map((li) => li.text())).toEqual([LINE])
    expect(detail.find('[data-testid="pbe-result-unread"]').text()).toContain(
      '这些工作表的表头行与第一个数据工作表不同。如需计入这些行，请给它们与第一个数据工作表相同的表头行后重新导入并计算。',
    )
    expect(detail.find('[data-testid="pbe-left-out-heading"]').text()).toBe('本结果的计算未使用文件中的 2 行数据。')

    const list = mount(ResultList, { props: { results: [result, item()] } })
    expect(list.findAll('[data-cell="unread"]').map((m) => [m.text(), m.attributes('title')?.includes(LINE)])).toEqual([['1 行未读取', true]])
    expect(list.findAll('[data-cell="left-out"]').map((m) => m.text())).toEqual(['2 行未计入'])
  })

  it('says how many sheets when it lists only the first five', () => {
    const lines = Array.from({ length: 5 }, (_, i) => `工作表 "S${i}" 的 2 行：表头行缺少 "Stage"`)
    const detail = mount(ResultDetail, { props: { result: withUnread({ count: 14, sheets: 7, lines }) } })
    expect(detail.find('[data-testid="pbe-unread-heading"]').text()).toBe('本结果的计算未读取 7 个工作表中的 14 行数据，以下是前 5 个工作表:')
  })

  it.each([
    ['an item stored before they were kept', undefined],
    ['a stored entry of another shape', { count: '1', lines: [LINE] }],
    ['a count of none', { count: 0, sheets: 1, lines: [] }],
  ])('are not claimed for %s', (_name, kept) => {
    expect(mount(ResultDetail, { props: { result: withUnread(kept) } }).find('[data-testid="pbe-result-unread"]').exists()).toBe(false)
    expect(mount(ResultList, { props: { results: [withUnread(kept)] } }).find('[data-cell="unread"]').exists()).toBe(false)
  })
})

describe('the preview of merged sheets', () => {
  it('numbers each row on its own sheet and shows the sheet beside it', () => {
    const file = parsePbeWorkbook([smallSheet('参比制剂'), { ...smallSheet('受试制剂'), firstRow: 3 }], 'book.xlsx')
    const w = mount(FilePreview, { props: { file } })
    expect(w.findAll('[data-testid="pbe-preview-table"] thead th').map((th) => th.text()).slice(0, 2)).toEqual(['#', '工作表'])
    const rows = w.findAll('[data-testid="pbe-preview-table"] tbody tr').filter((tr) => tr.attributes('aria-hidden') !== 'true')
    const cells = rows.map((tr) => tr.findAll('td').slice(0, 2).map((td) => td.text()))
    expect(cells.slice(0, 2)).toEqual([
      ['2', '参比制剂'],
      ['3', '参比制剂'],
    ])
    expect(cells[24]).toEqual(['4', '受试制剂'])
  })
})

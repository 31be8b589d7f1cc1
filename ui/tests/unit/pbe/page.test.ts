// The PBE page instance with the native side stubbed: reading, the run over several files, the
// collected failures, the history record and reopening it.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { defineComponent, h } from 'vue'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import type { PbeResult, WorkbookSheet } from '../../../src/api/command-bridge'

const bridge = vi.hoisted(() => ({
  selectExcelFiles: vi.fn(),
  readWorkbookSheetsNative: vi.fn(),
  readExcelFilesNative: vi.fn(),
  calculatePbeNative: vi.fn(),
}))
vi.mock('../../../src/api/command-bridge', () => bridge)
vi.mock('../../../src/framework', () => ({ listen: vi.fn(async () => () => {}), WindowEvent: {} }))

import { useDialog } from '../../../src/composables/useDialog'
import { useHistoryStore } from '../../../src/stores/history'
import { usePbePage } from '../../../src/pages/PBE/usePbePage'
import { smallSheet, templateWorkbook } from './fixtures'
import templateResult from './template-result.json'

const dialog = useDialog()
const RESULT = templateResult as unknown as PbeResult
const settle = () => new Promise((r) => setTimeout(r, 0))

const BOOKS: Record<string, WorkbookSheet[]> = {
  '/d/PBE-template.xlsx': templateWorkbook(),
  '/d/no-test.xlsx': [{ name: 'S', rows: smallSheet().rows.filter((r) => r[3] !== 'TEST') as WorkbookSheet['rows'] }],
  '/d/small.csv': [smallSheet('small')],
}

async function mountPage(path = '/pbe') {
  const router: Router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/pbe', component: { render: () => null } }],
  })
  await router.push(path)
  let page!: ReturnType<typeof usePbePage>
  mount(
    defineComponent({
      setup() {
        page = usePbePage()
        return () => h('div')
      },
    }),
    { global: { plugins: [router] } },
  )
  return { page, router }
}

async function add(page: ReturnType<typeof usePbePage>, ...paths: string[]) {
  bridge.selectExcelFiles.mockResolvedValueOnce(paths)
  await page.intake.addFiles()
  await settle()
}

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  dialog.handleDismiss()
  vi.clearAllMocks()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'info').mockImplementation(() => {})
  bridge.readWorkbookSheetsNative.mockImplementation(async (path: string) => {
    if (!(path in BOOKS)) throw new Error('读取文件失败: 找不到文件')
    return structuredClone(BOOKS[path])
  })
  bridge.calculatePbeNative.mockImplementation(async () => structuredClone(RESULT))
})

describe('adding files', () => {
  it('lists the readable files and names every unreadable one, with the reason, in one message', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    bridge.readExcelFilesNative.mockRejectedValue(new Error('无法识别文件格式'))
    const { page } = await mountPage()
    await add(page, '/d/small.csv', '/d/missing.xlsx', '/d/PBE-template.xlsx')
    expect(page.intake.files.value.map((f) => f.name)).toEqual(['small.csv', 'PBE-template.xlsx'])
    expect(page.intake.activeIndex.value).toBe(1)
    expect(dialog.dialogState).toMatchObject({ visible: true, title: '部分文件读取失败' })
    expect(dialog.dialogState.message).toBe(
      '以下 1 个文件无法读取，未加入列表:\n' +
        'missing.xlsx: 读取文件失败: 找不到文件（读取第一个工作表也失败: 无法识别文件格式）\n\n' +
        '请确认文件是有效的 Excel 或 CSV 文件、未被其他程序占用，改正后重新添加。',
    )

    // The same name again is skipped with the duplicate warning.
    dialog.handleDismiss()
    BOOKS['/other/small.csv'] = [smallSheet()]
    await add(page, '/other/small.csv')
    expect(page.intake.files.value).toHaveLength(2)
    expect(dialog.dialogState.message).toBe('以下文件已存在，已跳过:\nsmall.csv')
  })
})

describe('runPbeCalculation', () => {
  it('calculates every file, collects the failures into one message and records the run', async () => {
    const { page } = await mountPage()
    await add(page, '/d/PBE-template.xlsx', '/d/no-test.xlsx')
    expect(page.intake.files.value.map((f) => f.name)).toEqual(['PBE-template.xlsx', 'no-test.xlsx'])

    await page.run()
    await settle()
    expect(bridge.calculatePbeNative).toHaveBeenCalledTimes(1)
    const input = bridge.calculatePbeNative.mock.calls[0][0]
    expect([input.referenceData.length, input.testData.length, input.stageCount, input.referenceSamplesPerBatch]).toEqual([90, 90, 3, 10])

    const items = page.view.results.value
    expect(items).toHaveLength(1)
    expect(items[0]).toMatchObject({
      fileName: 'PBE-template.xlsx',
      sigmaR: '0.107020',
      sigmaT: '0.124013',
      scaleType: 'Reference',
      heta: '-0.006113',
      pass: true,
    })
    expect(items[0].timestamp).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/)
    expect(page.view.selected.value).toBe(items[0])
    expect(page.view.tab.value).toBe('result')
    expect(dialog.dialogState).toMatchObject({
      visible: true,
      title: '计算错误',
      message: '文件 no-test.xlsx 计算失败: 未找到受试制剂(TEST)数据',
    })

    const [record] = useHistoryStore().records
    expect(record).toMatchObject({
      type: 'PBE',
      name: 'PBE-template.xlsx 等 2 个文件',
      status: '已完成',
      fileNames: ['PBE-template.xlsx', 'no-test.xlsx'],
      filePaths: ['/d/PBE-template.xlsx', '/d/no-test.xlsx'],
      resultCount: 1,
    })
    expect((record.resultData[0] as { rawData: unknown[] }).rawData).toHaveLength(180)
    expect(page.running.value).toBe(false)
  })

  it('names the places where a refused design has gaps, and records nothing when every file fails', async () => {
    const { page } = await mountPage()
    BOOKS['/d/gaps.csv'] = [{ name: 'g', rows: smallSheet().rows.filter((r, i) => i !== 5) as WorkbookSheet['rows'] }]
    await add(page, '/d/gaps.csv', '/d/small.csv')
    bridge.calculatePbeNative
      .mockRejectedValueOnce(new Error('参比制剂批次 2 的容器数少于每批样本数'))
      .mockResolvedValueOnce({ ...structuredClone(RESULT), sigmaR: null })
    await page.run()
    await settle()
    expect(page.view.results.value).toEqual([])
    expect(dialog.dialogState.message).toBe(
      '全部 2 个文件计算失败:\n' +
        '• 文件 gaps.csv 计算失败: 参比制剂批次 2 的容器数少于每批样本数\n' +
        '  - 参比制剂批次 1 容器 2 缺少阶段 M\n' +
        '• 文件 small.csv 计算失败: σR 无法计算 (结果不是有限数值)，请检查批次、容器和阶段的数据是否完整\n\n' +
        '请按提示修正这些文件后重新运行计算。',
    )
    expect(useHistoryStore().records).toEqual([])
    expect(page.view.tab.value).toBe('result')
  })

  it('keeps a large file’s rows out of the history record but shows them in the run', async () => {
    const { page } = await mountPage()
    const big = smallSheet('big', 2, 2)
    for (let i = 0; i < 4000; i++) big.rows = [...big.rows, [1, 1, 'B', 'REF', 2.5 + (i % 10), `note ${i}`]]
    BOOKS['/d/big.xlsx'] = [big]
    await add(page, '/d/big.xlsx', '/d/small.csv')
    await page.run()
    await settle()
    expect(page.view.results.value.map((r) => r.rawData?.length)).toEqual([4024, 24])
    const stored = useHistoryStore().records[0].resultData as Array<{ rawData?: unknown[] }>
    expect(stored.map((r) => r.rawData?.length)).toEqual([undefined, 24])
  })
})

describe('a run without some rows of its file', () => {
  it('names them in the item and in the history record, and shows them again when reopened', async () => {
    const { page } = await mountPage()
    // One bad row, and a notes sheet whose header row is not the data's.
    BOOKS['/d/one-bad.xlsx'] = [
      { name: 'one-bad', rows: [...smallSheet().rows, ['B1', 2, 'M', 'REF', -4.1]] as WorkbookSheet['rows'] },
      { name: '备注', rows: [['记录人', '日期'], ['张三', '2024-05-01']] },
    ]
    await add(page, '/d/one-bad.xlsx')
    await page.run()
    await settle()
    const leftOutRows = { count: 1, lines: ['第 26 行，"In vitro measurement" 列，值 "-4.1"：测量值必须为正数'] }
    const unreadRows = { count: 1, sheets: 1, lines: ['工作表 "备注" 的 1 行：表头行缺少 "Batches"、"Container"、"Stage"、"Product"、"In vitro measurement"'] }
    const kept = (item: unknown) => {
      const { leftOutRows, unreadRows } = item as { leftOutRows?: unknown; unreadRows?: unknown }
      return { leftOutRows, unreadRows }
    }
    expect(kept(page.view.results.value[0])).toEqual({ leftOutRows, unreadRows })
    const [record] = useHistoryStore().records
    expect(kept(record.resultData[0])).toEqual({ leftOutRows, unreadRows })

    // Reopened from what local storage holds.
    setActivePinia(createPinia())
    const reopened = await mountPage(`/pbe?historyId=${record.id}`)
    await settle()
    expect(kept(reopened.page.view.selected.value)).toEqual({ leftOutRows, unreadRows })
  })
})

describe('reopening a history entry', () => {
  it('shows a stored PBE entry without calculating, and ignores entries of other types', async () => {
    setActivePinia(createPinia())
    const history = useHistoryStore()
    const item = { fileName: 'a.xlsx', sigmaR: '0.1', sigmaT: '0.2', scaleType: 'Constant', heta: '-1', pass: true, timestamp: 't', details: RESULT }
    const id = history.addRecord({ type: 'PBE', name: 'a.xlsx', status: '已完成', fileNames: ['a.xlsx'], resultData: [item], resultCount: 1 })
    const other = history.addRecord({ type: 'TTest', name: 'b', status: '已完成', fileNames: ['b'], resultData: [{}], resultCount: 1 })

    const { page, router } = await mountPage(`/pbe?historyId=${other}`)
    await settle()
    expect(page.view.results.value).toEqual([])

    await router.push(`/pbe?historyId=${id}`)
    await settle()
    expect(page.view.results.value).toEqual([item])
    expect(page.view.selected.value).toEqual(item)
    expect(page.intake.files.value).toEqual([])
    expect(bridge.calculatePbeNative).not.toHaveBeenCalled()
  })
})

// The state of a t-test page instance: parameters remembered per file name, column defaults,
// "应用到所有", row configurations that follow their files, and runs with their history entries.
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { createPinia, setActivePinia } from 'pinia'
import { defineComponent, h, nextTick } from 'vue'
import type { ImportedFile, ImportValue } from '../../../src/api/importTypes'
import { importResult } from '../support/importResult'

vi.mock('../../../src/api/command-bridge', () => ({ selectExcelFiles: vi.fn(), readExcelFilesNative: vi.fn() }))
vi.mock('../../../src/framework', () => ({ listen: vi.fn(async () => () => {}), WindowEvent: {} }))

import { selectExcelFiles } from '../../../src/api/command-bridge'
import { useDialog } from '../../../src/composables/useDialog'
import { HISTORY_STORAGE_KEY, useHistoryStore } from '../../../src/stores/history'
import { useTTestPage, type TTestPageState } from '../../../src/pages/TTest/useTTestPage'

const dialog = useDialog()

const csv = (name: string, headers: string[], rows: ImportValue[][]): ImportedFile => ({
  ...importResult(name, rows.map((r) => Object.fromEntries(headers.map((hd, i) => [hd, r[i]]))), headers, { header_valid: false }),
  path: `/data/${name}`,
})

const FILES: Record<string, ImportedFile> = {
  'a.csv': csv('a.csv', ['x', 'y', 'g'], [[1, 2, 'A'], [2, 4, 'B'], [3, 5, 'A'], [4, 9, 'B']]),
  'b.csv': csv('b.csv', ['y', 'z'], [[1, 7], [3, 8], [5, 8.5]]),
  'c.csv': csv('c.csv', ['1', '2'], [[3, 4], [5, 6]]),
  'd.csv': csv('d.csv', ['before', 'after'], [[5.1, 5.6], ['<LOQ', 5.2], [5.3, null], [5.0, 5.4], [4.8, 5.1]]),
  // weight,id,weight: the rows hold the first weight column, the list the second one's cells.
  'w.csv': {
    ...csv('w.csv', ['weight', 'id'], [[10, 1], [11, 2], [13, 3]]),
    headers: ['weight', 'id', 'weight'],
    columns: [
      { column: 1, header: 'weight', key: 'weight', cells: null },
      { column: 2, header: 'id', key: 'id', cells: null },
      { column: 3, header: 'weight', key: null, cells: [20, 22, 25] },
    ],
  },
}

async function mountPage(): Promise<TTestPageState> {
  let state!: TTestPageState
  mount(
    defineComponent({
      setup() {
        state = useTTestPage({ read: async (paths) => paths.map((p) => structuredClone(FILES[p])) })
        return () => h('div')
      },
    }),
  )
  return state
}

async function add(state: TTestPageState, ...names: string[]) {
  vi.mocked(selectExcelFiles).mockResolvedValueOnce(names)
  await state.intake.addFiles()
  await nextTick()
  await nextTick()
}

const settle = async () => {
  await nextTick()
  await nextTick()
}

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  dialog.handleDismiss()
})

describe('t-test page state', () => {
  it('remembers parameters per file name and restores them when a file is made active again', async () => {
    const s = await mountPage()
    await add(s, 'a.csv', 'b.csv')
    expect(s.activeIndex.value).toBe(1)
    expect([s.params.selectedColumn, s.params.pairedColumn1, s.params.pairedColumn2]).toEqual(['y', 'y', 'z'])
    s.params.selectedColumn = 'z'
    s.setMu0(7)
    await settle()

    s.activeIndex.value = 0
    await settle()
    // a.csv remembers nothing yet: the current values stay where they fit its columns
    expect(s.params.selectedColumn).toBe('x')
    expect(s.params.mu0).toBe(7)
    s.setMu0('')
    await settle()

    s.activeIndex.value = 1
    await settle()
    expect([s.params.selectedColumn, s.params.mu0]).toEqual(['z', 7])
    expect(s.fileCheck(0)).toEqual(['未设置检验值 (μ₀)'])
    expect(s.fileCheck(1)).toEqual([])
  })

  it('remembers and runs the later of two columns under one header by its distinct name', async () => {
    const s = await mountPage()
    await add(s, 'w.csv', 'b.csv')
    s.activeIndex.value = 0
    await settle()
    expect(s.numericColumns.value).toEqual(['weight', 'id', 'weight（第 3 列）'])
    s.params.selectedColumn = 'weight（第 3 列）'
    await settle()
    s.activeIndex.value = 1
    await settle()
    s.activeIndex.value = 0
    await settle()
    expect(s.params.selectedColumn).toBe('weight（第 3 列）')

    await s.runCalculation()
    expect(s.results.value.map((r) => [r.variableName, r.testType === undefined ? r.rawData : null])).toEqual([
      ['weight（第 3 列）', [20, 22, 25]],
      ['y', [1, 3, 5]],
    ])
    expect(useHistoryStore().records[0].resultData[0]).toMatchObject({ variableName: 'weight（第 3 列）', rawData: [20, 22, 25] })
  })

  it('clears the group values with the group column and fills them from the sorted group values', async () => {
    const s = await mountPage()
    await add(s, 'a.csv')
    s.testType.value = 'independent'
    s.params.groupColumn = 'g'
    await settle()
    expect([s.params.group1Value, s.params.group2Value]).toEqual(['A', 'B'])
    s.params.groupColumn = 'y'
    await settle()
    expect([s.params.group1Value, s.params.group2Value]).toEqual(['2', '4'])
  })

  it('applies the parameters and the row configuration to every file; removal keeps configurations with their files', async () => {
    const s = await mountPage()
    await add(s, 'a.csv', 'b.csv', 'c.csv')
    expect(s.rowConfigurationFor(2).headerRow).toBe(-1) // numeric header texts over numbers
    s.toggleIgnoredRow(2)
    await settle()
    expect(s.rowConfigurationFor(2)).toEqual({ headerRow: -1, ignoredRows: [2] })

    s.removeFile(1)
    await settle()
    expect(s.files.value.map((f) => f.name)).toEqual(['a.csv', 'c.csv'])
    expect(s.rowConfigurationFor(1)).toEqual({ headerRow: -1, ignoredRows: [2] })

    s.activeIndex.value = 0
    await settle()
    s.setHeaderRow(1)
    s.setMu0(2.5)
    await settle()
    s.applyToAllFiles()
    expect(dialog.dialogState.message).toBe('参数及行配置已应用到所有 2 个文件')
    expect(s.rowConfigurationFor(1)).toEqual({ headerRow: 1, ignoredRows: [] })
    expect(s.remembered.get('c.csv')?.mu0).toBe(2.5)
  })

  it('runs every file, warns about the failed ones, and adds one history entry', async () => {
    const s = await mountPage()
    await add(s, 'a.csv', 'b.csv', 'c.csv')
    s.activeIndex.value = 0
    await settle()
    s.params.selectedColumn = 'x'
    await settle()
    await s.runCalculation()

    // c.csv was active after the add and remembers its own column ("列 1", header texts read as
    // data); b.csv was never active and takes the current "x", which it does not have.
    expect(s.results.value.map((r) => [r.variableName, r.testType === undefined ? r.rawData : null])).toEqual([
      ['x', [1, 2, 3, 4]],
      ['列 1', [1, 3, 5]],
    ])
    expect([dialog.dialogState.title, dialog.dialogState.message]).toEqual(['部分成功', '部分文件计算失败:\n[b.csv] 列 "x" 的有效数值不足2个'])
    expect(s.view.value).toBe('result')
    expect(s.shownResult.value).toBeNull()
    const history = useHistoryStore()
    expect(history.records).toHaveLength(1)
    expect(history.records[0]).toMatchObject({
      type: 'TTest',
      name: 'a.csv 等 3 个文件',
      fileNames: ['a.csv', 'b.csv', 'c.csv'],
      filePaths: ['/data/a.csv', '/data/b.csv', '/data/c.csv'],
      resultCount: 2,
    })
    expect(JSON.parse(localStorage.getItem(HISTORY_STORAGE_KEY)!)).toHaveLength(1)
  })

  it('keeps earlier results when every file fails, and shows a stored entry without calculating', async () => {
    const s = await mountPage()
    await add(s, 'b.csv')
    s.setMu0('')
    await settle()
    await s.runCalculation()
    expect(dialog.dialogState.title).toBe('计算失败')
    expect(dialog.dialogState.message).toBe('所有文件计算失败:\n[b.csv] 缺少检验值 (μ₀)')
    expect(s.view.value).toBe('input')
    expect(useHistoryStore().records).toHaveLength(0)

    const stored = JSON.parse(JSON.stringify([{ variableName: 'v', tStatistic: 1 }, { variableName: 'w', tStatistic: 2 }]))
    await s.showStoredEntry({ id: 'x', type: 'TTest', name: 'n', status: '已完成', fileNames: [], resultData: stored, resultCount: 2, createdAt: '' })
    expect(s.results.value).toEqual(stored)
    expect(s.shownResult.value).toBeNull()
    expect(s.view.value).toBe('result')
  })

  it('tells once which cells it left out, stores the run lean and reopens it to the same results', async () => {
    const s = await mountPage()
    await add(s, 'd.csv')
    s.testType.value = 'paired'
    await settle()
    expect([s.params.pairedColumn1, s.params.pairedColumn2]).toEqual(['before', 'after'])
    await s.runCalculation()
    expect(dialog.dialogState).toMatchObject({
      visible: true,
      title: '部分数据未参与计算',
      message: [
        '以下单元格为空或不是数值，未参与计算：',
        '[d.csv] 列 "before" 第 3 行: "<LOQ"',
        '[d.csv] 列 "after" 第 4 行: 空白',
        '配对检验中，任一变量缺值的行整对不参与计算。',
        '如需纳入这些数据，请在原始文件中修正后重新导入。',
      ].join('\n'),
    })
    const shown = s.results.value
    expect(shown).toHaveLength(1)
    expect(shown[0]).toMatchObject({ testType: 'paired', n: 3, data1: [5.1, 5.0, 4.8], data2: [5.6, 5.4, 5.1] })

    const history = useHistoryStore()
    const kept = JSON.parse(localStorage.getItem(HISTORY_STORAGE_KEY)!)[0]
    expect(kept.resultData[0]).not.toHaveProperty('diffQQPlot')
    expect(kept.resultData[0]).not.toHaveProperty('diffData')

    const other = await mountPage()
    await other.showStoredEntry(history.getRecord(history.records[0].id)!)
    expect(JSON.stringify(other.results.value)).toBe(JSON.stringify(shown))
    expect(other.shownResult.value).toEqual(shown[0])
  })
})

import { describe, expect, it, vi } from 'vitest'
import type { IvrtRawRow, IvrtResult } from '../../../src/api/command-bridge'
import type { ImportRow } from '../../../src/api/importTypes'
import type { IvrtSourceFile } from '../../../src/pages/IVRT/mapRows'
import { localTimestamp, runIvrtCalculation, unsoundResultReason, type IvrtResultItem } from '../../../src/pages/IVRT/run'
import type { NewHistoryRecord } from '../../../src/stores/history'
import { smallResult } from './fixtures'

const AT = new Date(2025, 5, 3, 9, 5, 7)

function wideFile(name: string, lines: Array<[number, string, number, number]>, path?: string): IvrtSourceFile & { path?: string } {
  const headers = ['cell_id', 'treat', '1', '4']
  const data: ImportRow[] = lines.map((l) => Object.fromEntries(headers.map((h, i) => [h, l[i]])))
  return { name, headers, data, ...(path ? { path } : {}) }
}

const good = wideFile('a.csv', [
  [1, 'T', 10, 20],
  [2, 'R', 10, 21],
], '/data/a.csv')

/** A run with a stubbed calculation, dialog and history; gives what the page was shown. */
async function run(files: Array<IvrtSourceFile & { path?: string }>, calculate: (rows: IvrtRawRow[]) => Promise<IvrtResult>) {
  const shown: IvrtResultItem[][] = []
  const dialog = { confirm: vi.fn(async () => true), warning: vi.fn(async () => true), error: vi.fn(async (_m: string, _t?: string) => true) }
  const addRecord = vi.fn((_r: NewHistoryRecord) => 'id1')
  const running: boolean[] = []
  const errors = vi.spyOn(console, 'error').mockImplementation(() => {})
  const outcome = await runIvrtCalculation({
    files,
    calculate,
    show: (r) => shown.push(r),
    setRunning: (on) => running.push(on),
    dialog,
    addRecord,
    now: () => AT,
  })
  errors.mockRestore()
  return { outcome, shown, dialog, addRecord, running }
}

describe('runIvrtCalculation', () => {
  it('keeps the result of the sound file when the other fails, and records both files', async () => {
    const bad = wideFile('b.csv', [[1, 'T', 10, 20]])
    const calculate = vi.fn(async (rows: IvrtRawRow[]) => {
      if (rows.length === 1) throw '参比制剂(R)数据为空'
      return smallResult()
    })
    const { shown, dialog, addRecord, running } = await run([good, bad], calculate)

    expect(calculate.mock.calls[0][0]).toEqual([
      { cellId: 1, treat: 'T', timePoints: [1, 4], cumulativeRelease: [10, 20] },
      { cellId: 2, treat: 'R', timePoints: [1, 4], cumulativeRelease: [10, 21] },
    ])
    const item = { fileName: 'a.csv', testMeanSlope: '10.0000', refMeanSlope: '11.0000', pass: true, timestamp: '2025-06-03 09:05:07', details: smallResult() }
    expect(shown).toEqual([[item]])
    expect(dialog.error).toHaveBeenCalledTimes(1)
    expect(dialog.error).toHaveBeenCalledWith('文件 b.csv 计算失败: 参比制剂(R)数据为空', '计算错误')
    expect(addRecord).toHaveBeenCalledWith({
      type: 'IVRT',
      name: 'a.csv 等 2 个文件',
      status: '已完成',
      fileNames: ['a.csv', 'b.csv'],
      filePaths: ['/data/a.csv'],
      resultData: [item],
      resultCount: 1,
    })
    expect(running).toEqual([true, false])
  })

  it('names every failed file in one message and writes no history without results', async () => {
    const files: IvrtSourceFile[] = [
      { name: 'c.csv', headers: ['x'], data: [{ x: 1 }] },
      { name: 'd.csv', headers: ['cell_id', 'treat', '1', '2'], data: [{ cell_id: 'x', treat: 'T', '1': 1, '2': 2 }] },
      { ...good, name: 'e.csv' },
    ]
    const broken = smallResult()
    broken.testMeanSlope = null
    const calculate = vi.fn(async () => broken)
    const { shown, dialog, addRecord } = await run(files, calculate)

    expect(calculate).toHaveBeenCalledTimes(1)
    expect(shown).toEqual([[]])
    expect(addRecord).not.toHaveBeenCalled()
    expect(dialog.error).toHaveBeenCalledTimes(1)
    const [message] = dialog.error.mock.calls[0]
    expect(message.split('\n').slice(0, 4)).toEqual([
      '全部 3 个文件计算失败:',
      '• 文件 c.csv 缺少必需列: cell_id, treat',
      '• 文件 d.csv 未解析到有效数据',
      '• 文件 e.csv 计算失败: 计算结果中含有非有限数值（均值、比值或置信区间），请检查各扩散池的数据',
    ])
  })

  it.each<[string, IvrtSourceFile, string]>([
    ['a missing column', { name: 'c.csv', headers: ['x'], data: [{ x: 1 }] }, '数据映射失败'],
    ['no cells', { name: 'd.csv', headers: ['cell_id', 'treat', '1', '2'], data: [{ cell_id: 'x', treat: 'T', '1': 1, '2': 2 }] }, '数据为空'],
  ])('titles a single failure by its kind: %s', async (_case, file, title) => {
    const { dialog } = await run([file], async () => smallResult())
    expect(dialog.error).toHaveBeenCalledWith(expect.any(String), title)
  })

  it('says "未知错误" for a failure without a text', async () => {
    const { dialog } = await run([good], async () => Promise.reject(new Error('')))
    expect(dialog.error).toHaveBeenCalledWith('文件 a.csv 计算失败: 未知错误', '计算错误')
  })
})

describe('unsoundResultReason', () => {
  const cases: Array<[string, (r: IvrtResult) => void, string | null]> = [
    ['a sound result', () => {}, null],
    ['a single-cell CV that is missing', (r) => ((r.testCv = null), (r.testSlopes = r.testSlopes.slice(0, 1))), null],
    ['a missing slope', (r) => (r.refSlopes[0].slope = null), '扩散池 RS2 的释放速率无法计算（结果不是有限数值），请检查该扩散池的时间点（不能为负）与释放量'],
    ['a missing R²', (r) => (r.testSlopes[0].rSquared = null), '扩散池 TS1 的释放速率无法计算（结果不是有限数值），请检查该扩散池的时间点（不能为负）与释放量'],
    ['a reference slope of 0', (r) => (r.refSlopes[0].slope = 0), '参比扩散池 RS2 的斜率为 0，无法计算 T/R 斜率比值，请检查该扩散池的释放量'],
    ['a CV missing with two cells', (r) => (r.refCv = null), '计算结果中含有非有限数值（均值、比值或置信区间），请检查各扩散池的数据'],
    ['a missing ratio', (r) => (r.slopeRatios[0].ratio = null), '计算结果中含有非有限数值（均值、比值或置信区间），请检查各扩散池的数据'],
    ['a missing interval limit', (r) => (r.stage1.ci90UpperPct = null), '计算结果中含有非有限数值（均值、比值或置信区间），请检查各扩散池的数据'],
  ]
  it.each(cases)('%s', (_case, change, expected) => {
    const r = smallResult()
    change(r)
    expect(unsoundResultReason(r)).toBe(expected)
  })
})

describe('localTimestamp', () => {
  it('writes local time with leading zeros', () => {
    expect(localTimestamp(new Date(2024, 0, 2, 3, 4, 5))).toBe('2024-01-02 03:04:05')
  })
})

import { describe, expect, it, vi } from 'vitest'
import type { IvrtRawRow, IvrtResult } from '../../../src/api/command-bridge'
import type { ImportRow } from '../../../src/api/importTypes'
import type { IvrtSourceFile } from '../../../src/pages/IVRT/mapRows'
import {
  ivrtHistoryRecord,
  localTimestamp,
  runIvrtCalculation,
  unsoundResultReason,
} from '../../../src/pages/IVRT/run'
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

describe('runIvrtCalculation', () => {
  it('keeps the result of the sound file when the other fails in the calculation', async () => {
    const bad = wideFile('b.csv', [[1, 'T', 10, 20]])
    const calculate = vi.fn(async (rows: IvrtRawRow[]) => {
      if (rows.length === 1) throw new Error('参比制剂(R)数据为空')
      return smallResult()
    })
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {})
    const outcome = await runIvrtCalculation([good, bad], calculate, () => AT)
    errors.mockRestore()

    expect(calculate).toHaveBeenCalledTimes(2)
    expect(calculate.mock.calls[0][0]).toEqual([
      { cellId: 1, treat: 'T', timePoints: [1, 4], cumulativeRelease: [10, 20] },
      { cellId: 2, treat: 'R', timePoints: [1, 4], cumulativeRelease: [10, 21] },
    ])
    expect(outcome.results).toEqual([
      { fileName: 'a.csv', testMeanSlope: '10.0000', refMeanSlope: '11.0000', pass: true, timestamp: '2025-06-03 09:05:07', details: smallResult() },
    ])
    expect(outcome.failures).toEqual([{ fileName: 'b.csv', title: '计算错误', message: '文件 b.csv 计算失败: 参比制剂(R)数据为空' }])

    const record = ivrtHistoryRecord([good, bad], outcome.results)
    expect(record).toEqual({
      type: 'IVRT',
      name: 'a.csv 等 2 个文件',
      status: '已完成',
      fileNames: ['a.csv', 'b.csv'],
      filePaths: ['/data/a.csv'],
      resultData: outcome.results,
      resultCount: 1,
    })
  })

  it.each<[string, IvrtSourceFile, string, string]>([
    ['a missing column', { name: 'c.csv', headers: ['x'], data: [{ x: 1 }] }, '数据映射失败', '文件 c.csv 缺少必需列: cell_id, treat'],
    ['no cells', { name: 'd.csv', headers: ['cell_id', 'treat', '1', '2'], data: [{ cell_id: 'x', treat: 'T', '1': 1, '2': 2 }] }, '数据为空', '文件 d.csv 未解析到有效数据'],
  ])('reports %s without calculating', async (_case, file, title, message) => {
    const calculate = vi.fn(async () => smallResult())
    const outcome = await runIvrtCalculation([file], calculate)
    expect(calculate).not.toHaveBeenCalled()
    expect(outcome).toEqual({ results: [], failures: [{ fileName: file.name, title, message }] })
  })

  it('says "未知错误" for a failure without a text', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const outcome = await runIvrtCalculation([good], async () => Promise.reject(new Error('')))
    vi.mocked(console.error).mockRestore()
    expect(outcome.failures[0].message).toBe('文件 a.csv 计算失败: 未知错误')
  })

  it('rejects a file whose result holds values that are not numbers, keeping the others', async () => {
    const broken = smallResult()
    broken.testMeanSlope = null
    const other = { ...good, name: 'e.csv' }
    let call = 0
    const outcome = await runIvrtCalculation([good, other], async () => (call++ === 0 ? broken : smallResult()), () => AT)
    expect(outcome.results.map((r) => r.fileName)).toEqual(['e.csv'])
    expect(outcome.failures).toEqual([
      { fileName: 'a.csv', title: '计算错误', message: '文件 a.csv 计算失败: 计算结果中含有非有限数值（均值、比值或置信区间），请检查各扩散池的数据' },
    ])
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

describe('ivrtHistoryRecord', () => {
  it('names a single file by itself, leaves out paths when none is known, and writes nothing without results', () => {
    const item = { fileName: 'x.csv', testMeanSlope: '1', refMeanSlope: '1', pass: true, timestamp: '', details: smallResult() }
    const record = ivrtHistoryRecord([{ name: 'x.csv' }], [item])
    expect(record?.name).toBe('x.csv')
    expect(record && 'filePaths' in record).toBe(false)
    expect(ivrtHistoryRecord([{ name: 'x.csv' }], [])).toBeNull()
  })

  it('writes local time with leading zeros', () => {
    expect(localTimestamp(new Date(2024, 0, 2, 3, 4, 5))).toBe('2024-01-02 03:04:05')
  })
})

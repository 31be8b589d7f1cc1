// Bad values of a PBE file are named: the row in the file, the column, the value and what is wrong,
// in the list the preview shows and in the text of a run that fails on the file.
import { describe, expect, it, vi } from 'vitest'
import type { PbeInput, PbeResult } from '../../../src/api/command-bridge'
import { rowErrorLine, rowErrorSummary } from '../../../src/pages/PBE/rowErrors'
import { calculatePbeFile } from '../../../src/pages/PBE/run'
import { parsePbeWorkbook, type PbeSheet } from '../../../src/pages/PBE/workbook'
import { smallSheet } from './fixtures'
import templateResult from './template-result.json'

const HEADER = ['Batch', 'Bottle', '阶段', '制剂类型', '检测值']

/** A file as read from a CSV file: 2 batches × 2 containers × stages 初期/中期/末期 per product. */
function csvRows(): unknown[][] {
  const rows: unknown[][] = [HEADER]
  for (const product of ['R', 'T'])
    for (const batch of ['A1', 'A2'])
      for (const container of [1, 2]) for (const stage of ['初期', '中期', '末期']) rows.push([batch, container, stage, product, 3.1])
  return rows
}

/** The file with one cell changed; the sheet's row 4 (index 3) is A1, container 1, 末期, R. */
function withCell(column: number, value: unknown, index = 3, sheet: Partial<PbeSheet> = {}) {
  const rows = csvRows()
  rows[index] = rows[index].map((v, c) => (c === column ? value : v))
  return parsePbeWorkbook([{ name: 'Sheet1', rows: rows as PbeSheet['rows'], ...sheet }], 'study.csv')
}

describe('a bad value is named by row, column and value', () => {
  it.each<[string, number, unknown, string]>([
    ['a decimal comma', 4, '3,05', '第 4 行，"检测值" 列，值 "3,05"：测量值必须为正数（数值中有逗号：请用 "." 作小数点，不要用千位分隔符）'],
    ['letters', 4, 'abc', '第 4 行，"检测值" 列，值 "abc"：测量值必须为正数'],
    ['an empty measurement', 4, null, '第 4 行，"检测值" 列，值为空：测量值必须为正数'],
    ['zero', 4, 0, '第 4 行，"检测值" 列，值 "0"：测量值必须为正数'],
    ['a negative measurement', 4, -2.5, '第 4 行，"检测值" 列，值 "-2.5"：测量值必须为正数'],
    ['a fractional container', 1, 1.5, '第 4 行，"Bottle" 列，值 "1.5"：容器编号必须是正整数'],
    ['an unknown product', 3, 'Placebo', '第 4 行，"制剂类型" 列，值 "Placebo"：产品类型必须是 REF 或 TEST'],
    ['an empty batch', 0, '  ', '第 4 行，"Batch" 列，值为空：批次不能为空'],
    ['an empty stage', 2, null, '第 4 行，"阶段" 列，值为空：阶段不能为空'],
  ])('%s', (_name, column, value, line) => {
    const file = withCell(column, value)
    expect(file.validation.rowErrors.map(rowErrorLine)).toEqual([line])
    expect(rowErrorSummary(file)).toEqual({
      heading: '文件中有 1 处数据错误（涉及 1 行）:',
      lines: [line],
      advice: '请在文件中改正这些值后重新导入。',
    })
  })

  it('names the row the file gives it: a table lower down, blank lines between rows', () => {
    const rows = csvRows()
    rows[3] = [...rows[3].slice(0, 4), 'abc']
    // Two blank lines above the header and one after the first data row.
    const file = parsePbeWorkbook([{ name: 'Sheet1', firstRow: 3, rows: [rows[0], rows[1], [], ...rows.slice(2)] as PbeSheet['rows'] }], 'a.csv')
    expect(file.validation.rowErrors.map(rowErrorLine)).toEqual(['第 7 行，"检测值" 列，值 "abc"：测量值必须为正数'])
    expect(file.rowNumbers?.slice(0, 3)).toEqual([4, 6, 7])
  })

  it('lists the first five and counts them all', () => {
    const rows = csvRows()
    for (let i = 1; i <= 7; i++) rows[i] = [...rows[i].slice(0, 4), `x${i}`]
    rows[2][0] = null // a second error in one row
    const file = parsePbeWorkbook([{ name: 'Sheet1', rows: rows as PbeSheet['rows'] }], 'a.csv')
    const summary = rowErrorSummary(file)!
    expect(summary.heading).toBe('文件中有 8 处数据错误（涉及 7 行），以下是前 5 处:')
    expect(summary.lines).toEqual([
      '第 2 行，"检测值" 列，值 "x1"：测量值必须为正数',
      '第 3 行，"Batch" 列，值为空：批次不能为空',
      '第 3 行，"检测值" 列，值 "x2"：测量值必须为正数',
      '第 4 行，"检测值" 列，值 "x3"：测量值必须为正数',
      '第 5 行，"检测值" 列，值 "x4"：测量值必须为正数',
    ])
  })

  it('names the sheet and its own row when sheets are merged', () => {
    const rows = smallSheet().rows.map((r, i) => (i === 2 ? [...r.slice(0, 4), '2,5'] : r))
    const file = parsePbeWorkbook([smallSheet('参比制剂'), { name: '受试制剂', firstRow: 2, rows }], 'book.xlsx')
    expect(file.validation.rowErrors.map(rowErrorLine)).toEqual([
      '工作表 "受试制剂" 第 4 行，"In vitro measurement" 列，值 "2,5"：测量值必须为正数（数值中有逗号：请用 "." 作小数点，不要用千位分隔符）',
    ])
  })

  it('has no list for a file whose rows all pass', () => {
    expect(rowErrorSummary(parsePbeWorkbook([smallSheet()], 'a.csv'))).toBeNull()
  })
})

describe('a run that fails on such a file', () => {
  /** The text a run shows for the file. */
  const refusal = (run: Promise<unknown>): Promise<string> =>
    run.then(
      () => 'no failure',
      (e: Error) => e.message,
    )

  const DESIGN = '参比制剂的数据与声明的设计不符：声明 3 个阶段，批次 A1 的容器 1 有 2 个测量值；每个容器在每个阶段应各有一个测量值'

  it('gives the bad values first, then the command’s reason, stages as the file writes them', async () => {
    const calculate = vi.fn(async (_input: PbeInput): Promise<PbeResult> => Promise.reject(new Error(DESIGN)))
    const failure = await refusal(calculatePbeFile(withCell(4, '3,05'), calculate))
    expect(failure).toBe(
      '文件 study.csv 计算失败:\n' +
        '文件中有 1 处数据错误（涉及 1 行）:\n' +
        '  - 第 4 行，"检测值" 列，值 "3,05"：测量值必须为正数（数值中有逗号：请用 "." 作小数点，不要用千位分隔符）\n' +
        '请在文件中改正这些值后重新导入。\n' +
        `其他问题: ${DESIGN}\n` +
        '  - 参比制剂批次 A1 容器 1 缺少阶段 末期',
    )
    expect(calculate.mock.calls[0][0].referenceData.map((m) => m.stage)).toContain('E')
  })

  it('names a stage the command found twice by the file’s spellings', async () => {
    const twice = '参比制剂的数据与声明的设计不符：批次 A1 的容器 1 在阶段 E 有不止一个测量值；每个容器在每个阶段应各有一个测量值'
    const rows = csvRows()
    rows[2] = [...rows[2].slice(0, 2), 'End', ...rows[2].slice(3)]
    const file = parsePbeWorkbook([{ name: 'Sheet1', rows: rows as PbeSheet['rows'] }], 'b.csv')
    const failure = await refusal(calculatePbeFile(file, async () => Promise.reject(new Error(twice))))
    expect(failure.split('\n')[0]).toBe(
      '文件 b.csv 计算失败: 参比制剂的数据与声明的设计不符：批次 A1 的容器 1 在阶段 End/末期 有不止一个测量值；每个容器在每个阶段应各有一个测量值',
    )
    expect(failure).toContain('  - 参比制剂批次 A1 容器 1 缺少阶段 中期')
  })

  it('is refused with the header message when a title row stands above the table', async () => {
    const calculate = vi.fn(async () => templateResult as unknown as PbeResult)
    const rows = [['PBE 稳定性研究 2024'], [], ...smallSheet().rows] as PbeSheet['rows']
    const file = parsePbeWorkbook([{ name: 'Sheet1', rows }], 'titled.xlsx')
    expect(file.validation.headerValid).toBe(false)
    const failure = await refusal(calculatePbeFile(file, calculate))
    expect(failure).toBe(
      '文件 titled.xlsx 计算失败: 表头数量不足: 期望至少 5 列,实际 1 列。' +
        '表格最上面有内容的一行被当作表头读取：请确认这一行是批次、容器、阶段、产品、测量值 5 列的表头；如表头上方有标题或说明行，请删除后重新导入。',
    )
    expect(calculate).not.toHaveBeenCalled()
  })

  it('says nothing of row errors when the file has none', async () => {
    const file = parsePbeWorkbook([smallSheet()], 'c.csv')
    const failure = await refusal(calculatePbeFile(file, async () => Promise.reject(new Error('参比制剂数据为空'))))
    expect(failure).toBe('文件 c.csv 计算失败: 参比制剂数据为空')
  })
})

describe('a result calculated without some rows', () => {
  const RESULT = templateResult as unknown as PbeResult
  const calculate = vi.fn(async (_input: PbeInput) => structuredClone(RESULT))

  it.each<[string, unknown[][], number, string[]]>([
    ['one negative measurement', [['B1', 2, '中期', 'R', -4.1]], 1, ['第 26 行，"检测值" 列，值 "-4.1"：测量值必须为正数']],
    [
      'seven rows: the first five named, each by its first finding',
      [
        ['B1', 1, '初期', 'Placebo', 3],
        ['B1', 2, '初期', 'R', 'abc'],
        ['B1', 3, '初期', null, 0],
        ['B1', 4, '初期', 'R', null],
        ['B1', 5, '初期', 'R', '3,05'],
        ['B1', 6, '初期', 'R', 0],
        ['B1', 7, '初期', 'R', -1],
      ],
      7,
      [
        '第 26 行，"制剂类型" 列，值 "Placebo"：产品类型必须是 REF 或 TEST',
        '第 27 行，"检测值" 列，值 "abc"：测量值必须为正数',
        '第 28 行，"制剂类型" 列，值为空：产品类型不能为空',
        '第 29 行，"检测值" 列，值为空：测量值必须为正数',
        '第 30 行，"检测值" 列，值 "3,05"：测量值必须为正数（数值中有逗号：请用 "." 作小数点，不要用千位分隔符）',
      ],
    ],
  ])('%s', async (_name, extra, count, lines) => {
    const rows = [...csvRows(), ...extra]
    const file = parsePbeWorkbook([{ name: 'Sheet1', rows: rows as PbeSheet['rows'] }], 'study.csv')
    const item = await calculatePbeFile(file, calculate)
    expect(item.leftOutRows).toEqual({ count, lines })
    // The lines are the preview's own.
    expect(rowErrorSummary(file)!.lines[0]).toBe(lines[0])
    const input = calculate.mock.lastCall![0]
    expect([input.referenceData.length, input.testData.length]).toEqual([12, 12])
  })

  it('names a row of a merged workbook by its sheet', async () => {
    const bad = smallSheet('受试制剂').rows.map((r, i) => (i === 3 ? [...r.slice(0, 4), -2] : r))
    const file = parsePbeWorkbook([smallSheet('参比制剂'), { name: '受试制剂', rows: bad }], 'book.xlsx')
    const item = await calculatePbeFile(file, calculate)
    expect(item.leftOutRows).toEqual({ count: 1, lines: ['工作表 "受试制剂" 第 4 行，"In vitro measurement" 列，值 "-2"：测量值必须为正数'] })
  })

  it('has none when every row is used', async () => {
    const item = await calculatePbeFile(parsePbeWorkbook([smallSheet()], 'a.csv'), calculate)
    expect('leftOutRows' in item).toBe(false)
  })
})

import ExcelJS from 'exceljs'
import { describe, expect, it } from 'vitest'
import { defaultRandomizationConfig } from '../../../src/pages/IVPTRandomization/defaults'
import {
  buildRandomizationWorkbook,
  defaultWorkbookFileName,
  workbookBytes,
  type WorkbookInput,
} from '../../../src/pages/IVPTRandomization/workbook'
import {
  generateRandomization,
  prepareRandomization,
  type RandomizationConfig,
} from '../../../src/pages/IVPTRandomization/randomization'
import { subjectList } from '../../../src/pages/IVPTRandomization/subjectList'
import { INTAKE_CASES } from './intakeCases'

const AT = new Date(2025, 2, 14, 9, 30, 5)

interface List {
  headers: string[]
  rows: Record<string, unknown>[]
}

const LIST: List = {
  headers: ['cell_id', 'donor', 'weight'],
  rows: [
    { cell_id: 'C1', donor: 1, weight: 31.5 },
    { cell_id: 'C2', donor: 1, weight: null },
    { cell_id: 'C3', donor: 2, weight: 45 },
    { cell_id: 'C4', donor: 2, weight: 28 },
    { cell_id: 'C5', donor: 2, weight: 52 },
  ],
}

function input(config: RandomizationConfig, list: List = LIST, fileName = 'trial.list.xlsx'): WorkbookInput {
  const result = generateRandomization(prepareRandomization(list.rows, list.headers, config))
  return { fileName, domain: 'ivpt', config, subjectIdColumn: config.subjectIdColumn, headers: list.headers, result, generatedAt: AT }
}

/** Writes the workbook to xlsx bytes and reads it back: sheet name -> rows of cell values. */
async function readBack(i: WorkbookInput): Promise<Map<string, unknown[][]>> {
  const bytes = await workbookBytes(buildRandomizationWorkbook(i))
  const wb = new ExcelJS.Workbook()
  await wb.xlsx.load(bytes as unknown as ArrayBuffer)
  const sheets = new Map<string, unknown[][]>()
  wb.eachSheet((sheet) => {
    const rows: unknown[][] = []
    for (let r = 1; r <= sheet.rowCount; r++) {
      const row: unknown[] = []
      for (let c = 1; c <= sheet.columnCount; c++) row.push(sheet.getRow(r).getCell(c).value)
      rows.push(row)
    }
    sheets.set(sheet.name, rows)
  })
  return sheets
}

async function widths(i: WorkbookInput, sheetName: string): Promise<number[]> {
  const wb = new ExcelJS.Workbook()
  await wb.xlsx.load((await workbookBytes(buildRandomizationWorkbook(i))) as unknown as ArrayBuffer)
  const sheet = wb.getWorksheet(sheetName)!
  return Array.from({ length: sheet.columnCount }, (_, k) => sheet.getColumn(k + 1).width ?? NaN)
}

const base = defaultRandomizationConfig(LIST.headers, 'ivpt', AT)

describe('randomisation workbook', () => {
  it('an alternating run: two sheets, the list columns then the result columns with the sequence columns', async () => {
    const sheets = await readBack(input(base))
    expect([...sheets.keys()]).toEqual(['随机化结果', '配置说明'])
    const rows = sheets.get('随机化结果')!
    expect(rows[0]).toEqual([
      'cell_id', 'donor', 'weight', '随机数', '排名', '分组', '分层标签', '区组号', '区组大小', '序列位置', '交替序列', '起始组',
    ])
    expect(rows).toHaveLength(6)
    // Input order; list values keep their types, null stays an empty cell.
    expect(rows.map((r) => r[0])).toEqual(['cell_id', 'C1', 'C2', 'C3', 'C4', 'C5'])
    expect(rows[2].slice(0, 3)).toEqual(['C2', 1, null])
    const result = input(base).result
    result.rows.forEach((r, k) => {
      const cells = rows[k + 1]
      expect(cells[3]).toBe(Number(r.randomNumber.toFixed(6)))
      expect(cells.slice(4, 6)).toEqual([r.rank, r.group])
      expect(cells[6]).toBe(r.stratumLabel)
      expect(cells.slice(7, 9)).toEqual(['', ''])
      expect(cells.slice(9)).toEqual([r.sequencePosition, r.sequencePattern, r.sequenceStartGroup])
    })
    expect(await widths(input(base), '随机化结果')).toEqual([18, 18, 18, 14, 10, 18, 18, 10, 12, 12, 18, 18])
  })

  it('a simple or blocked run has no sequence columns', async () => {
    for (const randomizationType of ['simple', 'blocked']) {
      const sheets = await readBack(input({ ...base, randomizationType, blockSizes: [2] }))
      expect(sheets.get('随机化结果')![0]).toEqual(['cell_id', 'donor', 'weight', '随机数', '排名', '分组', '分层标签', '区组号', '区组大小'])
    }
  })

  it('the configuration sheet records the edited configuration; empty values read 未设置', async () => {
    const config: RandomizationConfig = {
      ...base,
      randomizationType: 'stratified',
      seed: 'IVPT-20250314-093005',
      groupNames: ['受试制剂(T)', '参比制剂(R)'],
      stratificationColumns: ['donor', 'weight'],
      binningRules: [{ column: 'weight', breakpoints: [30, 40], labels: [] }],
      blockMode: 'variable',
      blockSizes: [4, 6],
      stratumAllocationMode: 'blocked',
    }
    const sheets = await readBack(input(config))
    expect(sheets.get('配置说明')).toEqual([
      ['字段', '说明', '值'],
      ['输入文件名', '本次随机化使用的原始名单文件。', 'trial.list.xlsx'],
      ['生成时间', '本工作簿导出的时间。', '2025-03-14 09:30:05'],
      ['随机化场景', '本次随机化表适用的研究场景。', 'IVPT'],
      ['随机种子', '相同输入数据和相同种子会生成相同随机结果。', 'IVPT-20250314-093005'],
      ['随机化类型', '本次采用的随机化策略。', '分层随机化'],
      ['指导原则说明', '记录本场景采用的随机化规则与指导原则要求的对应关系。', '同一输入数据、组名、分层/区组配置和随机种子会生成可重复的随机化分配表。'],
      ['受试者标识列', '用于识别每位受试者唯一编号的列。', 'cell_id'],
      ['组数', '本次随机化分配的组别数量。', 2],
      ['组名称', '导出结果中使用的组别名称。', '受试制剂(T), 参比制剂(R)'],
      ['分层列', '用于构造分层标签的原始数据列。', 'donor, weight'],
      ['分箱规则', '数值型分层列采用的分箱断点和标签。', '列=weight；断点=30、40；标签=未设置'],
      ['区组模式', '区组随机化使用固定大小或多个候选大小。', '多个候选区组大小'],
      ['区组大小', '区组随机化允许使用的区组大小集合。', '4, 6'],
      ['层内分配策略', '分层随机化时每层内部使用的随机化方式。', '层内区组随机'],
      ['提示信息', '随机化过程中产生的提示或尾部处理说明。', input(config).result.notices.map((n) => n.message).join(', ')],
    ])
    expect(await widths(input(config), '配置说明')).toEqual([16, 36, 48])

    // A simple run without strata, rules or notices.
    const plain = await readBack(input({ ...base, randomizationType: 'simple', stratificationColumns: [], blockSizes: [] }))
    const values = new Map(plain.get('配置说明')!.slice(1).map((r) => [r[0], r[2]]))
    expect(values.get('分层列')).toBe('未设置')
    expect(values.get('分箱规则')).toBe('未设置')
    expect(values.get('区组大小')).toBe('未设置')
    expect(values.get('提示信息')).toBe('未设置')
    expect(values.get('随机化类型')).toBe('简单随机化')
    expect(values.get('区组模式')).toBe('固定区组大小')
  })

  it('the guidance follows the domain for alternating sequences', async () => {
    const ivrt = await readBack({ ...input(base), domain: 'ivrt' })
    const values = new Map(ivrt.get('配置说明')!.slice(1).map((r) => [r[0], r[2]]))
    expect(values.get('随机化场景')).toBe('IVRT')
    expect(values.get('指导原则说明')).toBe('IVRT：连续扩散池按 T/R/T/R 或 R/T/R/T 交替给药，起始序列由随机种子决定。')
  })

  it('a list column named like a result field keeps its own values; the result column is renamed', async () => {
    const list: List = {
      headers: ['id', 'rank', '分组'],
      rows: [
        { id: 'a', rank: 'high', 分组: 'x' },
        { id: 'b', rank: 'low', 分组: 'y' },
        { id: 'c', rank: 'mid', 分组: 'z' },
      ],
    }
    const config: RandomizationConfig = { ...base, randomizationType: 'simple', subjectIdColumn: 'id', stratificationColumns: [] }
    const i = input(config, list)
    const rows = (await readBack(i)).get('随机化结果')!
    expect(rows[0]).toEqual(['id', 'rank', '分组', '随机数', '排名（随机化）', '分组（随机化）', '分层标签', '区组号', '区组大小'])
    expect(rows.slice(1).map((r) => r.slice(0, 3))).toEqual([
      ['a', 'high', 'x'],
      ['b', 'low', 'y'],
      ['c', 'mid', 'z'],
    ])
    expect(rows.slice(1).map((r) => [r[4], r[5]])).toEqual(i.result.rows.map((r) => [r.rank, r.group]))
  })

  it.each(INTAKE_CASES)('$what: the results sheet holds every column of the file with its own values', async ({ file, names, rows }) => {
    const list = subjectList(file())
    const config: RandomizationConfig = { ...defaultRandomizationConfig(list.headers, 'ivpt', AT), randomizationType: 'simple', stratificationColumns: [] }
    const sheet = (await readBack(input(config, list, list.name))).get('随机化结果')!
    expect(sheet[0].slice(0, names.length + 1)).toEqual([...names, '随机数'])
    expect(sheet.slice(1).map((r) => r.slice(0, names.length))).toEqual(rows)
  })

  it('regenerating with the same list and seed exports the same allocation', async () => {
    const first = (await readBack(input(base))).get('随机化结果')
    const again = (await readBack(input({ ...base }))).get('随机化结果')
    expect(again).toEqual(first)
  })

  it.each([
    ['trial.list.xlsx', 'trial.list-randomization.xlsx'],
    ['名单.csv', '名单-randomization.xlsx'],
    ['noext', 'noext-randomization.xlsx'],
  ])('the default name for %s is %s', (name, expected) => {
    expect(defaultWorkbookFileName(name)).toBe(expected)
  })
})

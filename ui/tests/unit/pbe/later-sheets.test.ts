// The later data sheets of a PBE workbook are read by their own header row: a sheet whose columns
// stand in another order reads as if they stood in the first sheet's order, and a sheet whose
// header row lacks a text the five fields are looked up by (a notes sheet, a misspelt header) is
// not read, is named in the header messages and in the result, and never yields a row error.
import { describe, expect, it, vi } from 'vitest'
import type { PbeInput, PbeResult } from '../../../src/api/command-bridge'
import { toPbeInput } from '../../../src/pages/PBE/input'
import { rowErrorLine } from '../../../src/pages/PBE/rowErrors'
import { calculatePbeFile } from '../../../src/pages/PBE/run'
import { parsePbeWorkbook, type PbeImportedFile, type PbeSheet } from '../../../src/pages/PBE/workbook'
import templateResult from './template-result.json'

const HEADER = ['Batches', 'Container', 'Stage', 'Product', 'Measurement']
type Cells = unknown[]

/** One product's rows in HEADER order: 2 batches × 2 containers × stages B, M, E. */
function productRows(product: 'REF' | 'TEST', from: number): Cells[] {
  const rows: Cells[] = []
  let v = from
  for (const b of ['A1', 'A2']) for (const c of [1, 2]) for (const s of ['B', 'M', 'E']) rows.push([b, c, s, product, (v++ % 7) + 90.5])
  return rows
}

/** A sheet whose header is `header`, each row's cells taken from a HEADER-ordered row by header
 *  text (the k-th column under a text from `extra[text][k]` when given), null under an empty header. */
function sheetIn(name: string, header: Array<string | null>, rows: Cells[], extra: (row: number, column: number) => unknown = () => null): PbeSheet {
  return {
    name,
    rows: [
      header,
      ...rows.map((r, i) => header.map((h, c) => (h !== null && HEADER.includes(h) && header.indexOf(h) === c ? r[HEADER.indexOf(h)] : extra(i, c)))),
    ] as PbeSheet['rows'],
  }
}

const REF = productRows('REF', 0)
const TEST = productRows('TEST', 3)
const reference = sheetIn('参比', HEADER, REF)
const inOrder = sheetIn('受试', HEADER, TEST)

/** What a run reads from a file: its rows and their checks (the header messages apart). */
const readPart = (f: PbeImportedFile) => {
  const { headerErrors: _, ...checks } = f.validation
  return { data: f.data, rowNumbers: f.rowNumbers, sheets: f.sheets, headers: f.headers, checks }
}

describe('a later sheet with the first sheet’s headers in another order', () => {
  const withBad = (rows: Cells[]) => rows.map((r, i) => (i === 4 ? [...r.slice(0, 4), 'abc'] : r))
  it.each<[string, PbeSheet[], PbeSheet[]]>([
    [
      'Product, Measurement, Batches, Container, Stage',
      [reference, inOrder],
      [reference, sheetIn('受试', ['Product', 'Measurement', 'Batches', 'Container', 'Stage'], TEST)],
    ],
    [
      'a bad measurement in the reordered sheet is named under its own header',
      [reference, sheetIn('受试', HEADER, withBad(TEST))],
      [reference, sheetIn('受试', ['Measurement', 'Stage', 'Product', 'Container', 'Batches'], withBad(TEST))],
    ],
    [
      'a header over two columns: the k-th column under it goes to the first sheet’s k-th',
      [sheetIn('参比', [...HEADER, 'Note', 'Note'], REF), sheetIn('受试', [...HEADER, 'Note', 'Note'], TEST, (i, c) => (c === 5 ? `a${i}` : `b${i}`))],
      [
        sheetIn('参比', [...HEADER, 'Note', 'Note'], REF),
        sheetIn('受试', ['Note', 'Measurement', 'Stage', 'Note', 'Product', 'Container', 'Batches'], TEST, (i, c) => (c === 0 ? `a${i}` : `b${i}`)),
      ],
    ],
    [
      'a column without a header at the place of one without a header in the first sheet',
      [sheetIn('参比', ['Batches', 'Container', null, 'Stage', 'Product', 'Measurement'], REF), sheetIn('受试', ['Batches', 'Container', null, 'Stage', 'Product', 'Measurement'], TEST, (i) => `memo ${i}`)],
      [sheetIn('参比', ['Batches', 'Container', null, 'Stage', 'Product', 'Measurement'], REF), sheetIn('受试', ['Stage', 'Product', null, 'Measurement', 'Batches', 'Container'], TEST, (i) => `memo ${i}`)],
    ],
    [
      'a table that begins in column C',
      [reference, inOrder],
      [reference, { ...sheetIn('受试', ['Stage', 'Measurement', 'Container', 'Product', 'Batches'], TEST), firstColumn: 3, firstRow: 1 }],
    ],
  ])('%s: the rows, checks and input of the same sheet in the first sheet’s order', (_name, ordered, reordered) => {
    const a = parsePbeWorkbook(ordered, 'f.xlsx')
    const b = parsePbeWorkbook(reordered, 'f.xlsx')
    expect(readPart(b)).toEqual(readPart(a))
    expect(b.unreadSheets).toBeUndefined()
    expect(toPbeInput(b)).toEqual(toPbeInput(a))
  })

  it('gives the merge note and no other message, as the sheet in order does', () => {
    const b = parsePbeWorkbook([reference, sheetIn('受试', ['Product', 'Measurement', 'Batches', 'Container', 'Stage'], TEST)], 'f.xlsx')
    expect(b.validation.headerErrors).toEqual(['已合并 2 个工作表: 参比, 受试 (共 24 行)'])
    expect(b.validation.rowErrors).toEqual([])
  })

  it('names a bad value by the header its own sheet gives it', () => {
    const bad = TEST.map((r, i) => (i === 0 ? [r[0], 'x', ...r.slice(2)] : r))
    const b = parsePbeWorkbook([reference, sheetIn('受试', ['Product', 'Measurement', 'Batches', 'Container', 'Stage'], bad)], 'f.xlsx')
    expect(b.validation.rowErrors.map(rowErrorLine)).toEqual(['工作表 "受试" 第 2 行，"Container" 列，值 "x"：容器编号必须是正整数'])
  })

  it('names the columns it has no place for, and keeps their values out of the file’s columns', () => {
    // "Note" is no header of the first sheet; the empty header stands where the first sheet has "Stage".
    const b = parsePbeWorkbook(
      [reference, sheetIn('受试', ['Product', 'Measurement', null, 'Batches', 'Container', 'Stage', 'Note'], TEST, (i, c) => (c === 2 ? `memo ${i}` : `note ${i}`))],
      'f.xlsx',
    )
    expect(b.headers).toEqual(HEADER)
    expect(b.data.slice(12).flatMap((row) => Object.values(row)).filter((v) => String(v).startsWith('memo') || String(v).startsWith('note'))).toEqual([])
    expect(b.validation.headerErrors).toEqual([
      '已合并 2 个工作表: 参比, 受试 (共 24 行)',
      '[受试] 提示: 第 3 列（表头为空）、第 7 列 "Note" 在第一个数据工作表 "参比" 中没有表头相同的列，未读取这些列；如需读取，请让各数据工作表使用相同的表头后重新导入',
    ])
    expect(toPbeInput(b)).toEqual(toPbeInput(parsePbeWorkbook([reference, inOrder], 'f.xlsx')))
  })
})

describe('a later sheet with the first sheet’s header row reads as before', () => {
  it('reads a column past the header row into the file’s column of that place', () => {
    const b = parsePbeWorkbook([reference, sheetIn('受试', [...HEADER, null], TEST, (i) => `memo ${i}`)], 'f.xlsx')
    expect(b.headers).toEqual([...HEADER, '列 6'])
    expect(b.data[12]).toEqual({ Batches: 'A1', Container: 1, Stage: 'B', Product: 'TEST', Measurement: 93.5, '列 6': 'memo 0' })
    expect(b.validation.headerErrors).toEqual([
      '已合并 2 个工作表: 参比, 受试 (共 24 行)',
      '[受试] 提示: 第 6 列的表头为空，该列显示为 "列 6"；如需其他名称，请填写表头后重新导入',
    ])
  })

  it('passes over a sheet that holds nothing, naming it in the merge note', () => {
    const b = parsePbeWorkbook([reference, inOrder, { name: 'Sheet3', rows: [] }, { name: 'Sheet4', rows: [[], [null, null]] }], 'f.xlsx')
    expect(b.validation.headerErrors).toEqual(['已合并 4 个工作表: 参比, 受试, Sheet3, Sheet4 (共 24 行)'])
    expect(b.unreadSheets).toBeUndefined()
  })
})

describe('a later sheet whose header row lacks a header of the first sheet', () => {
  const notes: PbeSheet = { name: '备注', rows: [['记录人', '日期'], ['张三', '2024-05-01']] }
  const twoSheets = parsePbeWorkbook([reference, inOrder], 'f.xlsx')
  const unreadNote = (sheet: string, missing: string, rows: string, first = '参比') =>
    `工作表 "${sheet}" 的表头行缺少第一个数据工作表 "${first}" 的表头 ${missing}，${rows}。` +
    '如果它是数据工作表，请给它与第一个数据工作表相同的表头行后重新导入；如果它是备注或说明，请把它移出工作簿，或将工作表命名为 "说明"。'
  const ALL = '"Batches"、"Container"、"Stage"、"Product"、"Measurement"'

  it('is not read: a notes sheet beside two data sheets gives no row error and no left-out row', async () => {
    const f = parsePbeWorkbook([reference, inOrder, notes], 'f.xlsx')
    expect(readPart(f)).toEqual({ ...readPart(twoSheets), checks: { ...readPart(twoSheets).checks, totalRows: twoSheets.validation.totalRows + 2 } })
    expect(f.validation.headerErrors).toEqual(['已合并 2 个工作表: 参比, 受试 (共 24 行)', unreadNote('备注', ALL, '该工作表的 1 行未读取，不参与计算')])
    expect(f.unreadSheets).toEqual([{ name: '备注', missing: HEADER, rows: 1 }])
    expect(JSON.stringify(f.validation)).not.toContain('2024-05-01')

    const calculate = vi.fn(async (_input: PbeInput) => structuredClone(templateResult) as unknown as PbeResult)
    const item = await calculatePbeFile(f, calculate)
    expect(calculate.mock.calls[0][0]).toEqual(toPbeInput(twoSheets))
    expect(item.leftOutRows).toBeUndefined()
    expect(item.unreadRows).toEqual({ count: 1, sheets: 1, lines: [`工作表 "备注" 的 1 行：表头行缺少 ${ALL}`] })
  })

  it.each<[string, PbeSheet[], string[], Array<{ name: string; missing: string[]; rows: number }>]>([
    [
      'a misspelt header between two read sheets',
      [reference, sheetIn('受试', ['Batches', 'Container', 'Stag', 'Product', 'Measurement'], TEST), { ...inOrder, name: '受试2' }],
      ['已合并 2 个工作表: 参比, 受试2 (共 24 行)', unreadNote('受试', '"Stage"', '该工作表的 12 行未读取，不参与计算')],
      [{ name: '受试', missing: ['Stage'], rows: 12 }],
    ],
    [
      'data without a header row, beside one data sheet: nothing merged',
      [reference, { name: 'Sheet2', rows: [[], ['A1', 1, 'B', 'TEST', 3], [], ['A1', 1, 'M', 'TEST', 3]] }],
      [unreadNote('Sheet2', ALL, '该工作表的 2 行未读取，不参与计算')],
      [{ name: 'Sheet2', missing: HEADER, rows: 2 }],
    ],
    [
      'a header row without rows below it',
      [reference, inOrder, { name: '空表', rows: [['Remark']] }],
      ['已合并 2 个工作表: 参比, 受试 (共 24 行)', unreadNote('空表', ALL, '该工作表未读取（它没有数据行）')],
      [{ name: '空表', missing: HEADER, rows: 0 }],
    ],
  ])('%s', (_name, book, messages, unread) => {
    const f = parsePbeWorkbook(book, 'f.xlsx')
    expect(f.validation.headerErrors).toEqual(messages)
    expect(f.unreadSheets).toEqual(unread)
    expect(f.validation.rowErrors).toEqual([])
    // Rows of a sheet read alone are named without their sheet.
    expect(f.sheets === undefined).toBe(messages[0].startsWith('已合并') === false)
  })
})

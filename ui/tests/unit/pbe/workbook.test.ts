import { describe, expect, it, vi } from 'vitest'
import { normalizeProduct, normalizeStage } from '../../../src/pages/PBE/codes'
import { namedColumns, validatePbeHeaders } from '../../../src/pages/PBE/columns'
import { isInstructionSheet, parsePbeWorkbook, parsePbeWorkbookInSlices, validatePbeRows, type PbeSheet } from '../../../src/pages/PBE/workbook'
import { TEMPLATE_HEADER, smallSheet, templateWorkbook } from './fixtures'
import { toPbeInput } from '../../../src/pages/PBE/input'
import { fallbackRecord } from '../../../src/pages/PBE/readFiles'
import { importResult } from '../support/importResult'

describe('parsePbeWorkbook', () => {
  it('merges the two data sheets of the template and leaves the instructions out', () => {
    const file = parsePbeWorkbook(templateWorkbook(), 'PBE-template.xlsx')
    expect(file.name).toBe('PBE-template.xlsx')
    expect(file.path).toBeUndefined()
    expect(file.data).toHaveLength(180)
    expect(file.headers).toEqual(TEMPLATE_HEADER)
    const v = file.validation
    expect(v.headerValid).toBe(true)
    expect(v.headerErrors).toEqual([
      '已合并 2 个工作表: 参比制剂, 受试制剂 (共 180 行)',
      '提示: 已跳过 1 个说明工作表: 使用说明',
    ])
    expect(v.actualHeaders).toEqual(TEMPLATE_HEADER)
    expect(v.expectedHeaders).toEqual(['Batches', 'Container', 'Stage', 'Product', 'Measurement'])
    expect(v.totalRows).toBe(186)
    expect([v.validRows, v.invalidRows]).toEqual([180, 0])
    expect(file.data[0]).toEqual({ Batches: 1, Container: 1, Stage: 'B', Product: 'REF', 'In vitro measurement': 4.47 })
    expect(file.data[179]).toEqual({ Batches: 3, Container: 30, Stage: 'E', Product: 'TEST', 'In vitro measurement': 3.8 })
  })

  it('numbers rows on their own sheet (2–91 on each) and says where each sheet begins', () => {
    const book = templateWorkbook()
    // One bad measurement at the first and last data row of each sheet.
    for (const sheet of book.slice(0, 2)) {
      ;(sheet.rows[1] as unknown[])[4] = 'x'
      ;(sheet.rows[90] as unknown[])[4] = 0
    }
    const file = parsePbeWorkbook(book, 't.xlsx')
    const v = file.validation
    expect(v.rowErrors.map((e) => [e.sheet, e.row])).toEqual([
      ['参比制剂', 2],
      ['参比制剂', 91],
      ['受试制剂', 2],
      ['受试制剂', 91],
    ])
    expect(file.sheets).toEqual([
      { name: '参比制剂', first: 0 },
      { name: '受试制剂', first: 90 },
    ])
    expect([file.rowNumbers?.[89], file.rowNumbers?.[90]]).toEqual([91, 2])
    expect(v.rowErrors.map((e) => e.message)).toEqual([
      '[参比制剂] 测量值必须为正数',
      '[参比制剂] 测量值必须为正数',
      '[受试制剂] 测量值必须为正数',
      '[受试制剂] 测量值必须为正数',
    ])
    expect(v.rowErrors.map((e) => e.value)).toEqual(['x', '0', 'x', '0'])
    expect([v.validRows, v.invalidRows]).toEqual([176, 4])
  })

  // Each sheet as the reader gives it: `firstRow` is where its table begins; empty lines of a CSV
  // file come as empty rows. A bad measurement must be named by the row it has in the file.
  const withBadMeasurement = (rows: PbeSheet['rows'], at: number) =>
    rows.map((r, i) => (i === at ? [...r.slice(0, 4), 'x'] : r)) as PbeSheet['rows']
  const small = smallSheet().rows
  it.each<[string, PbeSheet[], number[]]>([
    ['a sheet whose header is on row 3: bad value on row 6', [{ name: 'S', firstRow: 3, rows: withBadMeasurement(small, 3) }], [6]],
    [
      'a CSV file with an empty line before the header and two between rows: bad value on line 6',
      [{ name: 'Sheet1', firstRow: 2, rows: withBadMeasurement([small[0], small[1], [], [], ...small.slice(2)], 4) }],
      [6],
    ],
    [
      'a second sheet whose table begins on row 4: its row 6',
      [smallSheet('A'), { name: 'B', firstRow: 4, rows: withBadMeasurement(small, 2) }],
      [6],
    ],
  ])('numbers rows by their place in the file: %s', (_name, book, rows) => {
    const v = parsePbeWorkbook(book, 'f.xlsx').validation
    expect(v.rowErrors.map((e) => e.row)).toEqual(rows)
    expect(v.rowErrors.every((e) => e.message.endsWith('测量值必须为正数'))).toBe(true)
  })

  it('recognises an instruction sheet by its whole name only', () => {
    const cases: Array<[string, boolean]> = [
      ['使用说明', true],
      ['  ReadMe ', true],
      ['INFO', true],
      ['Help', true],
      ['说明', true],
      ['Information2023', false],
      ['info sheet', false],
      ['数据说明', false],
    ]
    for (const [name, expected] of cases) expect(isInstructionSheet(name), name).toBe(expected)

    const file = parsePbeWorkbook([{ ...smallSheet('Info'), name: 'Info' }, smallSheet('Information2023')], 'a.xlsx')
    expect(file.data).toHaveLength(24)
    expect(file.validation.headerErrors).toEqual(['提示: 已跳过 1 个说明工作表: Info'])
  })

  it('keeps the row numbers of a sheet with empty rows between its data rows', () => {
    const sheet = smallSheet()
    const rows = [...sheet.rows]
    rows.splice(3, 0, [], [null, null])
    ;(rows[5] as unknown[])[0] = ''
    const v = parsePbeWorkbook([{ name: 'S', rows }], 'a.csv').validation
    expect(v.rowErrors).toEqual([{ row: 6, column: 'Batches', message: '[S] 批次不能为空', value: '', sheet: 'S' }])
    expect(v.totalRows).toBe(rows.length)
  })

  it('refuses workbooks with nothing to calculate', () => {
    const cases: Array<[PbeSheet[], string]> = [
      [[{ name: 'readme', rows: [['x']] }], '文件 f.xlsx 中没有数据工作表'],
      [[{ name: 'Sheet1', rows: [] }], '文件 f.xlsx 没有数据'],
      [[{ name: 'Sheet1', rows: [[null, '', null], [1, 2]] }], '文件 f.xlsx 没有列标题'],
      [[{ name: 'Sheet1', rows: [TEMPLATE_HEADER, [], [null, null, null, null, null, 'note']] }], '文件 f.xlsx 没有有效数据行'],
    ]
    for (const [book, message] of cases) expect(() => parsePbeWorkbook(book, 'f.xlsx')).toThrow(message)
  })

  it('reads the fields from the columns that have a header, and shows a column without one by its number', () => {
    const rows = [['批号', null, '瓶号', '阶段', ' 制剂类型 ', '检测值'], ['B1', 'x', 1, '初期', '参比', 2.5]]
    const file = parsePbeWorkbook([{ name: 'S', rows }], 'f.csv')
    expect(file.headers).toEqual(['批号', '列 2', '瓶号', '阶段', '制剂类型', '检测值'])
    expect(file.validation.headerErrors).toEqual(['提示: 第 2 列的表头为空，该列显示为 "列 2"；如需其他名称，请填写表头后重新导入'])
    expect(file.data).toEqual([{ 批号: 'B1', '列 2': 'x', 瓶号: 1, 阶段: '初期', 制剂类型: '参比', 检测值: 2.5 }])
    expect(file.validation.invalidRows).toBe(0)
    expect(toPbeInput({ ...file, data: [...file.data, { ...file.data[0], 制剂类型: 'T' }] }).referenceData).toEqual([
      { batch: 'B1', container: 1, stage: 'B', product: 'REF', measurement: 2.5 },
    ])
  })
})

describe('notes on repeated and empty headers', () => {
  const FIVE = ['Batch', 'Container', 'Stage', 'Product', 'Value']
  const DATA = ['B1', 1, 'B', 'REF', 2.5]
  const isNote = (m: string) => m.includes('（表头重复）') || m.includes('的表头为空')
  const notesOf = (book: PbeSheet[]) => parsePbeWorkbook(book, 'f.csv').validation.headerErrors.filter(isNote)
  const sheet = (header: unknown[], rows: unknown[][] = [DATA], extra: Partial<PbeSheet> = {}): PbeSheet => ({
    name: 'S',
    rows: [header, ...rows] as PbeSheet['rows'],
    ...extra,
  })
  const repeated = (columns: string, header: string, second: number) =>
    `提示: ${columns}的表头都是 "${header}"（表头重复），各列都已读取，后面的列按列号区分显示，如 "${header}（第 ${second} 列）"；如需其他名称，请改成不同的表头后重新导入`
  const empty = (columns: string, name: string, one = true) =>
    `提示: ${columns}的表头为空，${one ? '该列显示为' : '这些列按列号显示，如'} "${name}"；如需其他名称，请填写表头后重新导入`

  it.each<[string, PbeSheet[], string[]]>([
    ['two columns of one name', [sheet([...FIVE, 'Value'], [[...DATA, 9]])], [repeated('第 5 列和第 6 列', 'Value', 6)]],
    ['names equal once trimmed', [sheet([...FIVE, ' Value '], [[...DATA, 9]])], [repeated('第 5 列和第 6 列', 'Value', 6)]],
    [
      'three columns of one name',
      [sheet(['Batch', 'Note', 'Container', 'Note', 'Note', 'Stage', 'Product', 'Value'])],
      [repeated('第 2 列、第 4 列和第 5 列', 'Note', 4)],
    ],
    [
      'seven columns of one name',
      [sheet([...FIVE, 'n', 'n', 'n', 'n', 'n', 'n', 'n'])],
      [repeated('第 6 列、第 7 列、第 8 列、第 9 列、第 10 列等 7 列', 'n', 7)],
    ],
    [
      'an empty header over data',
      [sheet(['Batch', 'Container', null, 'Stage', 'Product', 'Value'], [['B1', 1, 'memo', 'B', 'REF', 2.5]])],
      [empty('第 3 列', '列 3')],
    ],
    [
      'an empty header over no data: the column is shown all the same',
      [sheet(['Batch', 'Container', '', 'Stage', 'Product', 'Value'], [['B1', 1, null, 'B', 'REF', 2.5], []])],
      [empty('第 3 列', '列 3')],
    ],
    [
      'an empty header and a column past the header row, both with data further down',
      [sheet(['Batch', 'Container', null, 'Stage', 'Product', 'Value'], [['B1', 1, null, 'B', 'REF', 2.5], ['B1', 2, 'x', 'B', 'REF', 2.5, null, 'y']])],
      [empty('第 3 列、第 7 列和第 8 列', '列 3', false)],
    ],
    ['a table that begins in column C', [sheet([...FIVE, 'Value'], [[...DATA, 9]], { firstColumn: 3 })], [repeated('第 7 列和第 8 列', 'Value', 8)]],
    [
      'merged sheets, each with its own header row',
      [sheet([...FIVE, 'Value'], [[...DATA, 9]]), { ...sheet([...FIVE, 'Value'], [[...DATA, 9]]), name: '受试制剂' }],
      [`[S] ${repeated('第 5 列和第 6 列', 'Value', 6)}`, `[受试制剂] ${repeated('第 5 列和第 6 列', 'Value', 6)}`],
    ],
    ['distinct headers', [sheet(FIVE)], []],
  ])('%s', (_name, book, notes) => {
    expect(notesOf(book)).toEqual(notes)
  })

  it('reads a field from the first of the repeated columns and keeps the other with its own values', () => {
    const file = parsePbeWorkbook([sheet(['Batch', 'Container', 'Stage', 'Product', 'Value', 'Value'], [[...DATA, 9]])], 'f.csv')
    expect(file.headers).toEqual(['Batch', 'Container', 'Stage', 'Product', 'Value', 'Value（第 6 列）'])
    expect(file.data).toEqual([{ Batch: 'B1', Container: 1, Stage: 'B', Product: 'REF', Value: 2.5, 'Value（第 6 列）': 9 }])
    expect(toPbeInput({ ...file, data: [...file.data, { ...file.data[0], Product: 'TEST' }] }).referenceData[0].measurement).toBe(2.5)
    expect(file.validation.headerErrors).toEqual([
      "提示: 检测到 1 个额外列将被忽略: 第 6 列 'Value'",
      repeated('第 5 列和第 6 列', 'Value', 6),
    ])
  })
})

describe('reading a large file in slices', () => {
  it('gives the same record as the one-pass read and frees the page between slices', async () => {
    const rows: unknown[][] = [TEMPLATE_HEADER]
    for (let i = 0; i < 12_000; i++) rows.push([1 + (i % 3), 1 + (i % 10), 'B', i % 2 ? 'REF' : 'TEST', i % 500 === 0 ? 0 : 2.5])
    const book = [{ name: 'S', rows: rows as PbeSheet['rows'] }]
    const pauses = vi.spyOn(globalThis, 'setTimeout')
    const sliced = await parsePbeWorkbookInSlices(book, 'big.csv')
    expect(pauses).toHaveBeenCalledTimes(2)
    pauses.mockRestore()
    expect(sliced).toEqual(parsePbeWorkbook(book, 'big.csv'))
    expect(sliced.validation.invalidRows).toBe(24)
  })
})

/** Columns 1, 2, … under these headers. */
const cols = (headers: readonly string[]) => namedColumns(headers.map((header, i) => ({ column: i + 1, header })))

describe('validatePbeHeaders', () => {
  it.each([
    [['批号', '瓶号', '阶段', '制剂类型', '检测值'], true, []],
    [
      ['Charge', 'Bottle No', 'Time', 'Type', 'Result'],
      true,
      [
        "第 1 列 'Charge' 将作为 Batches 处理",
        "第 3 列 'Time' 将作为 Stage 处理",
        "第 4 列 'Type' 将作为 Product 处理",
        "第 5 列 'Result' 将作为 Measurement 处理",
      ],
    ],
    [['Batch', 'Container', 'Stage', 'Product', 'Value', 'Note', '备注'], true, ["提示: 检测到 2 个额外列将被忽略: 第 6 列 'Note', 第 7 列 '备注'"]],
    [['Batch', 'Container', 'Stage', 'Product'], false, ['表头数量不足: 期望至少 5 列,实际 4 列']],
  ])('%j', (headers, valid, messages) => {
    expect(validatePbeHeaders(cols(headers))).toEqual({ valid, messages })
  })
})

describe('validatePbeRows', () => {
  const row = (cells: unknown[]) => cells as PbeSheet['rows'][number]
  const check = (cells: unknown[]) =>
    validatePbeRows({ name: 'S', rows: [TEMPLATE_HEADER, row(cells)] }, cols(TEMPLATE_HEADER))

  it.each([
    [[1, 1, 'B', 'REF', 2.5], []],
    [[1, '3', 'M', ' test ', ' 2.5 '], []],
    [[' ', 1, 'B', 'REF', 1], ['[S] 批次不能为空']],
    [[1, 0, 'B', 'REF', 1], ['[S] 容器编号必须是正整数']],
    [[1, 1.5, 'B', 'REF', 1], ['[S] 容器编号必须是正整数']],
    [[1, 'abc', 'B', 'REF', 1], ['[S] 容器编号必须是正整数']],
    [[1, 1, null, 'REF', 1], ['[S] 阶段不能为空']],
    [[1, 1, 'B', null, 1], ['[S] 产品类型不能为空']],
    [[1, 1, 'B', 'Placebo', 1], ['[S] 产品类型必须是 REF 或 TEST']],
    [[1, 1, 'B', 'REF', 'abc'], ['[S] 测量值必须为正数']],
    [[1, 1, 'B', 'REF', -2], ['[S] 测量值必须为正数']],
    [[1, 1, 'B', 'REF'], ['[S] 测量值必须为正数']],
  ])('%j', (cells, messages) => {
    const out = check(cells)
    expect(out.rowErrors.map((e) => e.message)).toEqual(messages)
    expect(out.rows).toHaveLength(1)
    expect([out.validRows, out.invalidRows]).toEqual(messages.length ? [0, 1] : [1, 0])
  })

  it('gives the cell text of a bad container and the column used', () => {
    const out = check([1, 'abc', 'B', 'REF', 1])
    expect(out.rowErrors).toEqual([{ row: 2, column: 'Container', message: '[S] 容器编号必须是正整数', value: 'abc', sheet: 'S' }])
  })

  it('keeps a row with values only in an extra headed column, with five errors', () => {
    const headers = [...TEMPLATE_HEADER, 'Note']
    const out = validatePbeRows({ name: 'S', rows: [headers, [null, null, null, null, null, 'x']] }, cols(headers))
    expect(out.rows).toEqual([{ Note: 'x' }])
    expect(out.rowErrors).toHaveLength(5)
    expect(out.invalidRows).toBe(1)
  })

  it('leaves out rows without a value in any header column', () => {
    const out = validatePbeRows({ name: 'S', rows: [TEMPLATE_HEADER, [], [null, null, null, null, null, 'x']] }, cols(TEMPLATE_HEADER))
    expect(out.rows).toEqual([])
    expect(out.validRows + out.invalidRows).toBe(0)
  })
})

describe('normalizeStage and normalizeProduct', () => {
  it.each([
    ['Beginning', 'B'],
    ['初期', 'B'],
    [' b ', 'B'],
    ['MID', 'M'],
    ['中期', 'M'],
    ['End', 'E'],
    ['末期', 'E'],
    ['Start', 'S'],
    ['stop', 'S'],
    ['', ''],
    ['  ', ''],
    ['𝒳x', '𝒳'],
  ])('stage %j → %j', (text, code) => expect(normalizeStage(text)).toBe(code))

  it.each([
    [' R ', 'REF'],
    ['Reference', 'REF'],
    ['参比制剂', 'REF'],
    ['ref', 'REF'],
    ['T', 'TEST'],
    ['受试', 'TEST'],
    ['Placebo', 'PLACEBO'],
    [' x ', 'X'],
    ['constructor', 'CONSTRUCTOR'],
  ])('product %j → %j', (text, code) => expect(normalizeProduct(text)).toBe(code))
})

describe('a batch column headed like a property of every object', () => {
  // Batches "b1" and "b2"; the fourth row's batch cell is empty.
  const cells = () => {
    const rows = smallSheet().rows.slice(1).map((r) => [`b${r[0]}`, ...r.slice(1)])
    rows[3][0] = null
    return rows
  }
  const batches = (file: ReturnType<typeof parsePbeWorkbook>) =>
    [...toPbeInput(file).referenceData, ...toPbeInput(file).testData].map((m) => m.batch)
  const expected = cells().map((r) => (r[0] === null ? '' : r[0]))

  it.each(['__proto__', 'constructor', 'toString', 'hasOwnProperty', 'valueOf'])('"%s" holds the file\'s batches on both reading roads', (name) => {
    const header = [name, ...TEMPLATE_HEADER.slice(1)]
    const file = parsePbeWorkbook([{ name: 'S', rows: [header, ...cells()] as PbeSheet['rows'] }], 'f.xlsx')
    expect(batches(file)).toEqual(expected)
    expect(file.validation.rowErrors).toEqual([{ row: 5, column: name, message: '[S] 批次不能为空', value: '', sheet: 'S' }])

    // The first-sheet road: rows as JSON.parse gives them, empty cells left out.
    const rows = cells().map((r) => JSON.parse(JSON.stringify(Object.fromEntries(header.map((h, i) => [h, r[i]])))))
    expect(batches(fallbackRecord(importResult('f.csv', rows, header)))).toEqual(expected)
  })
})

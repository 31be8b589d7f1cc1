import { describe, expect, it } from 'vitest'
import { fileColumns, positionalRow } from '../../../src/components/analysis/fileColumns'
import { columnList, columnNameNotes, positionalNotes, quotedHeader } from '../../../src/components/analysis/importNotes'

describe('fileColumns', () => {
  it('reads a file without a column list as its headers, in order', () => {
    const file = { headers: ['a', 'b'], data: [{ a: 1, b: 'x' }, { a: null, b: 2 }] }
    const columns = fileColumns(file)
    expect(columns.map((c) => [c.column, c.header, c.name])).toEqual([
      [1, 'a', 'a'],
      [2, 'b', 'b'],
    ])
    expect([positionalRow(columns, 0), positionalRow(columns, 1), positionalRow(columns, 2)]).toEqual([[1, 'x'], [null, 2], [null, null]])
  })

  it('gives every column of the list its own values and a distinct name', () => {
    // cell_id,donor,weight,weight,(empty),列 6 — the empty header made up as "列 5", the repeated
    // weight only in the list's cells.
    const file = {
      headers: ['cell_id', 'donor', 'weight', 'weight', '列 5', '列 6'],
      data: [
        { cell_id: 1, donor: 3, weight: 10, '列 5': 'a', '列 6': 7 },
        { cell_id: 2, donor: 4, weight: 11, '列 5': null, '列 6': 8 },
      ],
      columns: [
        { column: 1, header: 'cell_id', key: 'cell_id', cells: null },
        { column: 2, header: 'donor', key: 'donor', cells: null },
        { column: 3, header: 'weight', key: 'weight', cells: null },
        { column: 4, header: 'weight', key: null, cells: [20, 21] },
        { column: 5, header: null, key: '列 5', cells: null },
        { column: 6, header: '列 6', key: '列 6', cells: null },
        { column: 7, header: null, key: null, cells: [' ', 'z'] },
      ],
    }
    const columns = fileColumns(file)
    expect(columns.map((c) => c.name)).toEqual(['cell_id', 'donor', 'weight', 'weight（第 4 列）', '列 5', '列 6', '列 7'])
    expect(positionalRow(columns, 1)).toEqual([2, 4, 11, 21, null, 8, 'z'])
  })

  it('names an empty header and a header that holds its made-up name apart', () => {
    // a,,列 2 with the empty header's field kept: the file's own "列 2" keeps its name and values
    const file = {
      headers: ['a', '列 2'],
      data: [{ a: 1, '列 2': 300 }],
      columns: [
        { column: 1, header: 'a', key: 'a', cells: null },
        { column: 2, header: null, key: null, cells: [20] },
        { column: 3, header: '列 2', key: '列 2', cells: null },
      ],
    }
    const columns = fileColumns(file)
    expect(columns.map((c) => [c.name, c.cell(0)])).toEqual([
      ['a', 1],
      ['列 2（空表头）', 20],
      ['列 2', 300],
    ])
  })
})

describe('notes of a positional page', () => {
  const columns = fileColumns({
    headers: ['a', 'a', 'b'],
    data: [],
    columns: [
      { column: 2, header: 'a', key: 'a', cells: null },
      { column: 3, header: 'a', key: null, cells: [] },
      { column: 4, header: null, key: null, cells: [] },
      { column: 5, header: 'b', key: 'b', cells: null },
    ],
  })

  it('names the repeated and the empty headers by what the page shows', () => {
    expect(columnNameNotes(columns)).toEqual([
      '提示: 第 2 列和第 3 列的表头都是 "a"（表头重复），各列都已读取，后面的列按列号区分显示，如 "a（第 3 列）"；如需其他名称，请改成不同的表头后重新导入',
      '提示: 第 4 列的表头为空，该列显示为 "列 4"；如需其他名称，请填写表头后重新导入',
    ])
  })

  it("replaces the import's notes on the columns, keeps its other notes, and gives none for a first row read as data", () => {
    const validation = {
      header_errors: [
        '提示: 此工作簿有 2 个工作表,只读取了第一个工作表 \'S\'; 要导入其他工作表,请将其移到最前面后重新导入',
        '提示: 第 2 列和第 3 列的表头都是 "a"（表头重复），只读取了第 2 列；如需读取其他列，请改成不同的表头后重新导入',
        '提示: 另有 3 组表头重复，每组只读取了第一列；如需读取其他列，请改成不同的表头后重新导入',
        '提示: 第 4 列的表头为空，未读取该列；如需读取，请填写表头后重新导入',
        '缺少第 5 列: Jmax',
      ],
    }
    expect(positionalNotes(validation, null)).toEqual([validation.header_errors[0]])
    expect(positionalNotes(validation, columns)).toEqual([validation.header_errors[0], ...columnNameNotes(columns)])
  })

  it('bounds its notes: twenty repeated texts one by one, then how many more', () => {
    const many = fileColumns({
      headers: [],
      data: [],
      columns: Array.from({ length: 60 }, (_, i) => ({ column: i + 1, header: `h${i >> 1}`, key: i % 2 ? null : `h${i >> 1}`, cells: [] })),
    })
    const notes = columnNameNotes(many)
    expect(notes).toHaveLength(21)
    expect(notes[20]).toBe('提示: 另有 10 组表头重复，各列都已读取，后面的列按列号区分显示；如需其他名称，请改成不同的表头后重新导入')
  })

  it.each<[string, string, string]>([
    ['a short header whole', 'release', '"release"'],
    ['a line break shown, the quote marks as written', 'a"b\r\nc\nd', '"a"b↵c↵d"'],
    ['cut after 60 characters', 'x'.repeat(61), `"${'x'.repeat(60)}…"`],
    ['never inside an emoji with joiners', `${'x'.repeat(59)}👩‍👩‍👧y`, `"${'x'.repeat(59)}👩‍👩‍👧…"`],
  ])('quotes %s', (_case, header, quoted) => {
    expect(quotedHeader(header)).toBe(quoted)
  })

  it('lists at most five columns', () => {
    expect([columnList([3]), columnList([3, 6]), columnList([2, 4, 5]), columnList([1, 2, 3, 4, 5, 6, 7])]).toEqual([
      '第 3 列',
      '第 3 列和第 6 列',
      '第 2 列、第 4 列和第 5 列',
      '第 1 列、第 2 列、第 3 列、第 4 列、第 5 列等 7 列',
    ])
  })
})

import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import type { IvrtRawRow } from '../../../src/api/command-bridge'
import type { ImportValue } from '../../../src/api/importTypes'
import { headerTime, mapIvrtRows, readNumber, type IvrtSourceFile } from '../../../src/pages/IVRT/mapRows'
import { importedFile } from './fixtures'

/** A file as the import gives it (see importedFile), with the row checks left out. */
function file(headers: string[], lines: ImportValue[][], name = 'run1.csv'): IvrtSourceFile {
  const { validation: _, ...f } = importedFile(headers, lines, { name })
  return f
}

const rowsOf = (f: IvrtSourceFile) => {
  const m = mapIvrtRows(f)
  if (!m.ok) throw new Error(`mapping failed: ${m.message}`)
  return m
}
const messageOf = (f: IvrtSourceFile) => {
  const m = mapIvrtRows(f)
  if (m.ok) throw new Error('mapping succeeded')
  return m.message
}

describe('readNumber', () => {
  it.each<[string, ImportValue, ReturnType<typeof readNumber>]>([
    ['a number', 1.5, { kind: 'number', value: 1.5 }],
    ['a numeric text with blanks', ' 22.3 ', { kind: 'number', value: 22.3 }],
    ['an exponent', '1e-3', { kind: 'number', value: 0.001 }],
    ['null', null, { kind: 'empty' }],
    ['a blank text', '  ', { kind: 'empty' }],
    ['a word', 'abc', { kind: 'not-a-number' }],
    ['hex is no decimal', '0x10', { kind: 'not-a-number' }],
    ['Infinity is no decimal', 'Infinity', { kind: 'not-a-number' }],
    ['a decimal comma', '1,5', { kind: 'not-a-number' }],
    ['a boolean', true, { kind: 'not-a-number' }],
  ])('%s', (_case, cell, expected) => {
    expect(readNumber(cell)).toEqual(expected)
  })
})

describe('headerTime', () => {
  it.each<[string, number | null]>([
    ['0.5', 0.5],
    ['0.5h', 0.5],
    [' 2', 2],
    ['1h', 1],
    ['t1', null],
    ['time', null],
    ['Infinity', null],
    ['', null],
  ])('%j → %j', (header, expected) => {
    expect(headerTime(header)).toBe(expected)
  })
})

describe('mapIvrtRows: columns and layout', () => {
  it('recognises Cell_ID with blanks, Treatment, TIME and Amount as the long layout', () => {
    const m = rowsOf(
      file(
        [' Cell_ID ', 'Treatment', 'TIME', 'Amount'],
        [
          [1, 't', 0.5, 10],
          [1, 'T', 1, 20],
          [2, 'R', 0.5, 11],
        ],
      ),
    )
    expect(m.layout).toBe('long')
    expect(m.rows).toEqual([
      { cellId: 1, treat: 'T', timePoints: [0.5, 1], cumulativeRelease: [10, 20] },
      { cellId: 2, treat: 'R', timePoints: [0.5], cumulativeRelease: [11] },
    ])
  })

  it.each([
    ['cellid', 'treat'],
    ['CELL', 'TREATMENT'],
    ['cell_id', ' treat'],
  ])('finds the cell column %j and the label column %j', (cell, treat) => {
    expect(mapIvrtRows(file([cell, treat, '0.5', '1'], [[1, 'T', 1, 2]])).ok).toBe(true)
  })

  it.each([
    [['id', 'treat', '0.5', '1']],
    [['cell_id', 'group', '0.5', '1']],
  ])('without a cell or label column the file fails: %j', (headers) => {
    expect(messageOf(file(headers, [[1, 'T', 1, 2]]))).toBe('文件 run1.csv 缺少必需列: cell_id, treat')
  })

  it('reads a file with "time" but no release column in the wide layout, "time" being no time column', () => {
    const m = rowsOf(file(['cell_id', 'treat', 'time', '1', '2'], [[1, 'T', 'x', 5, 7]]))
    expect(m.layout).toBe('wide')
    expect(m.rows[0].timePoints).toEqual([1, 2])
  })

  it('reads headers "0.5h", "1h", "2h" as times and sorts columns given as 2, 0.5, 1', () => {
    expect(rowsOf(file(['cell_id', 'treat', '0.5h', '1h', '2h'], [[1, 'T', 1, 2, 3]])).rows[0].timePoints).toEqual([0.5, 1, 2])
    const m = rowsOf(file(['cell_id', 'treat', '2', '0.5', '1'], [[1, 'T', 30, 10, 20]]))
    expect(m.rows[0]).toEqual({ cellId: 1, treat: 'T', timePoints: [0.5, 1, 2], cumulativeRelease: [10, 20, 30] })
  })

  it('fails a wide file with one numeric header', () => {
    expect(messageOf(file(['cell_id', 'treat', '0.5', 'note'], [[1, 'T', 1, 'x']]))).toBe(
      '文件 run1.csv 未检测到足够的时间点列（至少需要2个数字列头）',
    )
  })

  it('does not take the area column as a time column, and sends the area when there is one', () => {
    const m = rowsOf(file(['cell_id', 'treat', 'Area', '1', '2'], [[1, 'T', 1.767, 5, 7]]))
    expect(m.rows[0]).toEqual({ cellId: 1, treat: 'T', timePoints: [1, 2], cumulativeRelease: [5, 7], area: 1.767 })
  })

  it('sends no area without an area column', () => {
    expect('area' in rowsOf(file(['cell_id', 'treat', '1', '2'], [[1, 'T', 5, 7]])).rows[0]).toBe(false)
  })
})

describe('mapIvrtRows: every column of the file with its own values', () => {
  it.each<[string, string[], ImportValue[], number[], number[]]>([
    // both "1" columns are time points, in file order: six points per cell
    ['a repeated time', ['cell_id', 'treat', '0.5', '1', '1', '2', '3', '4'], [1, 'T', 5, 10.1, 9.6, 14, 17, 20], [0.5, 1, 1, 2, 3, 4], [5, 10.1, 9.6, 14, 17, 20]],
    // sorted by time; the equal times keep their order in the file, not their values' order
    ['a repeated time out of order', ['cell_id', 'treat', '2', '1', '0.5', '1'], [1, 'T', 14, 10.1, 5, 9.6], [0.5, 1, 1, 2], [5, 10.1, 9.6, 14]],
  ])('wide layout with %s', (_case, headers, line, timePoints, cumulativeRelease) => {
    const m = rowsOf(file(headers, [line, [2, 'R', ...line.slice(2)]]))
    expect(m.layout).toBe('wide')
    expect(m.rows).toEqual([
      { cellId: 1, treat: 'T', timePoints, cumulativeRelease },
      { cellId: 2, treat: 'R', timePoints, cumulativeRelease },
    ])
  })

  it.each<[string, string[], ImportValue[], Partial<IvrtRawRow>]>([
    ['long: the first of two release columns', ['cell_id', 'treat', 'time', 'release', 'release'], [1, 'T', 1, 10, 99], { timePoints: [1], cumulativeRelease: [10] }],
    ['long: the first of two time columns', ['cell_id', 'treat', 'time', 'release', 'Time'], [1, 'T', 1, 10, 7], { timePoints: [1], cumulativeRelease: [10] }],
    ['wide: the first of two cell columns', ['cell_id', 'treat', '1', '2', 'cell_id'], [1, 'T', 5, 7, 9], { cellId: 1 }],
    ['wide: the first of two label columns', ['cell_id', 'treat', '1', '2', 'Treatment'], [1, 'T', 5, 7, 'R'], { treat: 'T' }],
    ['wide: the first of two area columns', ['cell_id', 'treat', 'area', '1', '2', 'area'], [1, 'T', 2, 5, 7, 4], { area: 2, timePoints: [1, 2] }],
  ])('reads the first column of a name, %s', (_case, headers, line, expected) => {
    expect(rowsOf(file(headers, [line])).rows[0]).toMatchObject(expected)
  })

  it('names a later column of a repeated time by its place', () => {
    const headers = ['cell_id', 'treat', '0.5', '1', '1']
    expect(messageOf(file(headers, [[1, 'T', 5, 10, null]]))).toBe('文件 run1.csv 第 2 行“1（第 5 列）”列的释放量为空，请填写数值（确为 0 时请填写 0）')
  })
})

describe('mapIvrtRows: labels, groups and dropped lines', () => {
  it('upper-cases labels and sends an empty label as "NULL"', () => {
    const m = rowsOf(
      file(
        ['cell_id', 'treat', '1', '2'],
        [
          [1, 'r', 5, 7],
          [2, null, 5, 7],
          [3, 'ß', 5, 7],
        ],
      ),
    )
    expect(m.rows.map((r) => r.treat)).toEqual(['R', 'NULL', 'SS'])
  })

  it('groups long lines by cell and label, in the order of first appearance, keeping repeated times', () => {
    const m = rowsOf(
      file(
        ['cell_id', 'treat', 'time', 'release'],
        [
          [1, 'T', 1, 10],
          [1, 'R', 1, 11],
          [1, 't', 1, 12],
          [1, 'T', 0.5, 13],
        ],
      ),
    )
    expect(m.rows).toEqual([
      { cellId: 1, treat: 'T', timePoints: [1, 1, 0.5], cumulativeRelease: [10, 12, 13] },
      { cellId: 1, treat: 'R', timePoints: [1], cumulativeRelease: [11] },
    ])
  })

  it('takes the area of the first line of a long group', () => {
    const m = rowsOf(
      file(
        ['cell_id', 'treat', 'time', 'release', 'area'],
        [
          [1, 'T', 1, 10, 2],
          [1, 'T', 2, 20, 3],
        ],
      ),
    )
    expect(m.rows[0].area).toBe(2)
  })

  it.each<[string, string[], ImportValue[], ImportValue[]]>([
    ['long', ['cell_id', 'treat', 'time', 'release'], [1, 'T', 1, 10], ['均值', 'T', 1, 10]],
    ['wide', ['cell_id', 'treat', '1', '2'], [1, 'T', 5, 7], ['合计', 'T', 5, 7]],
  ])('drops %s lines whose cell number is a text that is not a number', (_layout, headers, kept, dropped) => {
    expect(rowsOf(file(headers, [kept, dropped])).rows.map((r) => r.cellId)).toEqual([1])
  })

  it('reads numeric texts in number cells', () => {
    const m = rowsOf(file(['cell_id', 'treat', '1', '2'], [['3', 'T', '5.5', ' 7 ']]))
    expect(m.rows[0]).toEqual({ cellId: 3, treat: 'T', timePoints: [1, 2], cumulativeRelease: [5.5, 7] })
  })
})

describe('mapIvrtRows: no value is made up', () => {
  const LONG = ['cell_id', 'treat', 'time', 'release']
  const WIDE = ['cell_id', 'treat', '0.5', '1']
  it.each<[string, string[], ImportValue[], string]>([
    ['an empty wide release', WIDE, [1, 'T', 10, null], '文件 run1.csv 第 3 行“1”列的释放量为空，请填写数值（确为 0 时请填写 0）'],
    ['a wide release that is no number', WIDE, [1, 'T', 'n/a', 5], '文件 run1.csv 第 3 行“0.5”列的释放量不是数字（n/a），请改为数值'],
    ['an empty long time', LONG, [1, 'T', null, 5], '文件 run1.csv 第 3 行“time”列的时间为空，请填写数值（确为 0 时请填写 0）'],
    ['a long time that is no number', LONG, [1, 'T', 'x', 5], '文件 run1.csv 第 3 行“time”列的时间不是数字（x），请改为数值'],
    ['a blank long release', LONG, [1, 'T', 1, ' '], '文件 run1.csv 第 3 行“release”列的释放量为空，请填写数值（确为 0 时请填写 0）'],
    ['a boolean release', LONG, [1, 'T', 1, false], '文件 run1.csv 第 3 行“release”列的释放量不是数字（false），请改为数值'],
    ['an empty cell number', LONG, [null, 'T', 1, 5], '文件 run1.csv 第 3 行“cell_id”列的扩散池编号为空，请填写编号'],
    ['a cell number with a fraction', WIDE, [1.5, 'T', 1, 2], '文件 run1.csv 第 3 行“cell_id”列的扩散池编号 1.5 不是有效整数，请填写整数编号'],
    ['a cell number beyond 32 bits', WIDE, [2147483648, 'T', 1, 2], '文件 run1.csv 第 3 行“cell_id”列的扩散池编号 2147483648 不是有效整数，请填写整数编号'],
    ['a logical cell number TRUE', LONG, [true, 'T', 1, 5], '文件 run1.csv 第 3 行“cell_id”列的扩散池编号是逻辑值 TRUE，不是有效整数，请填写整数编号'],
    ['a logical cell number FALSE', WIDE, [false, 'T', 1, 2], '文件 run1.csv 第 3 行“cell_id”列的扩散池编号是逻辑值 FALSE，不是有效整数，请填写整数编号'],
  ])('rejects the file at %s, naming the first such cell', (_case, headers, bad, message) => {
    const good: ImportValue[] = headers === LONG ? [1, 'T', 0.5, 1] : [1, 'T', 1, 2]
    expect(messageOf(file(headers, [good, bad, bad]))).toBe(message)
  })

  it.each<[string, ImportValue, string]>([
    ['empty', null, '文件 run1.csv 第 2 行“area”列的扩散面积为空，请填写大于 0 的面积，或删除该列（默认面积为 1.0）'],
    ['not a number', 'abc', '文件 run1.csv 第 2 行“area”列的扩散面积不是数字（abc），请填写大于 0 的面积，或删除该列（默认面积为 1.0）'],
    ['zero', 0, '文件 run1.csv 第 2 行“area”列的扩散面积为 0，面积必须大于 0，请更正'],
    ['negative', -1.5, '文件 run1.csv 第 2 行“area”列的扩散面积为 -1.5，面积必须大于 0，请更正'],
  ])('rejects an area that is %s', (_case, area, message) => {
    expect(messageOf(file(['cell_id', 'treat', 'area', '1', '2'], [[1, 'T', area, 5, 7]]))).toBe(message)
  })

  it('counts explicit zeros as values', () => {
    const m = rowsOf(file(['cell_id', 'treat', '0', '1'], [[1, 'T', 0, 5]]))
    expect(m.rows[0]).toEqual({ cellId: 1, treat: 'T', timePoints: [0, 1], cumulativeRelease: [0, 5] })
  })

  it('names the file row of the import, counting rows the import left out', () => {
    const f = file(['cell_id', 'treat', '1', '2'], [
      [1, 'T', 5, 7],
      [2, 'T', 5, null],
    ])
    f.validation = {
      row_validations: [
        { row_index: 1, status: 'header', errors: [] },
        { row_index: 2, status: 'invalid', errors: [] },
        { row_index: 3, status: 'skipped', errors: [] },
        { row_index: 4, status: 'invalid', errors: [] },
      ],
    }
    expect(messageOf(f)).toContain('第 4 行“2”列')
  })
})

describe('mapIvrtRows on the six-by-six fixture', () => {
  it('gives back the cells of the native test data from their long-layout CSV', () => {
    const csv = readFileSync(join(__dirname, '../../e2e/fixtures/ivrt-six-by-six-long.csv'), 'utf8')
    const [head, ...lines] = csv.trim().split('\n')
    const headers = head.split(',')
    const data = lines.map((l) => Object.fromEntries(l.split(',').map((v, i) => [headers[i], i === 1 ? v : Number(v)])))
    const native = JSON.parse(readFileSync(join(__dirname, '../../../../tests/native/ivrt/data/six_by_six.json'), 'utf8'))
    const expected = native.data.map((c: Record<string, unknown>) => ({
      cellId: c.cell_id,
      treat: c.treat,
      timePoints: c.time_points,
      cumulativeRelease: c.cumulative_release,
      area: c.area,
    }))
    const m = rowsOf({ name: 'six.csv', headers, data })
    expect(m.layout).toBe('long')
    expect(m.rows).toEqual(expected)
  })
})

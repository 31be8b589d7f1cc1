// The t-test page's tables and runs without a window: cells that hold numbers, header detection,
// the effective table, group values, parameter checks, the per-file test and its failure texts.
import { describe, expect, it } from 'vitest'
import {
  cellNumber,
  detectRowConfiguration,
  effectiveTable,
  gridRow,
  groupValues,
  ignoredRowsText,
  numericColumns,
  shiftConfigurations,
  withHeaderRow,
  withIgnoreToggled,
  type EffectiveTable,
  type TableFile,
} from '../../../src/pages/TTest/table'
import {
  checkFileParameters,
  columnDefaults,
  historyEntryOfRun,
  leftOutLines,
  leftOutMessage,
  resolveParameters,
  resultSummaryLine,
  runAll,
  runMessage,
  runWarning,
  type FileTestParameters,
  type LeftOutCell,
} from '../../../src/pages/TTest/runs'
import { storedResult } from '../../../src/pages/TTest/historyRecord'
import { independentTTest, oneSampleTTest, pairedTTest } from '../../../src/stats'

const file = (headers: string[], rows: unknown[][], name = 'a.csv'): TableFile => ({
  name,
  headers,
  data: rows.map((r) => Object.fromEntries(headers.map((h, i) => [h, r[i]]).filter(([, v]) => v !== undefined))),
})
const tableOf = (f: TableFile, config = detectRowConfiguration(f)) => effectiveTable(f, config)
/** The data rows of a table, each as its cells in column order. */
const rowsOf = (t: EffectiveTable) => t.rowPositions.map((_p, k) => t.columns.map((name) => t.column(name)!(k)))

const params = (over: Partial<FileTestParameters> = {}): FileTestParameters => ({
  alpha: 0.05,
  mu0: 0,
  selectedColumn: '',
  valueColumn: '',
  groupColumn: '',
  group1Value: '',
  group2Value: '',
  pairedColumn1: '',
  pairedColumn2: '',
  ...over,
})

describe('cells that hold a number', () => {
  it.each([
    [3.5, 3.5],
    [true, 1],
    [false, 0],
    [' 12 ', 12],
    ['-1.5e2', -150],
    ['0x1F', 31],
    ['0b101', 5],
    ['.5', 0.5],
    ['', null],
    ['   ', null], // blank text is no value, not 0
    ['\t', null],
    ['n/a', null],
    ['1,5', null],
    ['Infinity', null], // only finite numbers count
    ['-Infinity', null],
    [null, null],
    [undefined, null],
    [Number.NaN, null],
  ])('%j holds %j', (cell, wanted) => {
    expect(cellNumber(cell)).toBe(wanted)
  })
})

describe('header detection and the effective table', () => {
  it('reads numeric header texts over numeric data as data', () => {
    const f = file(['1', '2', '3'], [[4, 5, 6], [7, 8, 9]])
    expect(detectRowConfiguration(f)).toEqual({ headerRow: -1, ignoredRows: [] })
    const t = tableOf(f)
    expect(t.columns).toEqual(['列 1', '列 2', '列 3'])
    expect(rowsOf(t)).toEqual([['1', '2', '3'], [4, 5, 6], [7, 8, 9]])
  })

  it('keeps the header row when a numeric first-row cell sits under a text header', () => {
    expect(detectRowConfiguration(file(['id', '2', 'x'], [[1, 2, 'a']])).headerRow).toBe(0)
    // numbers only under numeric headers, text elsewhere: still data
    expect(detectRowConfiguration(file(['name', '5'], [['a', 7]])).headerRow).toBe(-1)
    // a boolean first-row cell is not numeric; no header without data rows unless all are numbers
    expect(detectRowConfiguration(file(['1', 'x'], [[true, 'b']])).headerRow).toBe(0)
    expect(detectRowConfiguration(file(['1', '2.5'], [])).headerRow).toBe(-1)
    expect(detectRowConfiguration(file([], [])).headerRow).toBe(0)
  })

  it('names blank header cells, keeps rows above a chosen header, and tells a repeated name apart by its column', () => {
    const f = file(['a', 'b', 'c'], [['x', ' ', 'x'], [1, 2, 3], [4, 5, 6]])
    const t = effectiveTable(f, { headerRow: 1, ignoredRows: [] })
    expect(t.columns).toEqual(['x', '列 2', 'x（第 3 列）'])
    expect(t.rowPositions).toEqual([0, 2, 3])
    expect(rowsOf(t)).toEqual([['a', 'b', 'c'], [1, 2, 3], [4, 5, 6]])
    const skipped = effectiveTable(f, { headerRow: 1, ignoredRows: [0, 3] })
    expect(skipped.rowPositions).toEqual([2])
  })

  it('lists numeric columns and group values sorted by character code', () => {
    const f = file(['v', 'g', 's'], [[1, 2, 'n/a'], [' ', 10, ''], [3, 1, null], [4, '', 'x']])
    const t = tableOf(f)
    expect(numericColumns(t)).toEqual(['v', 'g'])
    expect(groupValues(t, 'g')).toEqual(['1', '10', '2'])
    expect(groupValues(t, '')).toEqual([])
  })

  it('edits row roles: a new header leaves the ignored rows, the header row cannot be ignored', () => {
    let c = { headerRow: 0, ignoredRows: [] as number[] }
    c = withIgnoreToggled(c, 3)
    c = withIgnoreToggled(c, 1)
    expect(ignoredRowsText(c)).toBe('第 2、4 行')
    expect(withIgnoreToggled(c, 0)).toBe(c)
    c = withHeaderRow(c, 3)
    expect(c).toEqual({ headerRow: 3, ignoredRows: [1] })
    expect(withIgnoreToggled(c, 1).ignoredRows).toEqual([])
  })

  it('moves the configurations of later files down when a file is removed', () => {
    const a = { headerRow: 0, ignoredRows: [] }
    const c = { headerRow: 2, ignoredRows: [1] }
    const shifted = shiftConfigurations(new Map([[0, a], [1, { headerRow: -1, ignoredRows: [] }], [2, c]]), 1)
    expect([...shifted]).toEqual([[0, a], [1, c]])
  })
})

describe('parameters and checks', () => {
  it('fills empty choices from the current values but keeps a remembered empty μ₀', () => {
    const current = params({ mu0: 5, selectedColumn: 'v', alpha: 0.01 })
    expect(resolveParameters(undefined, current)).toEqual(current)
    const r = resolveParameters(params({ mu0: '', selectedColumn: '', valueColumn: 'w', alpha: 0.1 }), current)
    expect([r.mu0, r.selectedColumn, r.valueColumn, r.alpha]).toEqual(['', 'v', 'w', 0.1])
  })

  it('reports every problem of a file', () => {
    const t = tableOf(file(['v', 'g', 'w'], [[1, 'a', 'x'], [2, 'b', 'y']]))
    expect(checkFileParameters(t, params({ mu0: '' }), 'one-sample')).toEqual(['未选择分析变量', '未设置检验值 (μ₀)'])
    expect(checkFileParameters(t, params({ selectedColumn: 'z' }), 'one-sample')).toEqual(['分析变量列 "z" 在此文件中不存在'])
    expect(checkFileParameters(t, params({ selectedColumn: 'w' }), 'one-sample')).toEqual(['列 "w" 没有有效的数值数据'])
    expect(checkFileParameters(t, params({ selectedColumn: 'v' }), 'one-sample')).toEqual([])
    expect(checkFileParameters(t, params({ groupColumn: 'q', group1Value: 'a', group2Value: 'a' }), 'independent')).toEqual([
      '未选择数值变量',
      '分组变量列 "q" 在此文件中不存在',
      '组1与组2不能相同',
    ])
    expect(checkFileParameters(t, params({ pairedColumn1: 'v', pairedColumn2: 'v' }), 'paired')).toEqual(['配对变量1与配对变量2不能是同一列'])
    expect(checkFileParameters(tableOf(file(['v'], [])), params(), 'paired')).toEqual(['文件无有效数据行'])
  })

  it('applies the column defaults', () => {
    const current = { selectedColumn: 'b', valueColumn: 'zz', pairedColumn1: '', pairedColumn2: 'a' }
    expect(columnDefaults(['a', 'b'], current)).toEqual({ selectedColumn: 'b', valueColumn: 'a', pairedColumn1: 'a', pairedColumn2: 'a' })
    expect(columnDefaults(['a'], { ...current, pairedColumn2: 'q' }).pairedColumn2).toBe('')
    expect(columnDefaults([], current)).toEqual({ selectedColumn: '', valueColumn: '', pairedColumn1: '', pairedColumn2: '' })
  })
})

describe('the table reads the cells the preview shows', () => {
  it.each([
    ['header texts as names', ['x', 'y'], [[1, 'a'], [2, undefined], ['<LOQ', 3]], { headerRow: 0, ignoredRows: [] }, [1, 2, 3]],
    ['ignored rows', ['x', 'y'], [[1, 'a'], [2, 'b'], [3, 'c']], { headerRow: 0, ignoredRows: [2, 3] }, [1]],
    ['a header that every object answers to', ['constructor', 'y'], [[undefined, 1], [2, 2]], { headerRow: 0, ignoredRows: [] }, [1, 2]],
    ['no header row', ['1', '2'], [[3, 4]], { headerRow: -1, ignoredRows: [] }, [0, 1]],
    ['a later header row', ['a', 'b'], [[1, 2], ['p', 'q'], [5, 6]], { headerRow: 2, ignoredRows: [1] }, [0, 3]],
    ['a header row past the end', ['a', 'b'], [[1, 2]], { headerRow: 5, ignoredRows: [] }, [0, 1]],
  ])('%s', (_n, headers, rows, config, positions) => {
    const f = file(headers, rows)
    const t = effectiveTable(f, config)
    expect(t.rowPositions).toEqual(positions)
    expect(rowsOf(t)).toEqual(positions.map((position) => gridRow(f, position)))
  })

  it('keeps a column headed "__proto__" as a column like any other', () => {
    const f = file(['__proto__', 'y'], [[1, 'a'], [null, 'b'], [2.5, 'c']])
    const t = effectiveTable(f, detectRowConfiguration(f))
    expect(t.columns).toEqual(['__proto__', 'y'])
    expect(rowsOf(t).map((r) => r[0])).toEqual([1, null, 2.5])
    expect(numericColumns(t)).toEqual(['__proto__'])
  })
})

describe('runs', () => {
  const sample = file(
    ['值', '组', '后'],
    [[1.5, 'A', 2], [2.5, 2, 2.75], ['  ', 'A', 3], [3.25, 'A', 'n/a'], [4, 2, 4.5], ['x', 'B', 1], [5, 'A', 5.5]],
  )
  const table = tableOf(sample)
  const input = (p: Partial<FileTestParameters>, f: TableFile = sample) => ({ file: f, table: tableOf(f), parameters: params(p) })

  it('feeds only finite numbers to the tests, in record order', () => {
    const { results, messages } = runAll([input({ selectedColumn: '值', mu0: 2 })], 'one-sample')
    expect(messages).toEqual([])
    expect(results[0]).toEqual(oneSampleTTest({ data: [1.5, 2.5, 3.25, 4, 5], mu0: 2, alpha: 0.05, variableName: '值' }))

    const independent = runAll([input({ valueColumn: '值', groupColumn: '组', group1Value: 'A', group2Value: '2' })], 'independent')
    expect(independent.results[0]).toEqual(
      independentTTest({ group1: [1.5, 3.25, 5], group2: [2.5, 4], alpha: 0.05, group1Name: 'A', group2Name: '2', variableName: '值' }),
    )

    const paired = runAll([input({ pairedColumn1: '值', pairedColumn2: '后', alpha: 0.1 })], 'paired')
    expect(paired.results[0]).toEqual(
      pairedTTest({ data1: [1.5, 2.5, 4, 5], data2: [2, 2.75, 4.5, 5.5], alpha: 0.1, variable1Name: '值', variable2Name: '后', variableName: '值 - 后' }),
    )
    expect(table.rowPositions).toHaveLength(7)
  })

  it('collects the reason of every file that cannot be tested and goes on', () => {
    const thin = file(['值'], [[1], ['  '], ['n/a']], 'thin.csv')
    const outcome = runAll(
      [input({ selectedColumn: '值', mu0: '' }), input({ selectedColumn: '值' }, thin), input({ selectedColumn: '值', mu0: 1 })],
      'one-sample',
    )
    expect(outcome.messages).toEqual(['[a.csv] 缺少检验值 (μ₀)', '[thin.csv] 列 "值" 的有效数值不足2个'])
    expect(outcome.results).toHaveLength(1)
    expect(runWarning(outcome)).toEqual({ message: '部分文件计算失败:\n[a.csv] 缺少检验值 (μ₀)\n[thin.csv] 列 "值" 的有效数值不足2个', title: '部分成功' })

    const failures: [Partial<FileTestParameters>, 'independent' | 'paired', string][] = [
      [{ valueColumn: '值', groupColumn: '组', group1Value: 'A' }, 'independent', '变量或分组参数不完整'],
      [{ valueColumn: '值', groupColumn: '组', group1Value: 'A', group2Value: 'A' }, 'independent', '两个分组值不能相同'],
      [{ valueColumn: '值', groupColumn: '组', group1Value: 'A', group2Value: 'B' }, 'independent', '各组有效数据不足 (每组至少2个)'],
      [{ pairedColumn1: '值' }, 'paired', '变量参数不完整'],
      [{ pairedColumn1: '值', pairedColumn2: '值' }, 'paired', '两个配对变量不能是同一列'],
      [{ pairedColumn1: '值', pairedColumn2: '后' }, 'paired', '有效配对数据不足 (至少需要2对)'],
    ]
    for (const [p, type, reason] of failures) {
      const f = reason.startsWith('有效配对') ? file(['值', '后'], [[1, 2], [3, ' ']]) : sample
      const outcome = runAll([input(p, f)], type)
      expect(outcome.messages).toEqual([`[${f.name}] ${reason}`])
      expect(runWarning(outcome)).toEqual({ message: `所有文件计算失败:\n[${f.name}] ${reason}`, title: '计算失败' })
    }
  })

  it('tells which cells of the columns a test reads were left out, by column, row and value', () => {
    const cells = (p: Partial<FileTestParameters>, type: 'one-sample' | 'independent' | 'paired') =>
      runAll([input(p)], type).leftOut.flatMap((f) => f.cells.map((c) => [f.file, c.column, c.row, c.value]))
    // Grid row 1 holds the header texts, so the k-th data row is row k + 2.
    expect(cells({ selectedColumn: '值', mu0: 2 }, 'one-sample')).toEqual([
      ['a.csv', '值', 4, '  '],
      ['a.csv', '值', 7, 'x'],
    ])
    // Only rows of the two groups count; "x" belongs to group B.
    expect(cells({ valueColumn: '值', groupColumn: '组', group1Value: 'A', group2Value: '2' }, 'independent')).toEqual([['a.csv', '值', 4, '  ']])
    expect(cells({ pairedColumn1: '值', pairedColumn2: '后' }, 'paired')).toEqual([
      ['a.csv', '值', 4, '  '],
      ['a.csv', '后', 5, 'n/a'],
      ['a.csv', '值', 7, 'x'],
    ])
    // A column the file does not have is the failure's matter, not a list of blank cells.
    expect(cells({ selectedColumn: 'none', mu0: 2 }, 'one-sample')).toEqual([])

    const outcome = runAll([input({ pairedColumn1: '值', pairedColumn2: '后' })], 'paired')
    expect(runMessage(outcome, 'paired')).toEqual({
      title: '部分数据未参与计算',
      message: [
        '以下单元格为空或不是数值，未参与计算：',
        '[a.csv] 列 "值" 第 4 行: 空白',
        '[a.csv] 列 "值" 第 7 行: "x"',
        '[a.csv] 列 "后" 第 5 行: "n/a"',
        '配对检验中，任一变量缺值的行整对不参与计算。',
        '如需纳入这些数据，请在原始文件中修正后重新导入。',
      ].join('\n'),
    })
    const thin = file(['值'], [[1], ['<LOQ']], 'thin.csv')
    const both = runAll([input({ selectedColumn: '值', mu0: 2 }), input({ selectedColumn: '值', mu0: 2 }, thin)], 'one-sample')
    expect(runMessage(both, 'one-sample')!.title).toBe('部分成功')
    expect(runMessage(both, 'one-sample')!.message).toBe(
      '部分文件计算失败:\n[thin.csv] 列 "值" 的有效数值不足2个\n\n以下单元格为空或不是数值，未参与计算：\n' +
        '[a.csv] 列 "值" 第 4 行: 空白\n[a.csv] 列 "值" 第 7 行: "x"\n[thin.csv] 列 "值" 第 3 行: "<LOQ"\n如需纳入这些数据，请在原始文件中修正后重新导入。',
    )
    expect(runMessage(runAll([input({ selectedColumn: '后', mu0: 2 }, file(['后'], [[1], [2]]))], 'one-sample'), 'one-sample')).toBeNull()
  })

  it.each([
    ['a run of blank rows is one line', [null, null, null, 3, '', '<LOQ'], ['列 "v" 第 2–4 行: 空白 (3 个)', '列 "v" 第 6 行: 空白', '列 "v" 第 7 行: "<LOQ"']],
    ['rows that are not consecutive are not joined', [null, 1, null], ['列 "v" 第 2 行: 空白', '列 "v" 第 4 行: 空白']],
    ['texts are quoted as they are', [' n/a ', 'Infinity'], ['列 "v" 第 2 行: " n/a "', '列 "v" 第 3 行: "Infinity"']],
  ])('left-out lines: %s', (_n, values, lines) => {
    const cells: LeftOutCell[] = values
      .map((value, k) => ({ column: 'v', row: k + 2, value }))
      .filter((c) => c.value !== 1 && c.value !== 3)
    expect(leftOutLines(cells)).toEqual(lines)
  })

  it('lists a dozen left-out places per file and counts the rest', () => {
    const cells: LeftOutCell[] = Array.from({ length: 30 }, (_, k) => ({ column: 'v', row: 2 * k + 2, value: 'n/a' }))
    const message = leftOutMessage({ leftOut: [{ file: 'big.csv', cells }] }, 'one-sample')!.split('\n')
    expect(message).toHaveLength(1 + 12 + 1 + 1)
    expect(message[13]).toBe('[big.csv] …… 另有 18 处未列出 (共 30 个单元格未参与计算)')
  })

  it('names the history entry after the files and lists only known paths', () => {
    const results = runAll([input({ selectedColumn: '值', mu0: 2 })], 'one-sample').results
    const files = [{ ...sample, path: '/d/a.csv' }, { ...sample, name: 'b.csv' }, { ...sample, name: 'c.csv', path: '/d/c.csv' }]
    expect(historyEntryOfRun(files, results)).toEqual({
      type: 'TTest',
      name: 'a.csv 等 3 个文件',
      status: '已完成',
      fileNames: ['a.csv', 'b.csv', 'c.csv'],
      filePaths: ['/d/a.csv', '/d/c.csv'],
      resultData: results.map(storedResult),
      resultCount: 1,
    })
    expect('filePaths' in historyEntryOfRun([sample], results)).toBe(false)
  })

  it('writes the list line of each kind, also for statistics stored as null', () => {
    const one = oneSampleTTest({ data: [1, 2, 3, 4], mu0: 0, alpha: 0.05, variableName: 'v' })
    expect(resultSummaryLine(one)).toBe(` t = ${one.tStatistic.toFixed(4)} | P = ${one.pValue.toFixed(4)} | 均值差 = 2.5000`)
    const paired = pairedTTest({ data1: [1, 2, 3], data2: [1, 2, 3], alpha: 0.05, variable1Name: 'x', variable2Name: 'y' })
    const stored = JSON.parse(JSON.stringify(paired)) // NaN is stored as null
    expect(resultSummaryLine(stored)).toBe('x vs y | n = 3 对 | t = N/A | P = N/A')
    const ind = independentTTest({ group1: [1, 2, 3, 4], group2: [10, 11, 12, 13.5], alpha: 0.05, group1Name: 'A', group2Name: 'B' })
    expect(resultSummaryLine(ind)).toMatch(/^A vs B \| t = -\d+\.\d{4} \| P = < 0\.001$/)
  })
})

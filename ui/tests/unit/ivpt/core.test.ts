import { readFile } from 'node:fs/promises'
import path from 'node:path'
import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import ExcelJS from 'exceljs'
import JSZip from 'jszip'
import type { IvptDataRow, IvptResult } from '../../../src/api/command-bridge'
import type { ImportedFile } from '../../../src/api/importTypes'
import {
  boundPasses,
  designOf,
  estimateFormed,
  figurePlaces,
  intervalInRange,
  methodOf,
  pointInRange,
  shownResult,
  swrPlaces,
} from '../../../src/pages/IVPT/display'
import { cellLogValue, findIvptColumns, mapImportToIvptData } from '../../../src/pages/IVPT/mapping'
import {
  balancedByLabels,
  hasOwnDonors,
  resultLabelNotice,
  unassignedLabelsOf,
  unassignedLabelsOfFile,
  unassignedLabelText,
} from '../../../src/pages/IVPT/labels'
import { buildIvptFileResult, ivptSkipReasons, runIvptCalculation } from '../../../src/pages/IVPT/run'
import { formatFixed, IVPT_SETTINGS_KEY, storedDecimalPlaces, useIvptSettings } from '../../../src/pages/IVPT/settings'
import { decidingPlaces, thresholdPlaces } from '../../../src/utils/acceptanceLimits'
import { fileResult, ivptResult, NO_INTERVAL, NOTICE, notice, ROW } from './fixtures'

describe('fmt', () => {
  it.each([
    [-0.0000001, 6, '-0'],
    [2, 6, '2'],
    [1.5, 6, '1.5'],
    [0.31452678, 6, '0.314527'],
    [0.5, 0, '1'],
    [-0.5, 0, '-1'],
    [0.125, 2, '0.13'],
    [2.5, 0, '3'],
    [1.005, 2, '1'], // 1.005 is stored just below the tie
    [-0, 3, '0'],
    [-0.00238914, 0, '-0'],
    [1.02876543, 10, '1.02876543'],
    [null, 6, 'N/A'],
    [undefined, 6, 'N/A'],
    [Number.NaN, 6, 'N/A'],
    [Number.POSITIVE_INFINITY, 6, 'N/A'],
    ['1.5', 6, 'N/A'],
  ])('formatFixed(%s, %i) = %s', (value, places, text) => {
    expect(formatFixed(value, places)).toBe(text)
  })

  beforeEach(() => {
    localStorage.clear()
    setActivePinia(createPinia())
  })

  it('reads, clamps and stores the number of decimals', () => {
    const store = (text: string | null) => ({ getItem: () => text })
    expect([null, 'x', '{}', '{"decimalPlaces":null}', '{"decimalPlaces":3}', '{"decimalPlaces":2.6}', '{"decimalPlaces":-4}', '{"decimalPlaces":99}', '{"decimalPlaces":"7"}', '7'].map((t) => storedDecimalPlaces(store(t)))).toEqual(
      [6, 6, 6, 6, 3, 3, 0, 10, 6, 6],
    )
    const settings = useIvptSettings()
    expect(settings.decimalPlaces).toBe(6)
    expect(settings.fmt(0.31452678)).toBe('0.314527')
    settings.setDecimalPlaces(12.2)
    expect(settings.decimalPlaces).toBe(10)
    expect(localStorage.getItem(IVPT_SETTINGS_KEY)).toBe('{"decimalPlaces":10}')
    settings.setDecimalPlaces(2.4)
    expect(settings.fmt(0.31452678)).toBe('0.31')
    expect(settings.fmt(0.31452678, 4)).toBe('0.3145')
  })
})

// ---------------------------------------------------------------- mapping

const VALID = { header_valid: true, invalid_rows: 0 }
/** A valid summary whose rows have these statuses, from the header (row 1) on. */
const withStatuses = (...statuses: string[]) => ({
  ...VALID,
  row_validations: statuses.map((status, k) => ({ row_index: k + 1, status, errors: [] })),
})

function importFile(headers: string[], rows: unknown[][], validation?: Record<string, unknown> | null, name = 'a.csv'): ImportedFile {
  const data = rows.map((r) => Object.fromEntries(headers.map((h, i) => [h, r[i] ?? null]))) as ImportedFile['data']
  return { name, headers, data, validation: validation as ImportedFile['validation'] }
}

describe('mapImportToIvptData', () => {
  it('finds columns by trimmed lower-cased header, treat before treatment', () => {
    expect(findIvptColumns([' Donor ', 'REPLICATE', 'treatment', 'treat', 'AMT', 'jmax', 'LAMT '])).toEqual({
      donor: ' Donor ',
      replicate: 'REPLICATE',
      treat: 'treat',
      amt: 'AMT',
      jmax: 'jmax',
      lamt: 'LAMT ',
    })
  })

  it.each([
    ['a number', 2, 2],
    ['an empty cell', null, 0],
    ['zero', 0, 0],
    ['false', false, 0],
    ['a text number', ' 3 ', 3],
    ['a text', 'x', 0],
  ])('replicate from %s', (_label, cell, replicate) => {
    const rows = mapImportToIvptData(importFile(['donor', 'replicate', 'treat', 'AMT', 'Jmax'], [[1, cell, 'R', 1, 2]]))
    expect(rows[0].replicate).toBe(replicate)
  })

  it('maps the cells under the file headers and sends no log values without their columns', () => {
    const rows = mapImportToIvptData(importFile(['Donor', 'treatment', 'amt', 'JMAX'], [[3, 1, '1.5', true]]))
    expect(rows).toEqual([{ donor: 3, replicate: 0, treat: '1', amt: 1.5, jmax: 1 }])
    expect('lamt' in rows[0]).toBe(false)
  })

  it('sends an empty or unreadable log cell as absent, never as 0', () => {
    expect([null, '', '  ', 'abc', 0, -0.5, '0.25', undefined].map((c) => cellLogValue(c as never))).toEqual([null, null, null, null, 0, -0.5, 0.25, null])
    const rows = mapImportToIvptData(
      importFile(['donor', 'replicate', 'treat', 'AMT', 'Jmax', 'lamt', 'ljmax'], [
        [1, 1, 'R', 2, 3, null, 'n/a'],
        [1, 2, 'T', 2, 3, 0.7, 0],
      ]),
    )
    expect(rows.map((r) => [r.lamt, r.ljmax])).toEqual([
      [null, null],
      [0.7, 0],
    ])
    expect(JSON.stringify(rows[0])).toContain('"lamt":null')
  })

  it('keeps only the rows that passed the row check', () => {
    const validation = withStatuses('header', 'valid', 'skipped', 'invalid', 'valid')
    const file = importFile(['donor', 'replicate', 'treat', 'AMT', 'Jmax'], [[1], [2], [3], [4]], validation)
    // the fourth row has no validation entry and counts as valid
    expect(mapImportToIvptData(file).map((r) => r.donor)).toEqual([1, 3, 4])
  })

  it('raises the two page errors', () => {
    expect(() => mapImportToIvptData(importFile(['donor', 'replicate', 'AMT', 'Jmax'], [[1, 1, 1, 1]], null, 'x.csv'))).toThrow(
      '文件 x.csv 缺少必需列: donor, treatment, amt, jmax',
    )
    const allInvalid = { ...VALID, row_validations: [{ row_index: 2, status: 'invalid', errors: [] }] }
    expect(() => mapImportToIvptData(importFile(['donor', 'treat', 'AMT', 'Jmax'], [[1, 'R', 1, 1]], allInvalid, 'y.csv'))).toThrow(
      '文件 y.csv 没有有效的数据行,请修正数据后重试',
    )
  })
})

// ---------------------------------------------------------------- run

describe('the notice on rows labelled neither T nor R', () => {
  const one = (row: number, label: string) => ({ count: 1, first: [{ row, label }] })
  it.each([
    ['balanced', one(6, 'R '), true, false, notice(1, `（${ROW(6)} "R "）`, NOTICE.balanced)],
    ['balanced, a donor of its own', one(6, 'X'), true, true, notice(1, `（${ROW(6)} "X"）`, NOTICE.balanced)],
    ['unbalanced', one(6, 'R '), false, false, notice(1, `（${ROW(6)} "R "）`, NOTICE.unbalanced)],
    ['unbalanced, a donor of its own', one(12, 'x'), false, true, notice(1, `（${ROW(12)} "x"）`, NOTICE.unbalancedOwnDonor)],
    // as the file writes it: quote marks and backslashes are not escaped
    ['a quote mark', one(15, 'R"引号\\'), true, false, notice(1, `（${ROW(15)} "R"引号\\"）`, NOTICE.balanced)],
    // characters nobody can see are escaped; blanks stay as they are
    [
      'invisible characters',
      { count: 3, first: [{ row: 3, label: 'R\t' }, { row: 4, label: ' T\u200b' }, { row: 5, label: 'a\u0000\r\n' }] },
      true,
      false,
      notice(3, `（${ROW(3)} "R\\t"、${ROW(4)} " T\\u200b"、${ROW(5)} "a\\u0000\\r\\n"）`, NOTICE.balanced),
    ],
    [
      'a cut label and more rows than named',
      { count: 7, first: [{ row: 1048576, label: 'Y'.repeat(32), cut: true as const }] },
      false,
      false,
      notice(7, `（${ROW(1048576)} "${'Y'.repeat(32)}…" 等）`, NOTICE.unbalanced),
    ],
    ['no row named (a damaged record)', { count: 2, first: [] }, false, false, notice(2, '', NOTICE.unbalanced)],
  ])('%s', (_name, found, balanced, ownDonors, expected) => {
    expect(unassignedLabelText(found, { balanced, ownDonors })).toBe(expected)
  })
})

describe('rows whose label counts as neither product', () => {
  // Labels upper-cased with the full case mapping and compared whole, never trimmed.
  const labels: Array<[unknown, boolean]> = [
    ['T', false],
    ['t', false],
    ['r', false],
    ['R ', true],
    [' T', true],
    ['T1', true],
    ['REF', true],
    ['ß', true],
    ['ｔ', true],
    [null, true],
    [1, true],
  ]
  // Row 3 of the file is empty (skipped), so the data rows sit on rows 2 and 4 onwards.
  const rowIndex = (k: number) => (k === 0 ? 2 : k + 3)
  const file = {
    name: 'f.csv',
    headers: ['donor', 'replicate', 'Treatment ', 'AMT', 'Jmax'],
    data: labels.map(([label], k) => ({ donor: k + 1, replicate: 1, 'Treatment ': label, AMT: 1, Jmax: 1 })),
    validation: {
      row_validations: [
        { row_index: 1, status: 'header', errors: [] },
        ...labels.map((_l, k) => ({ row_index: rowIndex(k), status: 'valid', errors: [] })),
        { row_index: 3, status: 'skipped', errors: [] },
      ],
    },
  }

  it('counts them, names the first five with the row in the file, and says what happens to them', () => {
    const named = unassignedLabelsOfFile(file as never)!
    const expected = labels.flatMap(([label, neither], k) => (neither ? [{ row: rowIndex(k), label: label === null ? '' : String(label) }] : []))
    expect(named.found).toEqual({ count: expected.length, first: expected.slice(0, 5) })
    // one row per donor: the T and R rows all count 1; each other label is a donor of its own
    expect(named.context).toEqual({ balanced: true, ownDonors: true })
    expect(unassignedLabelText(named.found, named.context)).toBe(
      notice(8, `（${ROW(6)} "R "、${ROW(7)} " T"、${ROW(8)} "T1"、${ROW(9)} "REF"、${ROW(10)} "ß" 等）`, NOTICE.balanced),
    )
    // the same comparison as the rows sent: the test and reference rows keep their labels
    expect(mapImportToIvptData(file as never).map((r) => r.treat).slice(0, 4)).toEqual(['T', 't', 'r', 'R '])
  })

  it('names only rows the calculation keeps and cuts long labels', () => {
    const rows: IvptDataRow[] = [
      { donor: 1, replicate: 1, treat: 'X', amt: 0, jmax: 1 }, // no log value for AMT: dropped by the calculation
      { donor: 1, replicate: 2, treat: 'X', amt: 0, jmax: 1, lamt: -0.5 }, // a supplied log value keeps it
      { donor: 1, replicate: 3, treat: 'R\t', amt: 1, jmax: 1, ljmax: null },
      { donor: 1, replicate: 4, treat: 'Y'.repeat(40), amt: 1, jmax: 1 },
      { donor: 1, replicate: 5, treat: 'Z', amt: 1, jmax: Number.POSITIVE_INFINITY },
    ]
    const found = unassignedLabelsOf(rows, [2, 3, 4, 5, 6])
    expect(found).toEqual({ count: 3, first: [{ row: 3, label: 'X' }, { row: 4, label: 'R\t' }, { row: 5, label: 'Y'.repeat(32), cut: true }] })
  })

  it.each([
    // two donors, two T and two R each
    ['balanced', ['R', 'R', 'T', 'T', 'R', 'R', 'T', 'T'], true],
    // one "R " turns it unbalanced: donor 2 has one R and two T
    ['one "R "', ['R', 'R', 'T', 'T', 'R ', 'R', 'T', 'T'], false],
    // an extra row of another label leaves the counts of T and R as they were
    ['an extra "X"', ['R', 'R', 'T', 'T', 'R', 'R', 'T', 'T', 'X'], true],
  ])('the design of %s is balanced: %s', (_name, treats, balanced) => {
    const rows = treats.map((treat, k) => ({ donor: k < 4 ? 1 : 2, replicate: 1, treat, amt: 1, jmax: 1 }))
    expect(balancedByLabels(rows)).toBe(balanced)
  })

  it.each([
    ['an "X" beside T and R rows', [[1, 'R'], [1, 'T'], [1, 'X']], false],
    ['a donor with "X" rows only', [[1, 'R'], [1, 'T'], [2, 'X'], [2, 'r ']], true],
    ['no other label', [[1, 'R'], [2, 't']], false],
  ])('%s: a donor of its own %s', (_name, rows, own) => {
    expect(hasOwnDonors(rows.map(([donor, treat]) => ({ donor: donor as number, treat: treat as string })))).toBe(own)
  })

  it('takes a donor whose test and reference rows the calculation drops as a donor of its own', () => {
    const headers = ['donor', 'replicate', 'treat', 'AMT', 'Jmax']
    const rows = [
      [1, 1, 'R', 1, 1],
      [1, 1, 'T', 1, 1],
      [2, 1, 'T', 0, 1], // no log value for AMT: dropped
      [2, 1, 'X', 1, 1],
    ]
    expect(unassignedLabelsOfFile(importFile(headers, rows, null, 'd.csv') as never)!.context).toEqual({ balanced: true, ownDonors: true })
  })

  it('finds nothing without a treat column or when every label is T or R', () => {
    expect(unassignedLabelsOfFile({ ...file, data: file.data.slice(0, 3), validation: null } as never)).toBeNull()
    expect(unassignedLabelsOfFile({ ...file, headers: ['donor', 'replicate', 'AMT', 'Jmax'] } as never)).toBeNull()
  })
})

describe('runIvptCalculation', () => {
  const HEADERS = ['donor', 'replicate', 'treat', 'AMT', 'Jmax']
  const reply = (pointEst: number | null, pass = true): IvptResult[] => [
    ivptResult({ pointEst, beConclusion: pass }),
    ivptResult({ endpoint: 'Jmax', pointEst: 0.95, beConclusion: true }),
  ]

  function setup(answers: Array<IvptResult[] | string>, confirmAnswer = true) {
    const calls: IvptDataRow[][] = []
    const messages: Array<[string, string, string | undefined]> = []
    const records: unknown[] = []
    let shown: unknown[] = []
    const dialog = {
      confirm: vi.fn(async (m: string, t?: string) => (messages.push(['confirm', m, t]), confirmAnswer)),
      warning: vi.fn(async (m: string, t?: string) => (messages.push(['warning', m, t]), true)),
      error: vi.fn(async (m: string, t?: string) => (messages.push(['error', m, t]), true)),
    }
    const deps = {
      calculate: async (rows: IvptDataRow[]) => {
        calls.push(rows)
        const a = answers.shift()!
        if (typeof a === 'string') throw new Error(a)
        return a
      },
      dialog,
      addRecord: (r: unknown) => (records.push(r), 'h1'),
      decimalPlaces: () => 4,
      show: (r: unknown[]) => (shown = r),
      setRunning: () => {},
    }
    return { deps, calls, messages, records, shown: () => shown }
  }

  it('skips files with validation errors after asking, and names the reasons', async () => {
    expect(ivptSkipReasons({ validation: { header_valid: false, invalid_rows: 2 } } as never)).toEqual(['表头错误', '2行数据有误'])
    expect(ivptSkipReasons({ validation: undefined } as never)).toEqual([])
    const bad = importFile(HEADERS, [[1, 1, 'R', 1, 1]], { header_valid: true, invalid_rows: 1 }, 'bad.csv')
    const good = importFile(HEADERS, [[1, 1, 'R', 1, 1]], VALID, 'good.csv')
    const s = setup([reply(1.0)])
    await runIvptCalculation([bad, good], s.deps as never)
    expect(s.messages[0]).toEqual(['confirm', '以下 1 个文件因数据验证错误将被跳过:\n\nbad.csv (1行数据有误)\n\n是否继续计算其余 1 个文件?', '跳过验证错误的文件'])
    expect(s.calls).toHaveLength(1)
  })

  it('collects mapping and calculation failures into one message and records the run', async () => {
    const files = [
      { ...importFile(HEADERS, [[1, 1, 'R', 1, 1]], VALID, 'a.csv'), path: '/d/a.csv' },
      importFile(['donor', 'AMT'], [[1, 1]], VALID, 'b.csv'),
      importFile(HEADERS, [[1, 1, 'R', 1, 1]], VALID, 'c.csv'),
      importFile(HEADERS, [[1, 1, 'R', 1, 1]], VALID, 'd.csv'),
    ]
    const s = setup([reply(1.077884, true), '', reply(null, false)])
    const outcome = await runIvptCalculation(files, s.deps as never)
    const errors = s.messages.filter((m) => m[0] === 'error')
    expect(errors).toHaveLength(1)
    expect(errors[0][1]).toContain('文件 b.csv 缺少必需列: donor, treatment, amt, jmax')
    expect(errors[0][1]).toContain('文件 c.csv 计算失败: 未知错误')
    expect(outcome!.results.map((r) => [r.fileName, r.tlag, r.jmax, r.pass])).toEqual([
      ['a.csv', '1.0779', '0.9500', true],
      ['d.csv', 'N/A', '0.9500', false],
    ])
    expect(s.shown()).toHaveLength(2)
    expect(s.records).toEqual([
      expect.objectContaining({
        type: 'IVPT',
        name: 'a.csv 等 4 个文件',
        fileNames: ['a.csv', 'b.csv', 'c.csv', 'd.csv'],
        filePaths: ['/d/a.csv'],
        resultCount: 2,
      }),
    ])
  })

  it('gives no result for a reply without both endpoints, and no record when nothing succeeded', async () => {
    const s = setup([[ivptResult()], 'boom'])
    await runIvptCalculation([importFile(HEADERS, [[1, 1, 'R', 1, 1]], VALID, 'a.csv'), importFile(HEADERS, [[1, 1, 'R', 1, 1]], VALID, 'b.csv')], s.deps as never)
    expect(s.shown()).toEqual([])
    expect(s.records).toEqual([])
    expect(s.messages).toEqual([['error', '文件 b.csv 计算失败: boom', '计算错误']])
  })

  it('keeps the rows labelled neither T nor R with the result, through the history and back', async () => {
    const { restoredIvptResults } = await import('../../../src/pages/IVPT/historyRecord')
    const validation = withStatuses('header', 'valid', 'skipped', 'valid', 'valid')
    const rows = [
      [1, 1, 'R', 1, 1],
      [1, 2, 'R ', 1, 1],
      [1, 1, 'T', 1, 1],
    ]
    const unbalanced = (over: Partial<IvptResult> = {}) => [ivptResult({ dataType: 'Unbalanced', ...over }), ivptResult({ endpoint: 'Jmax', dataType: 'Unbalanced', ...over })]
    const s = setup([unbalanced(), unbalanced()])
    const outcome = await runIvptCalculation(
      [importFile(HEADERS, rows, validation, 'a.csv'), importFile(HEADERS, [[1, 1, 'R', 1, 1]], VALID, 'b.csv')],
      s.deps as never,
    )
    const [labelled, plain] = outcome!.results
    expect(labelled.unassignedLabels).toEqual({ count: 1, first: [{ row: 4, label: 'R ' }] })
    expect('unassignedLabels' in plain).toBe(false)
    const text = notice(1, `（${ROW(4)} "R "）`, NOTICE.unbalanced)
    expect(resultLabelNotice(labelled)).toBe(text)

    const stored = JSON.parse(JSON.stringify((s.records[0] as { resultData: unknown[] }).resultData))
    const reopened = restoredIvptResults(stored)
    expect(reopened.map(resultLabelNotice)).toEqual([text, null])
    // a record stored before the rows were kept shows nothing; a damaged one names what it can
    const { unassignedLabels: _kept, ...older } = stored[0]
    expect(resultLabelNotice(restoredIvptResults([older])[0])).toBeNull()
    expect(resultLabelNotice({ ...labelled, unassignedLabels: { count: 2, first: [{ row: '4' }, null] } })).toBe(notice(2, '', NOTICE.unbalanced))
    // a donor of its own is read from the raw rows; without them the notice claims nothing about SWR
    const rawData = [...labelled.details.jmax.rawData!, { donor: 9, replicate: 1, treat: 'X', value: 1, logValue: 0 }]
    const withDonor = { ...labelled, details: { amt: labelled.details.amt, jmax: { ...labelled.details.jmax, rawData } } }
    const withoutRows = { ...labelled, details: { amt: { dataType: 'Unbalanced' }, jmax: { dataType: 'Unbalanced' } } }
    expect([withDonor, withoutRows].map((r) => resultLabelNotice(r as never))).toEqual([
      notice(1, `（${ROW(4)} "R "）`, NOTICE.unbalancedOwnDonor),
      notice(1, `（${ROW(4)} "R "）`, NOTICE.unbalancedOwnDonor),
    ])
    expect([{ count: 0, first: [] }, { count: 1 }, 'x'].map((kept) => resultLabelNotice({ ...labelled, unassignedLabels: kept } as never))).toEqual([null, null, null])
  })

  it('writes the stored point estimates with trailing zeros, N/A without an estimate', () => {
    const r = buildIvptFileResult('x.csv', [ivptResult({ pointEst: 1.5 }), ivptResult({ endpoint: 'Jmax', ...NO_INTERVAL })], 3, new Date(2025, 2, 4, 5, 6, 7))
    expect(r).toMatchObject({ tlag: '1.500', jmax: 'N/A', pass: false, timestamp: '2025-03-04 05:06:07' })
  })
})

// ---------------------------------------------------------------- display rules

describe('display rules', () => {
  it.each([
    [{ swr: 0.294 }, 'SABE'],
    [{ swr: 0.29399999999999993 }, 'ABE'],
    [{ swr: 0.2939 }, 'ABE'],
    [{ swr: null }, 'ABE'],
  ])('method of %o is %s', (r, method) => expect(methodOf(r)).toBe(method))

  it('checks the ranges with both bounds included and missing values failing', () => {
    expect([0.8, 1.25, 0.7999, 1.2501, null].map((p) => pointInRange({ pointEst: p }))).toEqual([true, true, false, false, false])
    expect(intervalInRange({ ci90Lower: 0.8, ci90Upper: 1.25 })).toBe(true)
    expect(intervalInRange({ ci90Lower: null, ci90Upper: 1.0 })).toBe(false)
    expect([0, -0.01, 0.01, null].map((ub) => boundPasses({ ub }))).toEqual([true, true, false, false])
    expect(designOf(undefined, { dataType: 'Unbalanced' })).toBe('Unbalanced')
    expect(designOf({ dataType: '' } as never, undefined)).toBe('Unknown')
  })

  // The calculation counts a figure within 1e-12 (relative) of a limit as on it; the marks agree.
  it('counts a figure beside a limit by rounding only as on it, as the calculation does', () => {
    const inRange = [0.7999999999999996, 1.2500000000000009, 0.8 * (1 - 0.5e-12), 0.8 * (1 - 2e-12), 1.25 * (1 + 2e-12)]
    expect(inRange.map((p) => pointInRange({ pointEst: p }))).toEqual([true, true, true, false, false])
    expect(intervalInRange({ ci90Lower: 0.7999999999999996, ci90Upper: 1.2500000000000009 })).toBe(true)
    expect(intervalInRange({ ci90Lower: 0.8 * (1 - 2e-12), ci90Upper: 1.0 })).toBe(false)
    expect(intervalInRange({ ci90Lower: 0.9, ci90Upper: Number.NaN })).toBe(false)
  })

  // Beside its mark a figure reads on the same side of its limit as the mark: more decimals where
  // the setting's would show a failing figure as the limit itself (or inside it), never fewer.
  it.each<[string, Partial<IvptResult>, number, [string, string, string]]>([
    ['usual figures keep the setting', { pointEst: 1.077884, ci90Lower: 0.920495, ci90Upper: 1.262182 }, 2, ['1.08', '0.92', '1.26']],
    ['a point estimate of 0.7999 shown as 0.8', { pointEst: 0.7999, ci90Lower: 0.7, ci90Upper: 0.9 }, 2, ['0.7999', '0.7', '0.9']],
    ['interval ends shown as their limits', { pointEst: 1, ci90Lower: 0.79995, ci90Upper: 1.2500001 }, 3, ['1', '0.79995', '1.2500001']],
    ['on the limits up to rounding: the usual digits', { pointEst: 0.7999999999999996, ci90Lower: 0.7999999999999996, ci90Upper: 1.2500000000000009 }, 6, ['0.8', '0.8', '1.25']],
    ['0 decimals read a failing 0.7 as 1', { pointEst: 0.7, ci90Lower: 0.6, ci90Upper: 0.9 }, 0, ['0.7', '0.6', '1']],
    ['1 decimal reads a passing 1.25 as 1.3', { pointEst: 1.25, ci90Lower: 1.1, ci90Upper: 1.25 }, 1, ['1.25', '1.1', '1.25']],
    ['a failing 1.26 already reads outside', { pointEst: 1.26, ci90Lower: 1.1, ci90Upper: 1.26 }, 1, ['1.3', '1.1', '1.3']],
    ['missing figures', { pointEst: null, ci90Lower: null, ci90Upper: null }, 2, ['N/A', 'N/A', 'N/A']],
  ])('%s', (_case, figures, places, expected) => {
    const r = ivptResult(figures)
    const p = figurePlaces(r, places)
    expect([formatFixed(r.pointEst, p.pointEst), formatFixed(r.ci90Lower, p.ci90Lower), formatFixed(r.ci90Upper, p.ci90Upper)]).toEqual(expected)
  })

  // sWR chooses the method at 0.294 exactly (at or above: SABE). Beside the method it reads on the
  // method's side at every decimal setting 0 to 10: the setting's decimals where they do, else the
  // fewest that do, the trailing zeros removed as everywhere.
  const below = (text: string) => Number(text) < 0.294
  it.each<[number, string[]]>([
    [0.29399995, ['0', '0.29', '0.29', '0.29399995', '0.29399995', '0.29399995', '0.29399995', '0.29399995', '0.29399995', '0.29399995', '0.29399995']],
    [0.2939, ['0', '0.29', '0.29', '0.2939', '0.2939', '0.2939', '0.2939', '0.2939', '0.2939', '0.2939', '0.2939']],
    [0.294, ['0.3', '0.3', '0.294', '0.294', '0.294', '0.294', '0.294', '0.294', '0.294', '0.294', '0.294']],
    [0.29400001, ['0.3', '0.3', '0.294', '0.294', '0.294', '0.294', '0.294', '0.294', '0.29400001', '0.29400001', '0.29400001']],
  ])('an sWR of %s reads on the side of its method at 0 to 10 decimals', (swr, texts) => {
    const shown = Array.from({ length: 11 }, (_, places) => formatFixed(swr, swrPlaces(swr, places)))
    expect(shown).toEqual(texts)
    expect(shown.map(below)).toEqual(shown.map(() => methodOf({ swr }) === 'ABE'))
  })

  it('holds sWR against 0.294 exactly, where a limit would count rounding as on it', () => {
    const justBelow = 0.29399999999999993
    expect(methodOf({ swr: justBelow })).toBe('ABE')
    expect(formatFixed(justBelow, swrPlaces(justBelow, 6))).toBe('0.2939999999999999')
    // an acceptance limit's tolerance would take it as 0.294 and keep 6 decimals
    expect(decidingPlaces(justBelow, 6, { lower: 0.294 })).toBe(6)
    expect([thresholdPlaces(null, 4, 0.294), thresholdPlaces(Number.NaN, 4, 0.294), formatFixed(null, swrPlaces(null, 4))]).toEqual([4, 4, 'N/A'])
  })

  // The reference-scaled bound passes at 0 or below, exactly: a failing bound never reads 0.
  it.each<[number | null, number, string, boolean]>([
    [1e-9, 6, '0.000000001', false],
    [-1e-9, 6, '-0', true],
    [0, 6, '0', true],
    [0.0394142, 6, '0.039414', false],
    [null, 6, 'N/A', false],
  ])('a bound of %s with %s decimals reads %s', (ub, places, shown, passes) => {
    const r = ivptResult({ ub })
    expect([formatFixed(r.ub, figurePlaces(r, places).ub), boundPasses(r)]).toEqual([shown, passes])
  })

  it('shows the stand-ins of a result without an interval as missing', () => {
    const none = ivptResult(NO_INTERVAL)
    expect(estimateFormed(none)).toBe(false)
    const shown = shownResult(none)
    expect([shown.pointEst, shown.ihat, shown.testMean, shown.refMean, shown.df, shown.se, shown.tValue90]).toEqual([null, null, null, null, null, null, null])
    expect(shown.swr).toBe(none.swr)
    // an interval that is missing for other reasons keeps the estimate
    const nan = ivptResult({ ci90Lower: null, ci90Upper: null, ub: null, se: null })
    expect(shownResult(nan)).toBe(nan)
    expect(fileResult().details.amt.endpoint).toBe('AMT')
  })
})

// ---------------------------------------------------------------- template

describe('input template', () => {
  it('is the committed output of its generator and reads back as the expected sheet', async () => {
    const file = path.resolve(__dirname, '../../../public/templates/ivpt-template.xlsx')
    const committed = new Uint8Array(await readFile(file))
    // @ts-expect-error the generator is a plain script without types
    const { buildIvptTemplate } = await import('../../../scripts/make-ivpt-template.mjs')
    expect(Buffer.from(await buildIvptTemplate()).equals(Buffer.from(committed))).toBe(true)

    const workbook = new ExcelJS.Workbook()
    await workbook.xlsx.load(committed.buffer as ArrayBuffer)
    expect(workbook.worksheets.map((w) => w.name)).toEqual(['Results'])
    const sheet = workbook.getWorksheet('Results')!
    const values = [1, 2, 3].map((r) => (sheet.getRow(r).values as unknown[]).slice(1))
    expect(values).toEqual([
      ['donor', 'replicate', 'treat', 'AMT', 'Jmax'],
      [1, 1, 'R', 1.869307, 0.120483],
      [1, 2, 'R', 0.792866, 0.056757],
    ])
    expect(['B', 'C', 'D', 'E'].map((c) => sheet.getColumn(c).width)).toEqual([12.5, 13.25, 12.9140625, 15.08203125])
    const styles = await (await JSZip.loadAsync(committed)).file('xl/styles.xml')!.async('string')
    expect(styles).toMatch(/<fonts [^>]*><font><sz val="12"\/><name val="宋体"\/>/)
  }, 300_000)
})

// ---------------------------------------------------------------- history records

describe('history records', () => {
  it.each(['balanced', 'unbalanced'])('keep the %s results without donor summaries and rebuild them exactly', async (name) => {
    const { readFileSync } = await import('node:fs')
    const { fromNativeIvptResult } = await import('../../../src/api/command-bridge')
    const { restoredIvptResults, storedIvptResults } = await import('../../../src/pages/IVPT/historyRecord')
    const { reply } = JSON.parse(readFileSync(path.join(__dirname, 'data', `${name}.json`), 'utf8')) as { reply: Record<string, unknown>[] }
    const result = buildIvptFileResult('x.csv', reply.map(fromNativeIvptResult) as IvptResult[], 6)!
    const stored = JSON.parse(JSON.stringify(storedIvptResults([result])))
    expect('donorSummary' in stored[0].details.amt).toBe(false)
    expect(JSON.stringify(stored).length).toBeLessThan(JSON.stringify(result).length)
    // the rebuilt summaries are the calculation's, to the last bit
    expect(restoredIvptResults(stored)).toEqual([result])
  })
})

// Contract between the native commands and the page's declared result types: the committed native
// fixtures go through the command bridge's real wrappers to the real dispatcher (orlune-invoke),
// and every key of every reply, after the bridge's renaming, must have the declared runtime type.
// A type declared as text where a command writes a boolean (or the reverse), a key the command
// writes but the page does not declare, or a declared key the command never writes, fails here.
import { mkdtempSync, readFileSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import ExcelJS from 'exceljs'
import { describe, expect, expectTypeOf, it, vi } from 'vitest'
import * as bridge from '../../src/api/command-bridge'
import * as contract from '../../src/api/contract'
import type { IvptResult, PbeResult } from '../../src/api/contract'
import { problemsOf } from '../../src/api/schema'
import { quotedHeader } from '../../src/components/analysis/importNotes'
import { parsePbeWorkbook } from '../../src/pages/PBE/workbook'

vi.mock('../../src/framework', () => import('./nativeFramework'))

const FIXTURES = join(__dirname, '../../../tests/native')
const fixture = <T>(path: string): T => JSON.parse(readFileSync(join(FIXTURES, path), 'utf8')) as T

type Snake = Record<string, unknown>
const ivrtPageRow = (r: Snake) => ({
  cellId: r.cell_id as number,
  treat: r.treat as string,
  timePoints: r.time_points as number[],
  cumulativeRelease: r.cumulative_release as number[],
  area: r.area as number | null | undefined,
})
const pbePageInput = (i: Snake) => ({
  referenceData: i.reference_data,
  testData: i.test_data,
  stageCount: i.stage_count,
  referenceBatchCount: i.reference_batch_count,
  testBatchCount: i.test_batch_count,
  referenceSamplesPerBatch: i.reference_samples_per_batch,
  testSamplesPerBatch: i.test_samples_per_batch,
})

describe('declared result types', () => {
  // Checked by the type check of the test files; the runtime checks below cover the descriptions.
  it('declare the verdicts as booleans', () => {
    expectTypeOf<IvptResult['beConclusion']>().toEqualTypeOf<boolean>()
    expectTypeOf<PbeResult['isEquivalent']>().toEqualTypeOf<boolean>()
  })
})

describe('calculate_ivpt', () => {
  // One donor only: no degrees of freedom, so the interval values arrive as null.
  const oneDonor = [
    { donor: 1, replicate: 1, treat: 'R', amt: 1.1, jmax: 2 },
    { donor: 1, replicate: 2, treat: 'R', amt: 1.3, jmax: 2.2 },
    { donor: 1, replicate: 1, treat: 'T', amt: 1.2, jmax: 2.1 },
    { donor: 1, replicate: 2, treat: 'T', amt: 1.4, jmax: 2.5 },
  ]
  const cases: [string, object[]][] = [
    ...['worked', 'scaled', 'unbalanced', 'many_donors'].map((n): [string, object[]] => [n, fixture<object[]>(`ivpt/data/${n}.json`)]),
    ['one donor', oneDonor],
  ]

  it.each(cases)('%s: both endpoints match IvptResult', async (_, rows) => {
    const results = await bridge.calculateIvptNative(rows)
    expect(results.map((r) => r.endpoint)).toEqual(['AMT', 'Jmax'])
    for (const r of results) {
      expect(problemsOf(contract.IvptResultSchema, r)).toEqual([])
      // The command always writes both lists.
      expect(Array.isArray(r.rawData) && Array.isArray(r.donorSummary)).toBe(true)
    }
  })

  it('writes null, not a text or a number, where the interval is not formed', async () => {
    const [amt] = await bridge.calculateIvptNative(oneDonor)
    expect(amt.ub).toBeNull()
    expect(typeof amt.beConclusion).toBe('boolean')
  })
})

describe('calculate_ivrt', () => {
  const cases: [string, Snake[]][] = ['six_by_six', 'seven_by_six'].map((n) => [n, fixture<{ data: Snake[] }>(`ivrt/data/${n}.json`).data])
  // One test cell against 39 reference cells: the CV of a single slope is not defined and arrives as null.
  const rows = cases[0][1]
  const refs = rows.filter((r) => r.treat === 'R')
  const oneTest = [rows.find((r) => r.treat === 'T')!, ...Array.from({ length: 39 }, (_, i) => ({ ...refs[i % refs.length], cell_id: 100 + i }))]
  cases.push(['one test cell', oneTest])

  it.each(cases)('%s: the result matches IvrtResult', async (_, rows) => {
    const result = await bridge.calculateIvrtNative(rows.map(ivrtPageRow))
    expect(problemsOf(contract.IvrtResultSchema, result)).toEqual([])
  })

  it('writes null where a value is not finite', async () => {
    const result = await bridge.calculateIvrtNative(oneTest.map(ivrtPageRow))
    expect(result.testCv).toBeNull()
  })

  it('refuses a reference cell without release instead of ratios that are not finite', async () => {
    const still = rows.findIndex((r) => r.treat === 'R')
    const flat = { ...rows[still], cumulative_release: (rows[still].cumulative_release as number[]).map(() => 0) }
    await expect(bridge.calculateIvrtNative(rows.map((r, i) => ivrtPageRow(i === still ? flat : r)))).rejects.toThrow('释放速率(斜率)为 0')
  })
})

describe('calculate_pbe', () => {
  const cases = fixture<{ cases: { name: string; input: Snake }[] }>('pbe/data/worked_cases.json').cases.map((c): [string, Snake] => [c.name, c.input])

  it.each(cases)('%s: the result matches PbeResult', async (_, input) => {
    const result = await bridge.calculatePbeNative(pbePageInput(input))
    expect(problemsOf(contract.PbeResultSchema, result)).toEqual([])
  })
})

describe('read_excel_files', () => {
  it('every readable format matches FileImportResult', async () => {
    const names = ['ivpt.csv', 'ivpt.xlsx', 'ivpt.xls', 'ivpt.xlsb', 'ivpt.ods', 'odd.xlsx', 'odd.xls', 'odd.xlsb', 'odd.ods']
    const results = await bridge.readExcelFilesNative(names.map((n) => join(FIXTURES, 'import/data', n)))
    expect(results.map((r) => r.name)).toEqual(names)
    for (const r of results) expect(problemsOf(contract.FileImportResultSchema, r)).toEqual([])
    // Rows hold nulls, numbers, texts and booleans between them.
    const kinds = new Set(results.flatMap((r) => r.data.flatMap((row) => Object.values(row).map((v) => (v === null ? 'null' : typeof v)))))
    expect([...kinds].sort()).toEqual(['boolean', 'null', 'number', 'string'])
  })
})

describe('read_excel_files: columns the keyed rows cannot give', () => {
  const dir = mkdtempSync(join(tmpdir(), 'orlune-columns-'))
  const family = '\u{1F468}\u200D\u{1F469}\u200D\u{1F467}\u200D\u{1F466}'
  // 61 characters as the user sees them: the note cuts it after the line break.
  const longHeader = 'a'.repeat(58) + family + '\r\nb'

  function csvWithRepeatedAndEmptyHeaders(): string {
    const path = join(dir, 'repeated.csv')
    writeFileSync(path, `"${longHeader}",,x,"${longHeader}"\n1,y,3,4\n,z,,\n`)
    return path
  }

  async function xlsxFromC1(): Promise<string> {
    const book = new ExcelJS.Workbook()
    const sheet = book.addWorksheet('S')
    sheet.getCell('C1').value = 'donor'
    sheet.getCell('E1').value = 'donor'
    sheet.getCell('C2').value = 1
    sheet.getCell('D2').value = 2
    sheet.getCell('E2').value = 3
    const path = join(dir, 'offset.xlsx')
    await book.xlsx.writeFile(path)
    return path
  }

  it('lists every column with a repeated header, an empty CSV header and a sheet table from C1', async () => {
    const plain = join(dir, 'plain.csv')
    writeFileSync(plain, 'donor,replicate\n1,2\n')
    const [csv, xlsx, none] = await bridge.readExcelFilesNative([csvWithRepeatedAndEmptyHeaders(), await xlsxFromC1(), plain])
    for (const r of [csv, xlsx, none]) expect(problemsOf(contract.FileImportResultSchema, r)).toEqual([])
    expect(Object.keys(csv)).toEqual(['name', 'data', 'headers', 'validation', 'columns'])
    expect(csv.columns).toEqual([
      { column: 1, header: longHeader, key: longHeader, cells: null },
      { column: 2, header: null, key: null, cells: ['y', 'z'] },
      { column: 3, header: 'x', key: 'x', cells: null },
      { column: 4, header: longHeader, key: null, cells: [4, null] },
    ])
    expect(csv.data).toEqual([
      { [longHeader]: 1, x: 3 },
      { [longHeader]: null, x: null },
    ])
    expect(xlsx.columns).toEqual([
      { column: 3, header: 'donor', key: 'donor', cells: null },
      { column: 4, header: null, key: '列 4', cells: null },
      { column: 5, header: 'donor', key: null, cells: [3] },
    ])
    expect(none.columns).toBeUndefined()
    // The import quotes a header in its notes as the page does.
    expect(csv.validation.header_errors[0]).toBe(
      `提示: 第 1 列和第 4 列的表头都是 ${quotedHeader(longHeader)}（表头重复），只读取了第 1 列；如需读取其他列，请改成不同的表头后重新导入`,
    )
    expect(quotedHeader(longHeader)).toBe(`"${'a'.repeat(58)}${family}↵…"`)
  })
})

describe('read_workbook_sheets', () => {
  it('every sheet of the PBE template and of a CSV file matches WorkbookSheet', async () => {
    const template = await bridge.readWorkbookSheetsNative(join(__dirname, '../../public/templates/PBE-template.xlsx'))
    expect(template.map((s) => s.name)).toEqual(['参比制剂', '受试制剂', '使用说明'])
    const csv = await bridge.readWorkbookSheetsNative(join(__dirname, '../e2e/fixtures/pbe-small.csv'))
    for (const sheet of [...template, ...csv]) expect(problemsOf(contract.WorkbookSheetSchema, sheet)).toEqual([])
    expect(template[0].rows[1]).toEqual([1, 1, 'B', 'REF', 4.47])
    // Row numbers in the page's messages count from where each table begins.
    expect([...template, ...csv].map((s) => s.firstRow)).toEqual([1, 1, 1, 1])
  })
})

describe('row numbers of a PBE file read through read_workbook_sheets', () => {
  const HEADER = ['Batches', 'Container', 'Stage', 'Product', 'Measurement']
  const dir = mkdtempSync(join(tmpdir(), 'orlune-rows-'))

  async function xlsxWithTableFromRow3(): Promise<string> {
    const book = new ExcelJS.Workbook()
    const sheet = book.addWorksheet('S')
    const rows = [HEADER, ['B1', 1, 'B', 'REF', 2.5], ['B1', 1, 'M', 'REF', 2.6], ['B1', 1, 'E', 'REF', 'x']]
    rows.forEach((r, i) => (sheet.getRow(3 + i).values = r))
    const path = join(dir, 'from-row-3.xlsx')
    await book.xlsx.writeFile(path)
    return path
  }

  function csvWithEmptyLines(): string {
    const path = join(dir, 'empty-lines.csv')
    writeFileSync(path, `\r\n${HEADER.join(',')}\r\nB1,1,B,REF,2.5\r\n\r\n\r\nB1,1,M,REF,x\r\nB1,1,E,REF,2.7\r\n\r\n`)
    return path
  }

  it.each([
    ['a sheet whose header is on row 3', xlsxWithTableFromRow3],
    ['a CSV file with empty lines before the header and between rows', csvWithEmptyLines],
  ])('name a bad value by its row in the file (row 6): %s', async (_name, make) => {
    const sheets = await bridge.readWorkbookSheetsNative(await make())
    const file = parsePbeWorkbook(sheets, 'f')
    expect(file.validation.rowErrors.map((e) => [e.row, e.message])).toEqual([[6, '[' + sheets[0].name + '] 测量值必须为正数']])
  })
})

describe('the checks themselves', () => {
  // A check that passes everything would make the tests above worthless.
  it('catch a text verdict, an undeclared key, a missing key and a fraction where an integer belongs', async () => {
    const [amt] = await bridge.calculateIvptNative(fixture<object[]>('ivpt/data/worked.json'))
    const faults: [string, Record<string, unknown>][] = [
      ['$.beConclusion: expected boolean, got the text "false"', { ...amt, beConclusion: 'false' }],
      ['$.extra: not declared in IvptResult', { ...amt, extra: 1 }],
      ['$.nTotal: expected integer, got number 1.5', { ...amt, nTotal: 1.5 }],
    ]
    for (const [problem, value] of faults) expect(problemsOf(contract.IvptResultSchema, value)).toContain(problem)
    const { swr: _swr, ...withoutSwr } = amt
    expect(problemsOf(contract.IvptResultSchema, withoutSwr)).toContain('$.swr: missing (number or null)')
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

const invoke = vi.fn()
vi.mock('../../../src/framework/ipc', () => ({ invoke: (...a: unknown[]) => invoke(...a), listen: vi.fn(), unlisten: vi.fn() }))

import {
  calculateIvptNative,
  calculateIvrtNative,
  calculatePbeNative,
  commandBridge,
  open,
  readExcelFilesNative,
  save,
  selectExcelFiles,
} from '../../../src/api/command-bridge'

/** The arguments object of the last call, as the native side would receive it (JSON). */
const sentJson = () => JSON.parse(JSON.stringify(invoke.mock.calls.at(-1)![1]))

let consoleError: ReturnType<typeof vi.spyOn>
beforeEach(() => {
  invoke.mockReset()
  consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => consoleError.mockRestore())

describe('page rows to native', () => {
  it('IVPT rows keep the seven keys only; undefined is left out and null is sent', async () => {
    invoke.mockResolvedValue([])
    await calculateIvptNative([
      { donor: 1, replicate: 2, treat: 'T', amt: 3, jmax: 4, lamt: undefined, ljmax: null, fileName: 'x.csv', display: 'a' },
    ])
    expect(invoke.mock.calls[0]![0]).toBe('calculate_ivpt')
    const row = sentJson().dataList[0]
    expect(row).toEqual({ donor: 1, replicate: 2, treat: 'T', amt: 3, jmax: 4, ljmax: null })
    expect('lamt' in row).toBe(false)
  })

  it('IVRT rows are renamed to snake_case and extra keys dropped', async () => {
    invoke.mockResolvedValue({ stage1: {} })
    await calculateIvrtNative([
      { cellId: 7, treat: 'R', timePoints: [1, 2], cumulativeRelease: [3, 4], area: null, label: 'cell 7' },
      { cellId: 8, treat: 'T', timePoints: [1], cumulativeRelease: [3] },
    ])
    expect(sentJson()).toEqual({
      data: [
        { cell_id: 7, treat: 'R', time_points: [1, 2], cumulative_release: [3, 4], area: null },
        { cell_id: 8, treat: 'T', time_points: [1], cumulative_release: [3] },
      ],
    })
  })

  it('PBE input is renamed and its measurements reduced', async () => {
    invoke.mockResolvedValue({ isEquivalent: true, MSBR: 1 })
    const m = { batch: 'B1', container: 1, stage: 'S', product: 'R', measurement: 5, row: 3 }
    const result = await calculatePbeNative({
      referenceData: [m],
      testData: [{ ...m, product: 'T' }],
      stageCount: 1,
      referenceBatchCount: 1,
      testBatchCount: 1,
      referenceSamplesPerBatch: 2,
      testSamplesPerBatch: 3,
      fileName: 'p.xlsx',
    })
    expect(sentJson()).toEqual({
      input: {
        reference_data: [{ batch: 'B1', container: 1, stage: 'S', product: 'R', measurement: 5 }],
        test_data: [{ batch: 'B1', container: 1, stage: 'S', product: 'T', measurement: 5 }],
        stage_count: 1,
        reference_batch_count: 1,
        test_batch_count: 1,
        reference_samples_per_batch: 2,
        test_samples_per_batch: 3,
      },
    })
    expect(result).toEqual({ isEquivalent: true, MSBR: 1 })
  })

  it('import results pass unchanged', async () => {
    const reply = [{ name: 'a.csv', data: [{ Donor: 1 }], headers: ['Donor'], validation: { header_valid: true } }]
    invoke.mockResolvedValue(reply)
    expect(await readExcelFilesNative(['/a.csv'])).toBe(reply)
    expect(invoke).toHaveBeenCalledWith('read_excel_files', { filePaths: ['/a.csv'] })
  })
})

describe('native results to page', () => {
  it('IVPT results are renamed, nested rows too, unknown keys dropped', async () => {
    invoke.mockResolvedValue([
      {
        endpoint: 'AMT', data_type: 'x', swr: 0.1, ihat: null, test_mean: 1, ref_mean: 2, point_est: 0.5, l_point_est: -0.7,
        ub: 0, ci90_lower: 1, ci90_upper: 2, ci95_lower: 3, ci95_upper: 4, be_conclusion: true, swr2: 0.01, n_total: 10,
        n_test: 5, n_ref: 5, n_donors: 3, replicates: 2, r_star: 1, df: 4, se: 0.2, t_value_90: 2.1, t_value_95: 2.7,
        theta: 1.1, sigma_w0: 0.25, internal: 'drop me',
        raw_data: [{ donor: 1, replicate: 1, treat: 'T', value: 3, log_value: 1.1, extra: 1 }],
        donor_summary: [{ donor: 1, test_values: [1], ref_values: [2], test_mean: 1, ref_mean: 2, test_log_mean: 0, ref_log_mean: 0.7 }],
      },
      { endpoint: 'Jmax', raw_data: null },
    ])
    const [amt, jmax] = await calculateIvptNative([])
    expect(amt).toEqual({
      endpoint: 'AMT', dataType: 'x', swr: 0.1, ihat: null, testMean: 1, refMean: 2, pointEst: 0.5, lPointEst: -0.7,
      ub: 0, ci90Lower: 1, ci90Upper: 2, ci95Lower: 3, ci95Upper: 4, beConclusion: true, swr2: 0.01, nTotal: 10,
      nTest: 5, nRef: 5, nDonors: 3, replicates: 2, rStar: 1, df: 4, se: 0.2, tValue90: 2.1, tValue95: 2.7,
      theta: 1.1, sigmaW0: 0.25,
      rawData: [{ donor: 1, replicate: 1, treat: 'T', value: 3, logValue: 1.1 }],
      donorSummary: [{ donor: 1, testValues: [1], refValues: [2], testMean: 1, refMean: 2, testLogMean: 0, refLogMean: 0.7 }],
    })
    expect(jmax!.rawData).toBeUndefined()
    expect(jmax!.donorSummary).toBeUndefined()
  })

  it('IVRT result: null lists become empty lists, a null stage2 becomes undefined', async () => {
    invoke.mockResolvedValue({
      test_slopes: null,
      ref_slopes: [{ cell_id: 2, treat: 'R', slope: 1.5, intercept: 0.1, r_squared: 0.99, n_points: 5 }],
      test_mean_slope: 1, ref_mean_slope: 1.5, test_cv: 2, ref_cv: 3,
      slope_ratios: [{ test_cell: 1, ref_cell: 2, test_slope: 1, ref_slope: 1.5, ratio: 0.67 }],
      sorted_ratios: null,
      stage1: { stage: 1, n_test: 6, n_ref: 6, n_ratios: 36, ci90_lower: 0.9, ci90_upper: 1.1, ci90_lower_pct: 90,
        ci90_upper_pct: 110, lower_rank: 8, upper_rank: 29, pass: true },
      stage2: null, final_pass: true, method: 'm',
    })
    const r = await calculateIvrtNative([])
    expect(r.testSlopes).toEqual([])
    expect(r.refSlopes).toEqual([{ cellId: 2, treat: 'R', slope: 1.5, intercept: 0.1, rSquared: 0.99, nPoints: 5 }])
    expect(r.slopeRatios).toEqual([{ testCell: 1, refCell: 2, testSlope: 1, refSlope: 1.5, ratio: 0.67 }])
    expect(r.sortedRatios).toEqual([])
    expect(r.stage1).toEqual({ stage: 1, nTest: 6, nRef: 6, nRatios: 36, ci90Lower: 0.9, ci90Upper: 1.1, ci90LowerPct: 90,
      ci90UpperPct: 110, lowerRank: 8, upperRank: 29, pass: true })
    expect(r.stage2).toBeUndefined()
    expect([r.testMeanSlope, r.refMeanSlope, r.testCv, r.refCv, r.finalPass, r.method]).toEqual([1, 1.5, 2, 3, true, 'm'])
  })
})

describe('failure rule', () => {
  it.each([
    ['readExcelFilesNative', () => readExcelFilesNative([]), 'Error reading Excel files:'],
    ['calculateIvptNative', () => calculateIvptNative([]), 'Error calculating IVPT:'],
    ['calculateIvrtNative', () => calculateIvrtNative([]), 'Error calculating IVRT:'],
    ['calculatePbeNative', () => calculatePbeNative({ referenceData: [], testData: [] }), 'Error calculating PBE:'],
  ])('%s: a failure text becomes the message of an Error, after one console line', async (_n, call, consoleText) => {
    invoke.mockRejectedValue('数据列表为空')
    const err = await call().catch((e: unknown) => e)
    expect(err).toBeInstanceOf(Error)
    expect((err as Error).message).toBe('数据列表为空')
    expect(consoleError).toHaveBeenCalledTimes(1)
    expect(consoleError).toHaveBeenCalledWith(consoleText, '数据列表为空')
  })

  it('a fault while building the argument is thrown as an Error too', async () => {
    const err = await calculatePbeNative({ testData: [] }).catch((e: unknown) => e)
    expect(err).toBeInstanceOf(Error)
    expect(invoke).not.toHaveBeenCalled()
    expect(consoleError).toHaveBeenCalledTimes(1)
  })

  it('a reply without stage1 fails inside the guard', async () => {
    invoke.mockResolvedValue({})
    await expect(calculateIvrtNative([])).rejects.toBeInstanceOf(Error)
  })

  it('the namespace object holds the four wrappers', () => {
    expect(Object.keys(commandBridge)).toEqual(['readExcelFilesNative', 'calculateIvptNative', 'calculateIvrtNative', 'calculatePbeNative'])
  })
})

describe('selectExcelFiles and the dialog functions', () => {
  const filters = [{ name: 'Excel Files', extensions: ['xlsx', 'xlsm', 'xlam', 'xlsb', 'xls', 'xla', 'ods', 'csv'] }]

  it.each([
    ['cancel (null)', null, []],
    ['empty text', '', []],
    ['a single path', '/d/a.xlsx', ['/d/a.xlsx']],
    ['a list', ['/a.csv', '/b.xls'], ['/a.csv', '/b.xls']],
  ])('%s', async (_n, reply, expected) => {
    invoke.mockResolvedValue(reply)
    expect(await selectExcelFiles()).toEqual(expected)
    expect(consoleError).not.toHaveBeenCalled()
  })

  it('sends the options: multiple defaults to true, title left out when undefined', async () => {
    invoke.mockResolvedValue(null)
    await selectExcelFiles()
    expect(invoke).toHaveBeenLastCalledWith('plugin:dialog|open', { options: { multiple: true, filters } })
    await selectExcelFiles({ multiple: null })
    expect(sentJson().options.multiple).toBe(true)
    await selectExcelFiles({ title: '选择随机化名单文件', multiple: false })
    expect(sentJson()).toEqual({ options: { multiple: false, filters, title: '选择随机化名单文件' } })
  })

  it('a dialog failure gives an empty list and one console line', async () => {
    invoke.mockRejectedValue('dialog broke')
    expect(await selectExcelFiles()).toEqual([])
    expect(consoleError).toHaveBeenCalledWith('Error selecting files:', 'dialog broke')
  })

  it('open and save send their frozen options', async () => {
    invoke.mockResolvedValue(null)
    await open({ directory: true })
    expect(invoke).toHaveBeenLastCalledWith('plugin:dialog|open', { options: { directory: true } })
    expect(Object.isFrozen(invoke.mock.calls.at(-1)![1].options)).toBe(true)
    await save()
    expect(invoke).toHaveBeenLastCalledWith('plugin:dialog|save', { options: {} })
  })
})

import { describe, expect, it } from 'vitest'
import {
  isNumericColumn,
  parseBlockSizes,
  parseBreakpoints,
  parseLabels,
  toggleStratificationColumn,
  withBinning,
  withBlockMode,
  withGroupCount,
  withStrategy,
} from '../../../src/pages/IVPTRandomization/configEdit'
import { defaultRandomizationConfig, domainFromQuery } from '../../../src/pages/IVPTRandomization/defaults'

const AT = new Date(2025, 2, 14, 9, 30, 5)

describe('default configuration', () => {
  it('IVPT list cell_id, donor, weight: alternating by donor with a dated seed', () => {
    expect(defaultRandomizationConfig(['cell_id', 'donor', 'weight'], 'ivpt', AT)).toEqual({
      randomizationType: 'alternating',
      seed: 'IVPT-20250314-093005',
      subjectIdColumn: 'cell_id',
      groupCount: 2,
      groupNames: ['受试制剂(T)', '参比制剂(R)'],
      stratificationColumns: ['donor'],
      binningRules: [],
      blockMode: 'fixed',
      blockSizes: [4],
      stratumAllocationMode: 'blocked',
    })
  })

  it.each([
    // headers, domain, subject column, stratification
    [[' Sample_ID ', '批次', 'Donor'], 'ivrt', ' Sample_ID ', ['批次']],
    [['编号', 'Donor', 'Cell'], 'ivpt', 'Cell', ['Donor']],
    [['x', 'y'], 'ivpt', 'x', []],
    [[], 'ivrt', '', []],
  ] as const)('headers %j in %s: subject %j, strata %j', (headers, domain, subject, strata) => {
    const c = defaultRandomizationConfig(headers, domain, AT)
    expect(c.subjectIdColumn).toBe(subject)
    expect(c.stratificationColumns).toEqual(strata)
    expect(c.seed.startsWith(domain === 'ivrt' ? 'IVRT-' : 'IVPT-')).toBe(true)
  })

  it('only the query domain=ivrt selects IVRT', () => {
    expect([domainFromQuery('ivrt'), domainFromQuery('IVRT'), domainFromQuery(undefined), domainFromQuery(['ivrt'])]).toEqual([
      'ivrt',
      'ivpt',
      'ivpt',
      'ivpt',
    ])
  })
})

describe('configuration edits', () => {
  const start = defaultRandomizationConfig(['id', 'donor', 'age'], 'ivpt', AT)

  it('group count 2 -> 3 keeps the names, adds 第3组 and sets the block size to [6]', () => {
    const c = withGroupCount({ ...start, randomizationType: 'blocked' }, '3')
    expect([c.groupCount, c.groupNames, c.blockSizes]).toEqual([3, ['受试制剂(T)', '参比制剂(R)', '第3组'], [6]])
    expect(start.groupNames).toHaveLength(2)
  })

  it.each([
    // names before, typed, names after
    [['', ''], '', ['试验组', '对照组']],
    [['', ''], 'abc', ['试验组', '对照组']],
    [['T', ''], '1', ['T', '对照组']],
    [['A', ' '], '4.7', ['A', '第2组', '第3组', '第4组']],
  ])('names %j with typed group count %j give %j', (before, typed, after) => {
    const c = withGroupCount({ ...start, groupNames: before }, typed)
    expect([c.groupCount, c.groupNames, c.blockSizes]).toEqual([after.length, after, [2 * after.length]])
  })

  it('choosing alternating fixes two groups and fills empty names; other strategies change the type only', () => {
    const three = withGroupCount(start, 3)
    const alt = withStrategy({ ...three, groupNames: ['A', '', 'C'] }, 'alternating')
    expect([alt.groupCount, alt.groupNames]).toEqual([2, ['A', '参比制剂(R)']])
    const simple = withStrategy(three, 'simple')
    expect(simple).toEqual({ ...three, randomizationType: 'simple' })
  })

  it('block size text: empty pieces are ignored, fixed mode keeps the first size', () => {
    expect(parseBlockSizes('4, 6,', 'variable')).toEqual([4, 6])
    expect(parseBlockSizes(' 4 ,, x, 5.5, -3, 0', 'variable')).toEqual([4, 6, 1, 1])
    expect(parseBlockSizes('8, 4', 'fixed')).toEqual([8])
    expect(parseBlockSizes('', 'variable')).toEqual([])
    const variable = withBlockMode({ ...start, blockSizes: [4, 8] }, 'variable')
    expect(variable.blockSizes).toEqual([4, 8])
    expect(withBlockMode(withGroupCount(variable, 3), 'fixed').blockSizes).toEqual([6])
  })

  it('breakpoint and label texts; a rule lives while it has a breakpoint or a label', () => {
    expect(parseBreakpoints('40, 30, ,abc, 0x10')).toEqual([40, 30, 16])
    expect(parseBreakpoints('30,')).toEqual([30])
    expect(parseLabels(' <30 , ,30-39,')).toEqual(['<30', '30-39'])

    let c = toggleStratificationColumn(start, 'age')
    expect(c.stratificationColumns).toEqual(['donor', 'age'])
    c = withBinning(c, 'age', { breakpoints: [30, 40] })
    c = withBinning(c, 'age', { labels: ['young', 'mid', 'old'] })
    expect(c.binningRules).toEqual([{ column: 'age', breakpoints: [30, 40], labels: ['young', 'mid', 'old'] }])
    expect(withBinning(withBinning(c, 'age', { breakpoints: [] }), 'age', { labels: [] }).binningRules).toEqual([])
    const unticked = toggleStratificationColumn(c, 'age')
    expect([unticked.stratificationColumns, unticked.binningRules]).toEqual([['donor'], []])
  })

  it('a column is numeric when one sample row holds a number (empty counts as 0)', () => {
    expect(isNumericColumn([{ a: 'x' }, { a: ' 12 ' }], 'a')).toBe(true)
    expect(isNumericColumn([{ a: 'x' }, { a: 'y' }], 'a')).toBe(false)
    expect(isNumericColumn([{ a: 'x' }, { a: null }], 'a')).toBe(true)
    expect(isNumericColumn([{ a: true }], 'a')).toBe(true)
    expect(isNumericColumn([], 'a')).toBe(false)
  })
})

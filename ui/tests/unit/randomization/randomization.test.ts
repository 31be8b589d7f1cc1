import { describe, expect, it } from 'vitest'
import {
  BLOCK_TAIL_MESSAGE,
  balancedAllocation,
  binLabel,
  createSeededRandom,
  generateRandomization,
  hashSeed,
  naturalCompare,
  prepareRandomization,
  type RandomizationConfig,
} from '../../../src/pages/IVPTRandomization/randomization'

// Golden values below come from derive/golden.py, an independent implementation with explicit
// 32-bit arithmetic.

const ids = Array.from({ length: 12 }, (_, k) => `S${String(k + 1).padStart(2, '0')}`)

function config(over: Partial<RandomizationConfig> = {}): RandomizationConfig {
  return {
    randomizationType: 'simple',
    seed: 'seed-1',
    subjectIdColumn: 'id',
    groupCount: 2,
    groupNames: ['A', 'B'],
    stratificationColumns: [],
    binningRules: [],
    blockMode: 'fixed',
    blockSizes: [4],
    stratumAllocationMode: 'blocked',
    ...over,
  }
}

function run(rows: Record<string, unknown>[], cfg: RandomizationConfig, headers = ['id', 'donor', 'age']) {
  return generateRandomization(prepareRandomization(rows, headers, cfg))
}

const subjects = (n: number) => ids.slice(0, n).map((id) => ({ id }))

describe('generator', () => {
  it('matches the reference vectors', () => {
    expect(hashSeed('abc')).toBe(50696745)
    expect(hashSeed('')).toBe(1779033703)
    const next = createSeededRandom('abc')
    expect(next()).toBe(0.8397557286079973)
    expect(next()).toBe(0.370647334959358)
    expect(next()).toBe(0.20023633493110538)
  })

  it('never returns 0: a seed whose mixing ends at 0 gives 1', () => {
    expect(hashSeed('seed77191\u3899')).toBe(1)
  })

  it('turns any value into text first', () => {
    expect(hashSeed(123)).toBe(hashSeed('123'))
  })
})

describe('strategies against golden allocations', () => {
  it('simple', () => {
    const result = run(subjects(10), config({ seed: 'seed-1' }))
    const golden: Record<string, string> = {
      S01: 'B', S02: 'B', S03: 'A', S04: 'A', S05: 'A', S06: 'B', S07: 'B', S08: 'B', S09: 'A', S10: 'A',
    }
    expect(Object.fromEntries(result.rows.map((r) => [r.subjectId, r.group]))).toEqual(golden)
    expect(result.rows.map((r) => r.sourceIndex)).toEqual([...Array(10).keys()])
  })

  it('blocked with a tail allocated simply', () => {
    const result = run(subjects(10), config({ randomizationType: 'blocked', seed: 'seed-2', blockSizes: [4] }))
    const golden: Record<string, [string, number, number | null]> = {
      S01: ['B', 3, 1], S02: ['B', 4, 1], S03: ['A', 2, 1], S04: ['A', 1, 1], S05: ['A', 5, 2],
      S06: ['B', 8, 2], S07: ['A', 6, 2], S08: ['B', 7, 2], S09: ['A', 9, null], S10: ['B', 10, null],
    }
    expect(Object.fromEntries(result.rows.map((r) => [r.subjectId, [r.group, r.rank, r.blockIndex]]))).toEqual(golden)
    expect(result.notices).toEqual([{ code: 'BLOCK_TAIL_FALLBACK', message: BLOCK_TAIL_MESSAGE }])
    expect([...result.summary.blockSizes]).toEqual([['4', 2]])
  })

  it('blocked with variable sizes and three groups', () => {
    const result = run(
      subjects(12),
      config({ randomizationType: 'blocked', seed: 'seed-3', groupCount: 3, groupNames: ['A', 'B', 'C'], blockSizes: [6, 3] }),
    )
    const golden: Record<string, [string, number]> = {
      S01: ['B', 3], S02: ['C', 3], S03: ['A', 3], S04: ['B', 3], S05: ['A', 3], S06: ['C', 3],
      S07: ['B', 6], S08: ['C', 6], S09: ['A', 6], S10: ['B', 6], S11: ['C', 6], S12: ['A', 6],
    }
    expect(Object.fromEntries(result.rows.map((r) => [r.subjectId, [r.group, r.blockSize]]))).toEqual(golden)
    expect([...result.summary.blockSizes]).toEqual([['3', 2], ['6', 1]])
    expect(result.notices).toEqual([])
  })

  it('stratified: each stratum has its own seed and ranks continue', () => {
    const rows = ids.slice(0, 6).map((id, k) => ({ id, donor: k < 3 ? 1 : 2 }))
    const result = run(
      rows,
      config({ randomizationType: 'stratified', seed: 'seed-4', stratificationColumns: ['donor'], stratumAllocationMode: 'simple' }),
    )
    const golden: Record<string, [string, number]> = {
      S01: ['B', 3], S02: ['A', 1], S03: ['A', 2], S04: ['A', 4], S05: ['B', 6], S06: ['A', 5],
    }
    expect(Object.fromEntries(result.rows.map((r) => [r.subjectId, [r.group, r.rank]]))).toEqual(golden)
    expect([...result.summary.strata]).toEqual([['1', 3], ['2', 3]])
    expect(result.rows.every((r) => r.stratumLabel === String(r.values.donor))).toBe(true)
  })

  it('alternating: one draw per donor, natural id order, codes from the group names', () => {
    const rows = [
      { id: 'S10', donor: 'D1' }, { id: 'S1', donor: 'D1' }, { id: 'S2', donor: 'D1' },
      { id: 'S1', donor: 'D2' }, { id: 'S2', donor: 'D2' }, { id: 'S3', donor: 'D2' }, { id: 'S4', donor: 'D2' },
    ]
    const result = run(
      rows,
      config({ randomizationType: 'alternating', seed: 'seed-5', stratificationColumns: ['donor'], groupNames: ['受试制剂(T)', '参比制剂（R）'] }),
    )
    const got = Object.fromEntries(result.rows.map((r) => [`${r.values.donor}/${r.subjectId}`, [r.group, r.rank]]))
    const T = '受试制剂(T)'
    const R = '参比制剂（R）'
    expect(got).toEqual({
      'D1/S1': [T, 1], 'D1/S2': [R, 2], 'D1/S10': [T, 3],
      'D2/S1': [R, 4], 'D2/S2': [T, 5], 'D2/S3': [R, 6], 'D2/S4': [T, 7],
    })
    const d1 = result.rows.find((r) => r.values.donor === 'D1')!
    const d2 = result.rows.find((r) => r.values.donor === 'D2')!
    expect([d1.sequencePattern, d1.sequenceStartGroup]).toEqual(['T/R/T/R...', T])
    expect([d2.sequencePattern, d2.sequenceStartGroup]).toEqual(['R/T/R/T...', R])
  })
})

describe('properties', () => {
  const rows = ids.map((id, k) => ({ id, donor: (k % 3) + 1 }))
  const kinds: Partial<RandomizationConfig>[] = [
    { randomizationType: 'simple' },
    { randomizationType: 'blocked', blockSizes: [2, 4] },
    { randomizationType: 'stratified', stratificationColumns: ['donor'] },
    { randomizationType: 'alternating', stratificationColumns: ['donor'] },
  ]

  it.each(kinds)('$randomizationType is deterministic, keeps input order and depends on the seed', (kind) => {
    const a = run(rows, config({ ...kind, seed: 'X-1' }))
    const b = run(rows, config({ ...kind, seed: 'X-1' }))
    const c = run(rows, config({ ...kind, seed: 'X-2' }))
    expect(a).toEqual(b)
    expect(a.rows.map((r) => r.subjectId)).toEqual(ids)
    expect(c.rows.map((r) => r.randomNumber)).not.toEqual(a.rows.map((r) => r.randomNumber))
  })

  it('every full block is balanced', () => {
    const result = run(rows, config({ randomizationType: 'blocked', blockSizes: [2, 4, 6], seed: 'bal' }))
    const blocks = new Map<number, string[]>()
    for (const r of result.rows) if (r.blockIndex !== null) blocks.set(r.blockIndex, [...(blocks.get(r.blockIndex) ?? []), r.group])
    for (const groups of blocks.values()) {
      expect(groups.filter((g) => g === 'A').length).toBe(groups.length / 2)
    }
  })

  it('summary keeps group names in order of first appearance, also integer-like names', () => {
    const result = run(subjects(4), config({ groupNames: ['2', '1'], seed: 's' }))
    const firstSeen = [...new Set(result.rows.map((r) => r.group))]
    expect([...result.summary.groups.keys()]).toEqual(firstSeen)
  })
})

describe('preparation', () => {
  const base = subjects(4)
  it.each([
    [{ subjectIdColumn: 'nope' }, base, '请选择有效的受试者标识列'],
    [{ groupCount: 1 }, base, '组数不能少于 2'],
    [{ randomizationType: 'alternating', groupCount: 3 }, base, '交替序列随机化仅支持 2 组'],
    [{ groupCount: 5 }, base, '总样本数不能少于组数'],
    [{ randomizationType: 'stratified', stratificationColumns: [] }, base, '分层随机化至少需要选择一个分层列'],
    [{ stratificationColumns: ['donor', 'x', 'y'] }, base, '分层列不存在: x'],
    [{ randomizationType: 'blocked', blockSizes: [0, -2, 1.5] }, base, '请至少提供一个区组大小'],
    [{ randomizationType: 'blocked', blockSizes: [3] }, base, '区组大小必须能被组数整除'],
    [{ groupNames: ['T', ' T '] }, base, '第 1 组与第 2 组的名称相同（“T”），请为每组填写不同的名称'],
    [{ groupCount: 3, groupNames: ['A', '', '第2组'] }, base, '第 2 组与第 3 组的名称相同（“第2组”），请为每组填写不同的名称'],
    // Names are checked before the block sizes.
    [{ randomizationType: 'blocked', groupNames: ['R', 'R'], blockSizes: [3] }, base, '第 1 组与第 2 组的名称相同（“R”）'],
    [{}, [{ id: 'a' }, { id: '  ' }, { id: 'c' }], '受试者标识列存在空值'],
    [{}, [{ id: 'a' }, { id: 'a ' }, { id: 'c' }], '受试者标识列存在重复值'],
    // The first failing check wins: group count before the row count.
    [{ groupCount: 1, subjectIdColumn: 'id' }, [{ id: 'a' }], '组数不能少于 2'],
  ] as const)('%o raises its message', (over, rows, message) => {
    expect(() => prepareRandomization(rows as never, ['id', 'donor'], config(over as Partial<RandomizationConfig>))).toThrow(message)
  })

  it('normalises names, block sizes and binning rules', () => {
    const p = prepareRandomization(base, ['id', 'age'], config({
      randomizationType: 'blocked',
      groupNames: [' 试验组 ', ''],
      blockSizes: [6, 4, 4, '', 'x'],
      binningRules: [
        { column: 'age', breakpoints: [40, NaN, 30], labels: [' a ', '', 'b'] },
        { column: 'missing', breakpoints: [1], labels: [] },
        { column: 'age', breakpoints: [], labels: ['x'] },
      ],
    }))
    expect(p.groupNames).toEqual(['试验组', '第2组'])
    expect(p.config.blockSizes).toEqual([4, 6])
    expect(p.config.binningRules).toEqual([{ column: 'age', breakpoints: [30, 40], labels: ['a', 'b'] }])
  })

  it('reads ids as text', () => {
    const p = prepareRandomization([{ id: 1.0 }, { id: true }, { id: ' x ' }], ['id'], config())
    expect(p.preparedRows.map((s) => s.subjectId)).toEqual(['1', 'true', 'x'])
  })

  it('alternating allows one id in two strata but not twice in one', () => {
    const cfg = config({ randomizationType: 'alternating', stratificationColumns: ['donor'] })
    expect(() => prepareRandomization([{ id: 'S1', donor: 1 }, { id: 'S1', donor: 2 }], ['id', 'donor'], cfg)).not.toThrow()
    expect(() => prepareRandomization([{ id: 'S1', donor: 1 }, { id: 'S1', donor: 1 }], ['id', 'donor'], cfg)).toThrow(
      '受试者标识列存在重复值',
    )
  })
})

describe('helpers', () => {
  it('binLabel', () => {
    const labels = ['<30', '30-39', '>=40']
    expect([29.9, 30, 40].map((v) => binLabel(v, [30, 40], labels))).toEqual(['<30', '30-39', '>=40'])
    expect([35, 45, ' 0x10 '].map((v) => binLabel(v, [30, 40], []))).toEqual(['<40', '>=40', '<30'])
    expect(['abc', '', '  ', null, undefined, 'Infinity'].map((v) => binLabel(v, [30], []))).toEqual(Array(6).fill('未分箱'))
    expect([true, false].map((v) => binLabel(v, [1], []))).toEqual(['>=1', '<1'])
  })

  it('balancedAllocation gives the remainder to the first groups', () => {
    expect(balancedAllocation(['A', 'B', 'C'], 5)).toEqual(['A', 'A', 'B', 'B', 'C'])
  })

  it('naturalCompare orders digit runs numerically and ignores case', () => {
    expect(['S10', 's2', 'S1'].sort(naturalCompare)).toEqual(['S1', 's2', 'S10'])
    expect(naturalCompare('abc', 'ABC')).toBe(0)
  })

  it('a stratum part without a rule and an empty cell reads 空值', () => {
    const result = run(
      [{ id: 'a', donor: null }, { id: 'b', donor: 1 }],
      config({ randomizationType: 'stratified', stratificationColumns: ['donor'], stratumAllocationMode: 'simple' }),
    )
    expect(result.rows.map((r) => r.stratumLabel)).toEqual(['空值', '1'])
  })
})

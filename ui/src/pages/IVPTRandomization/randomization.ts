// Reproducible study randomisation: a seed text drives a Mulberry32 generator through one of four
// strategies (simple, blocked, stratified, alternating sequences). The same list, configuration
// and seed give the same allocation on every machine.

export type RandomizationType = 'simple' | 'blocked' | 'stratified' | 'alternating'

export interface BinningRule {
  column: string
  breakpoints: number[]
  labels: string[]
}

export interface RandomizationConfig {
  randomizationType: RandomizationType | string
  seed: string
  subjectIdColumn: string
  groupCount: number
  groupNames: string[]
  stratificationColumns: string[]
  binningRules: BinningRule[]
  blockMode: 'fixed' | 'variable' | string
  blockSizes: Array<number | string>
  stratumAllocationMode: 'blocked' | 'simple' | string
}

export type ImportRowValues = Record<string, unknown>

export interface PreparedSubject {
  sourceIndex: number
  subjectId: string
  values: ImportRowValues
}

export interface NormalizedRandomizationConfig extends Omit<RandomizationConfig, 'blockSizes'> {
  blockSizes: number[]
}

export interface PreparedRandomization {
  headers: string[]
  preparedRows: PreparedSubject[]
  groupNames: string[]
  config: NormalizedRandomizationConfig
}

export interface RandomizationRow extends PreparedSubject {
  randomNumber: number
  rank: number
  group: string
  stratumLabel: string | null
  blockIndex: number | null
  blockSize: number | null
  sequencePosition: number | null
  sequencePattern: string | null
  sequenceStartGroup: string | null
}

export interface RandomizationNotice {
  code: string
  message: string
  stratumLabel?: string
}

// Maps keep the order of first appearance for every key (plain objects would put integer-like
// names such as "1" first).
export interface RandomizationSummary {
  totalSubjects: number
  groups: Map<string, number>
  strata: Map<string, number>
  strataGroups: Map<string, Map<string, number>>
  blockSizes: Map<string, number>
}

export interface RandomizationResult {
  rows: RandomizationRow[]
  notices: RandomizationNotice[]
  summary: RandomizationSummary
}

export type RandomGenerator = () => number

export const BLOCK_TAIL_FALLBACK = 'BLOCK_TAIL_FALLBACK'
export const BLOCK_TAIL_MESSAGE = '尾部样本不足一个完整区组，已改用简单随机化完成分配'

// One pinned collator for every text comparison, so that the order never depends on the web
// view's default locale.
const plainCollator = new Intl.Collator('zh-CN')
const naturalCollator = new Intl.Collator('zh-CN', { numeric: true, sensitivity: 'base' })

export function plainCompare(a: string, b: string): number {
  return plainCollator.compare(a, b)
}

export function naturalCompare(a: string, b: string): number {
  return naturalCollator.compare(a, b)
}

// ---------------------------------------------------------------- generator

export function hashSeed(value: unknown): number {
  const s = String(value)
  let h = (0x6a09e667 ^ s.length) >>> 0
  for (let i = 0; i < s.length; i++) {
    h = Math.imul(h ^ s.charCodeAt(i), 0xcc9e2d51)
    h = ((h << 13) | (h >>> 19)) >>> 0
  }
  return h === 0 ? 1 : h
}

export function createSeededRandom(seed: string): RandomGenerator {
  let a = hashSeed(seed)
  return () => {
    a = (a + 0x6d2b79f5) >>> 0
    let t = a
    t = Math.imul(t ^ (t >>> 15), t | 1)
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61)
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296
  }
}

// ---------------------------------------------------------------- helpers

/** A cell as text: null/absent "", numbers in shortest form, booleans "true"/"false". */
function cellText(value: unknown): string {
  if (value === null || value === undefined) return ''
  if (typeof value === 'number') return String(value)
  if (typeof value === 'boolean') return value ? 'true' : 'false'
  return String(value)
}

/** Stable sort (Array.prototype.sort is stable) on a copy. */
function sortedCopy<T>(items: readonly T[], compare: (a: T, b: T) => number): T[] {
  return [...items].sort(compare)
}

export function binLabel(value: unknown, breakpoints: readonly number[], labels: readonly string[]): string {
  if (value === null || value === undefined) return '未分箱'
  if (typeof value === 'string' && value.trim() === '') return '未分箱'
  let x: number
  if (typeof value === 'number') x = value
  else if (typeof value === 'boolean') x = value ? 1 : 0
  else x = Number(String(value).trim())
  if (!Number.isFinite(x)) return '未分箱'
  for (let i = 0; i < breakpoints.length; i++) {
    if (x < breakpoints[i]) return labels[i] ?? `<${String(breakpoints[i])}`
  }
  return labels[breakpoints.length] ?? `>=${String(breakpoints[breakpoints.length - 1])}`
}

export function balancedAllocation(groups: readonly string[], n: number): string[] {
  const k = groups.length
  const q = Math.floor(n / k)
  const r = n % k
  const out: string[] = []
  groups.forEach((g, i) => {
    const times = q + (i < r ? 1 : 0)
    for (let j = 0; j < times; j++) out.push(g)
  })
  return out
}

function stratumLabelOf(subject: PreparedSubject, config: NormalizedRandomizationConfig): string {
  return config.stratificationColumns
    .map((column) => {
      const value = subject.values[column]
      const rule = config.binningRules.find((r) => r.column === column)
      if (rule) return binLabel(value, rule.breakpoints, rule.labels)
      if (value === null || value === undefined) return '空值'
      return cellText(value)
    })
    .join('|')
}

function groupCode(name: string, fallback: string): string {
  const m = /[(（]([A-Za-z0-9]+)[)）]/.exec(name)
  return m ? m[1] : fallback
}

// ---------------------------------------------------------------- preparation

function fail(message: string): never {
  throw new Error(message)
}

export function prepareRandomization(
  rows: readonly ImportRowValues[],
  headers: readonly string[],
  config: RandomizationConfig,
): PreparedRandomization {
  const type = config.randomizationType
  const groupCount = config.groupCount
  if (!config.subjectIdColumn || !headers.includes(config.subjectIdColumn)) fail('请选择有效的受试者标识列')
  if (!(groupCount >= 2)) fail('组数不能少于 2')
  if (type === 'alternating' && groupCount !== 2) fail('交替序列随机化仅支持 2 组')
  if (rows.length < groupCount) fail('总样本数不能少于组数')
  const stratificationColumns = [...(config.stratificationColumns ?? [])]
  if (type === 'stratified' && stratificationColumns.length === 0) fail('分层随机化至少需要选择一个分层列')
  const missingColumn = stratificationColumns.find((c) => !headers.includes(c))
  if (missingColumn !== undefined) fail(`分层列不存在: ${missingColumn}`)

  const groupNames: string[] = []
  for (let i = 1; i <= groupCount; i++) {
    const name = config.groupNames?.[i - 1]
    const trimmed = typeof name === 'string' ? name.trim() : ''
    groupNames.push(trimmed === '' ? `第${i}组` : trimmed)
  }
  // Two groups of one name would be one group in the result and in the workbook.
  const repeated = groupNames.findIndex((name, k) => groupNames.indexOf(name) !== k)
  if (repeated >= 0) {
    const name = groupNames[repeated]
    fail(`第 ${groupNames.indexOf(name) + 1} 组与第 ${repeated + 1} 组的名称相同（“${name}”），请为每组填写不同的名称`)
  }

  const kept = (config.blockSizes ?? [])
    .map((s) => (typeof s === 'string' && s.trim() === '' ? NaN : Number(s)))
    .filter((s) => Number.isInteger(s) && s > 0)
  const usesBlocks = type === 'blocked' || (type === 'stratified' && config.stratumAllocationMode === 'blocked')
  let blockSizes: number[]
  if (usesBlocks) {
    if (kept.length === 0) fail('请至少提供一个区组大小')
    blockSizes = [...new Set(kept)]
    if (blockSizes.some((s) => s % groupCount !== 0)) fail('区组大小必须能被组数整除')
    blockSizes.sort((a, b) => a - b)
  } else {
    blockSizes = kept.length > 0 ? kept : [2 * groupCount]
  }

  const binningRules: BinningRule[] = (config.binningRules ?? [])
    .filter((r) => headers.includes(r.column))
    .map((r) => ({
      column: r.column,
      breakpoints: (r.breakpoints ?? [])
        .filter((b) => typeof b === 'number' && Number.isFinite(b))
        .sort((a, b) => a - b),
      labels: (r.labels ?? []).map((l) => String(l).trim()).filter((l) => l !== ''),
    }))
    .filter((r) => r.breakpoints.length > 0)

  const normalized: NormalizedRandomizationConfig = {
    ...config,
    groupNames,
    blockSizes,
    binningRules,
    stratificationColumns,
  }

  const seen = new Set<string>()
  const preparedRows: PreparedSubject[] = rows.map((values, sourceIndex) => {
    const subjectId = cellText(values[config.subjectIdColumn]).trim()
    const subject: PreparedSubject = { sourceIndex, subjectId, values }
    if (subjectId === '') fail('受试者标识列存在空值')
    const key =
      type === 'alternating' && stratificationColumns.length > 0
        ? `${stratumLabelOf(subject, normalized)}::${subjectId}`
        : subjectId
    if (seen.has(key)) fail('受试者标识列存在重复值')
    seen.add(key)
    return subject
  })

  return { headers: [...headers], preparedRows, groupNames, config: normalized }
}

// ---------------------------------------------------------------- strategies

export interface AssignOptions {
  rankOffset?: number
  stratumLabel?: string | null
  blockIndex?: number | null
  blockSize?: number | null
}

export function assignSimple(
  subjects: readonly PreparedSubject[],
  groups: readonly string[],
  random: RandomGenerator | string,
  options: AssignOptions = {},
): RandomizationRow[] {
  const next = typeof random === 'string' ? createSeededRandom(random) : random
  const drawn = subjects.map((subject) => ({ subject, draw: next() }))
  const order = sortedCopy(drawn, (a, b) =>
    a.draw !== b.draw ? a.draw - b.draw : plainCompare(a.subject.subjectId, b.subject.subjectId),
  )
  const allocation = balancedAllocation(groups, subjects.length)
  const offset = options.rankOffset ?? 0
  return order.map(({ subject, draw }, p) => ({
    ...subject,
    randomNumber: draw,
    rank: offset + p + 1,
    group: allocation[p],
    stratumLabel: options.stratumLabel ?? null,
    blockIndex: options.blockIndex ?? null,
    blockSize: options.blockSize ?? null,
    sequencePosition: null,
    sequencePattern: null,
    sequenceStartGroup: null,
  }))
}

export function assignBlocked(
  subjects: readonly PreparedSubject[],
  groups: readonly string[],
  seed: string,
  sizes: readonly number[],
  options: { rankOffset?: number; stratumLabel?: string | null } = {},
): { rows: RandomizationRow[]; notices: RandomizationNotice[] } {
  const next = createSeededRandom(seed)
  const rows: RandomizationRow[] = []
  const notices: RandomizationNotice[] = []
  const stratumLabel = options.stratumLabel ?? null
  let m = 0
  let offset = options.rankOffset ?? 0
  let block = 1
  const ascending = [...sizes].sort((a, b) => a - b)
  while (m < subjects.length) {
    const remaining = subjects.length - m
    const candidates = ascending.filter((s) => s <= remaining)
    if (candidates.length === 0) {
      const notice: RandomizationNotice = { code: BLOCK_TAIL_FALLBACK, message: BLOCK_TAIL_MESSAGE }
      if (stratumLabel !== null) notice.stratumLabel = stratumLabel
      notices.push(notice)
      rows.push(...assignSimple(subjects.slice(m), groups, next, { rankOffset: offset, stratumLabel }))
      break
    }
    const size = candidates[Math.floor(next() * candidates.length)]
    rows.push(
      ...assignSimple(subjects.slice(m, m + size), groups, next, {
        rankOffset: offset,
        stratumLabel,
        blockIndex: block,
        blockSize: size,
      }),
    )
    m += size
    offset += size
    block += 1
  }
  return { rows, notices }
}

function groupByLabel(
  subjects: readonly PreparedSubject[],
  labelOf: (s: PreparedSubject) => string,
): Map<string, PreparedSubject[]> {
  const strata = new Map<string, PreparedSubject[]>()
  for (const s of subjects) {
    const label = labelOf(s)
    const list = strata.get(label)
    if (list) list.push(s)
    else strata.set(label, [s])
  }
  return strata
}

export function assignStratified(prepared: PreparedRandomization): {
  rows: RandomizationRow[]
  notices: RandomizationNotice[]
} {
  const { config, groupNames } = prepared
  const sorted = sortedCopy(prepared.preparedRows, (a, b) => plainCompare(a.subjectId, b.subjectId))
  const strata = groupByLabel(sorted, (s) => stratumLabelOf(s, config))
  const labels = sortedCopy([...strata.keys()], plainCompare)
  const rows: RandomizationRow[] = []
  const notices: RandomizationNotice[] = []
  let offset = 0
  for (const label of labels) {
    const members = strata.get(label)!
    const seed = `${config.seed}:${label}`
    if (config.stratumAllocationMode === 'blocked') {
      const r = assignBlocked(members, groupNames, seed, config.blockSizes, { rankOffset: offset, stratumLabel: label })
      rows.push(...r.rows)
      notices.push(...r.notices)
    } else {
      rows.push(...assignSimple(members, groupNames, createSeededRandom(seed), { rankOffset: offset, stratumLabel: label }))
    }
    offset += members.length
  }
  return { rows, notices }
}

export function assignAlternating(prepared: PreparedRandomization): { rows: RandomizationRow[] } {
  const { config, groupNames } = prepared
  const next = createSeededRandom(config.seed)
  const stratified = config.stratificationColumns.length > 0
  const strata = groupByLabel(prepared.preparedRows, (s) => (stratified ? stratumLabelOf(s, config) : '全体'))
  const labels = sortedCopy([...strata.keys()], naturalCompare)
  const [first, second] = groupNames
  const a = groupCode(first, 'A')
  const b = groupCode(second, 'B')
  const rows: RandomizationRow[] = []
  let offset = 0
  for (const label of labels) {
    const members = strata.get(label)!
    const r = next()
    const startFirst = r < 0.5
    const ordered = sortedCopy(members, (x, y) => naturalCompare(x.subjectId, y.subjectId))
    ordered.forEach((subject, j) => {
      const firstGroup = startFirst ? j % 2 === 0 : j % 2 === 1
      rows.push({
        ...subject,
        randomNumber: r,
        rank: offset + j + 1,
        group: firstGroup ? first : second,
        stratumLabel: stratified ? label : null,
        blockIndex: null,
        blockSize: null,
        sequencePosition: j + 1,
        sequencePattern: startFirst ? `${a}/${b}/${a}/${b}...` : `${b}/${a}/${b}/${a}...`,
        sequenceStartGroup: startFirst ? first : second,
      })
    })
    offset += members.length
  }
  return { rows }
}

// ---------------------------------------------------------------- the whole run

function increment(map: Map<string, number>, key: string) {
  map.set(key, (map.get(key) ?? 0) + 1)
}

function summarize(rows: readonly RandomizationRow[]): RandomizationSummary {
  const groups = new Map<string, number>()
  const strata = new Map<string, number>()
  const strataGroups = new Map<string, Map<string, number>>()
  const blocks = new Map<string, number>()
  for (const row of rows) {
    increment(groups, row.group)
    if (typeof row.stratumLabel === 'string' && row.stratumLabel !== '') {
      increment(strata, row.stratumLabel)
      let inner = strataGroups.get(row.stratumLabel)
      if (!inner) strataGroups.set(row.stratumLabel, (inner = new Map()))
      increment(inner, row.group)
    }
    if (row.blockIndex !== null && row.blockSize !== null) {
      // One entry per block, identified by its stratum (or "global") and its number.
      blocks.set(`${row.stratumLabel ?? 'global'}\u0000${row.blockIndex}`, row.blockSize)
    }
  }
  const blockSizes = new Map<string, number>()
  for (const size of [...blocks.values()].sort((x, y) => x - y)) increment(blockSizes, String(size))
  return { totalSubjects: rows.length, groups, strata, strataGroups, blockSizes }
}

export function generateRandomization(prepared: PreparedRandomization): RandomizationResult {
  const { config, groupNames } = prepared
  const sorted = sortedCopy(prepared.preparedRows, (a, b) => plainCompare(a.subjectId, b.subjectId))
  let rows: RandomizationRow[]
  let notices: RandomizationNotice[] = []
  switch (config.randomizationType) {
    case 'alternating':
      rows = assignAlternating(prepared).rows
      break
    case 'stratified':
      ;({ rows, notices } = assignStratified(prepared))
      break
    case 'blocked':
      ;({ rows, notices } = assignBlocked(sorted, groupNames, config.seed, config.blockSizes, { rankOffset: 0 }))
      break
    default:
      rows = assignSimple(sorted, groupNames, createSeededRandom(config.seed), { rankOffset: 0 })
  }
  rows = sortedCopy(rows, (a, b) => a.sourceIndex - b.sourceIndex)
  return { rows, notices, summary: summarize(rows) }
}

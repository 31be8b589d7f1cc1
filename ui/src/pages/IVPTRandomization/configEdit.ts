// Editing the randomisation configuration: every edit gives a complete new configuration and leaves
// the old one untouched.
import { DEFAULT_GROUP_NAMES } from './defaults'
import type { BinningRule, RandomizationConfig, RandomizationType } from './randomization'

type Config = RandomizationConfig

const isBlank = (text: string | undefined | null) => (text ?? '').trim() === ''

/** Splits a comma list into trimmed pieces, leaving out empty ones. */
function pieces(text: string): string[] {
  return text
    .split(',')
    .map((p) => p.trim())
    .filter((p) => p !== '')
}

export function withStrategy(config: Config, type: RandomizationType): Config {
  if (type !== 'alternating') return { ...config, randomizationType: type }
  const [first, second] = config.groupNames
  return {
    ...config,
    randomizationType: type,
    groupCount: 2,
    groupNames: [isBlank(first) ? DEFAULT_GROUP_NAMES[0] : first, isBlank(second) ? DEFAULT_GROUP_NAMES[1] : second],
  }
}

export function withSeed(config: Config, seed: string): Config {
  return { ...config, seed }
}

/**
 * A typed group count: at least 2 (2 when empty or not a number; a fraction is cut to its whole
 * part). Names keep their text; a new or empty one is "试验组"/"对照组" for two groups, else
 * "第{i}组". The block size becomes twice the count.
 */
export function withGroupCount(config: Config, typed: string | number): Config {
  const n = typeof typed === 'number' ? typed : isBlank(typed) ? NaN : Number(typed.trim())
  const count = Number.isFinite(n) ? Math.max(2, Math.floor(n)) : 2
  const groupNames = Array.from({ length: count }, (_, k) => {
    const existing = config.groupNames[k]
    if (!isBlank(existing)) return existing
    if (count === 2) return k === 0 ? '试验组' : '对照组'
    return `第${k + 1}组`
  })
  return { ...config, groupCount: count, groupNames, blockSizes: [2 * count] }
}

export function withGroupName(config: Config, index: number, name: string): Config {
  const groupNames = [...config.groupNames]
  while (groupNames.length < index) groupNames.push('')
  groupNames[index] = name
  return { ...config, groupNames }
}

export function withStratumAllocationMode(config: Config, mode: 'blocked' | 'simple'): Config {
  return { ...config, stratumAllocationMode: mode }
}

/** Ticks (appends) or unticks a stratification column; unticking also drops its binning rule. */
export function toggleStratificationColumn(config: Config, column: string): Config {
  if (config.stratificationColumns.includes(column)) {
    return {
      ...config,
      stratificationColumns: config.stratificationColumns.filter((c) => c !== column),
      binningRules: config.binningRules.filter((r) => r.column !== column),
    }
  }
  return { ...config, stratificationColumns: [...config.stratificationColumns, column] }
}

/** A cell as a number the way the numeric-column test reads it: empty is 0, booleans 1 and 0. */
function cellNumber(value: unknown): number {
  if (value === null || value === undefined) return 0
  if (typeof value === 'number') return value
  if (typeof value === 'boolean') return value ? 1 : 0
  return Number(String(value).trim())
}

/** A column offers bins when at least one of the sample rows holds a number in it. */
export function isNumericColumn(sampleRows: readonly Record<string, unknown>[], column: string): boolean {
  return sampleRows.some((row) => Number.isFinite(cellNumber(row[column])))
}

/** Breakpoint text "30, 40": finite numbers; empty pieces (a trailing comma) are left out. */
export function parseBreakpoints(text: string): number[] {
  return pieces(text)
    .map(Number)
    .filter((n) => Number.isFinite(n))
}

/** Label text "<30, 30-39, >=40": trimmed pieces, empty ones left out. */
export function parseLabels(text: string): string[] {
  return pieces(text)
}

export function ruleOf(config: Config, column: string): BinningRule | undefined {
  return config.binningRules.find((r) => r.column === column)
}

/**
 * Replaces the breakpoints or the labels of a column's rule. The rule is kept while it has a
 * breakpoint or a label and removed otherwise; a new rule goes to the end.
 */
export function withBinning(config: Config, column: string, change: { breakpoints?: number[]; labels?: string[] }): Config {
  const current = ruleOf(config, column)
  const rule: BinningRule = {
    column,
    breakpoints: change.breakpoints ?? current?.breakpoints ?? [],
    labels: change.labels ?? current?.labels ?? [],
  }
  const keep = rule.breakpoints.length > 0 || rule.labels.length > 0
  if (!current) return keep ? { ...config, binningRules: [...config.binningRules, rule] } : config
  const binningRules = config.binningRules.flatMap((r) => (r.column !== column ? [r] : keep ? [rule] : []))
  return { ...config, binningRules }
}

export function withBlockMode(config: Config, mode: 'fixed' | 'variable'): Config {
  if (mode === 'fixed') return { ...config, blockMode: 'fixed', blockSizes: [2 * config.groupCount] }
  return { ...config, blockMode: 'variable' }
}

/**
 * Block-size text "4, 6, 8": each piece a number rounded to a whole number of at least 1;
 * non-numbers and empty pieces are left out. A fixed block mode keeps only the first size.
 */
export function parseBlockSizes(text: string, mode: string): number[] {
  const sizes = pieces(text)
    .map(Number)
    .filter((n) => Number.isFinite(n))
    .map((n) => Math.max(1, Math.round(n)))
  return mode === 'fixed' ? sizes.slice(0, 1) : sizes
}

export function withBlockSizes(config: Config, text: string): Config {
  return { ...config, blockSizes: parseBlockSizes(text, config.blockMode) }
}

/** A list as the fields show it. */
export const listText = (list: readonly (number | string)[]) => list.join(', ')

/** Whether the configuration's strategy allocates in blocks. */
export function usesBlocks(config: Config): boolean {
  return config.randomizationType === 'blocked' || (config.randomizationType === 'stratified' && config.stratumAllocationMode === 'blocked')
}

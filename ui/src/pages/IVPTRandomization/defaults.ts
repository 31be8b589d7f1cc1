// The study domain of the page (IVPT or IVRT), its texts, and the starting configuration for an
// imported list.
import type { RandomizationConfig } from './randomization'

export type RandomizationDomain = 'ivpt' | 'ivrt'

export interface DomainTexts {
  label: 'IVPT' | 'IVRT'
  backPath: '/ivpt' | '/ivrt'
  title: string
  backText: string
  description: string
  alternatingGuidance: string
}

export const DOMAIN_TEXTS: Record<RandomizationDomain, DomainTexts> = {
  ivpt: {
    label: 'IVPT',
    backPath: '/ivpt',
    title: 'IVPT 随机化表格',
    backText: '返回 IVPT 计算',
    description: '支持供体内交替放样、简单随机、分层随机和区组随机；同一输入与同一种子会生成完全一致的结果。',
    alternatingGuidance: 'IVPT：每个供体或分层内按 T/R/T/R 或 R/T/R/T 随机放样，起始序列由随机种子决定。',
  },
  ivrt: {
    label: 'IVRT',
    backPath: '/ivrt',
    title: 'IVRT 随机化表格',
    backText: '返回 IVRT 计算',
    description: '支持扩散池给药序列、简单随机、分层随机和区组随机；同一输入与同一种子会生成完全一致的结果。',
    alternatingGuidance: 'IVRT：连续扩散池按 T/R/T/R 或 R/T/R/T 交替给药，起始序列由随机种子决定。',
  },
}

export const GENERAL_GUIDANCE = '同一输入数据、组名、分层/区组配置和随机种子会生成可重复的随机化分配表。'

/** The guidance recorded in the workbook for a domain and a strategy. */
export function guidanceText(domain: RandomizationDomain, randomizationType: string): string {
  return randomizationType === 'alternating' ? DOMAIN_TEXTS[domain].alternatingGuidance : GENERAL_GUIDANCE
}

/** "ivrt" only for the route query domain=ivrt; everything else is the IVPT domain. */
export function domainFromQuery(domain: unknown): RandomizationDomain {
  return domain === 'ivrt' ? 'ivrt' : 'ivpt'
}

export const DEFAULT_GROUP_NAMES = ['受试制剂(T)', '参比制剂(R)'] as const

const SUBJECT_COLUMN_CANDIDATES = ['cell_id', 'cellid', 'cell', 'skin_piece', 'skin_id', 'sample_id', '编号', '受试者编号']

const STRATIFICATION_CANDIDATES: Record<RandomizationDomain, string[]> = {
  ivpt: ['donor', 'donor_id', 'donorid', '供体', '供体编号'],
  ivrt: ['batch', 'run', '批次', '批号', '试验批次'],
}

/**
 * The first candidate (in candidate order) that equals a header once the header is trimmed and
 * lower-cased; the header's own text is returned.
 */
export function findHeader(headers: readonly string[], candidates: readonly string[]): string | undefined {
  for (const candidate of candidates) {
    const wanted = candidate.toLowerCase()
    const hit = headers.find((h) => h.trim().toLowerCase() === wanted)
    if (hit !== undefined) return hit
  }
  return undefined
}

const pad2 = (n: number) => String(n).padStart(2, '0')

/** "{label}-{YYYYMMDD}-{HHmmss}" in local time. */
export function defaultSeed(label: string, now: Date): string {
  const date = `${now.getFullYear()}${pad2(now.getMonth() + 1)}${pad2(now.getDate())}`
  const time = `${pad2(now.getHours())}${pad2(now.getMinutes())}${pad2(now.getSeconds())}`
  return `${label}-${date}-${time}`
}

export function defaultRandomizationConfig(
  headers: readonly string[],
  domain: RandomizationDomain,
  now: Date = new Date(),
): RandomizationConfig {
  const stratum = findHeader(headers, STRATIFICATION_CANDIDATES[domain])
  return {
    randomizationType: 'alternating',
    seed: defaultSeed(DOMAIN_TEXTS[domain].label, now),
    subjectIdColumn: findHeader(headers, SUBJECT_COLUMN_CANDIDATES) ?? headers[0] ?? '',
    groupCount: 2,
    groupNames: [...DEFAULT_GROUP_NAMES],
    stratificationColumns: stratum === undefined ? [] : [stratum],
    binningRules: [],
    blockMode: 'fixed',
    blockSizes: [4],
    stratumAllocationMode: 'blocked',
  }
}

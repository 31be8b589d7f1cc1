// How the page's tables show values.
import type { RandomizationResult, RandomizationRow } from './randomization'

/** A table cell: missing or null shows empty. */
export function displayCell(value: unknown): string {
  return value === null || value === undefined ? '' : String(value)
}

/** "{group}: {count}" per group joined by " / "; "暂无" without groups. */
export function groupCountsText(summary: RandomizationResult['summary']): string {
  const parts = [...summary.groups].map(([group, count]) => `${group}: ${count}`)
  return parts.length === 0 ? '暂无' : parts.join(' / ')
}

/** "{size} 例区组 × {count}" per block size joined by " / ". */
export function blockUsageText(summary: RandomizationResult['summary']): string {
  return [...summary.blockSizes].map(([size, count]) => `${size} 例区组 × ${count}`).join(' / ')
}

/** A notice line: "[{stratum label}] " before the message when it belongs to a stratum. */
export function noticeText(notice: RandomizationResult['notices'][number]): string {
  return notice.stratumLabel !== undefined ? `[${notice.stratumLabel}] ${notice.message}` : notice.message
}

export function hasSequenceFields(rows: readonly RandomizationRow[]): boolean {
  return rows.some((r) => r.sequencePosition !== null || r.sequencePattern !== null || r.sequenceStartGroup !== null)
}

/** The result cells of a preview row, after the list's own columns. */
export function resultCells(row: RandomizationRow, withSequence: boolean): string[] {
  const cells = [
    row.randomNumber.toFixed(6),
    String(row.rank),
    row.group,
    displayCell(row.stratumLabel),
    displayCell(row.blockIndex),
    displayCell(row.blockSize),
  ]
  if (withSequence) cells.push(displayCell(row.sequencePosition), displayCell(row.sequencePattern), displayCell(row.sequenceStartGroup))
  return cells
}

export const RESULT_HEADINGS = ['随机数', '排名', '分组', '分层标签', '区组号', '区组大小']
export const SEQUENCE_HEADINGS = ['序列位置', '交替序列', '起始组']

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { formatRelativeTime } from '../../../src/utils/formatRelativeTime'
import { dashboardDate } from '../../../src/pages/Dashboard/dateText'

// Local times throughout: the texts use the local clock.
const local = (y: number, mo: number, d: number, h = 0, mi = 0, s = 0) => new Date(y, mo - 1, d, h, mi, s)

describe('formatRelativeTime', () => {
  beforeEach(() => {
    vi.useFakeTimers({ now: local(2025, 1, 1, 10, 0, 0) })
  })
  afterEach(() => vi.useRealTimers())

  it.each([
    ['in the future', local(2025, 1, 1, 10, 5), '刚刚'],
    ['30 s ago', local(2025, 1, 1, 9, 59, 30), '刚刚'],
    ['59.999 s ago', new Date(local(2025, 1, 1, 10).getTime() - 59_999), '刚刚'],
    ['exactly 60 s ago', local(2025, 1, 1, 9, 59, 0), '1 分钟前'],
    ['5 min 59 s ago', local(2025, 1, 1, 9, 54, 1), '5 分钟前'],
    ['59 min 59 s ago', local(2025, 1, 1, 9, 0, 1), '59 分钟前'],
    ['exactly one hour ago', local(2025, 1, 1, 9, 0, 0), '今天 09:00'],
    ['earlier today', local(2025, 1, 1, 8, 5), '今天 08:05'],
    ['midnight today', local(2025, 1, 1, 0, 0), '今天 00:00'],
    ['yesterday late, across a year boundary', local(2024, 12, 31, 23, 10), '昨天 23:10'],
    ['two days ago', local(2024, 12, 30, 23, 59), '2024-12-30 23:59'],
    ['long ago', local(2024, 12, 1, 9, 0), '2024-12-01 09:00'],
  ])('%s', (_n, then, expected) => {
    expect(formatRelativeTime(then.toISOString())).toBe(expected)
  })

  it('just after midnight, a record of 23:30 is yesterday (not "minutes ago" past the hour)', () => {
    vi.setSystemTime(local(2025, 3, 1, 0, 40))
    expect(formatRelativeTime(local(2025, 2, 28, 23, 30).toISOString())).toBe('昨天 23:30')
    expect(formatRelativeTime(local(2025, 2, 28, 23, 50).toISOString())).toBe('50 分钟前')
  })
})

describe('dashboard date', () => {
  it.each([
    [local(2025, 3, 5), '2025年03月05日', '星期三'],
    [local(2024, 12, 29), '2024年12月29日', '星期日'],
    [local(2025, 1, 4), '2025年01月04日', '星期六'],
  ])('%s', (d, date, weekday) => {
    expect(dashboardDate(d)).toEqual({ date, weekday })
  })
})

const pad2 = (n: number) => String(n).padStart(2, '0')

const clock = (d: Date) => `${pad2(d.getHours())}:${pad2(d.getMinutes())}`

const dayNumber = (d: Date) => Math.round(new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime() / 86_400_000)

/** How the dashboard and the history show a record's time (local clock, relative to now). */
export function formatRelativeTime(createdAt: string, now: Date = new Date()): string {
  const then = new Date(createdAt)
  const diff = now.getTime() - then.getTime()
  if (Number.isNaN(diff)) return createdAt
  if (diff < 60_000) return '刚刚'
  if (diff < 3_600_000) return `${Math.floor(diff / 60_000)} 分钟前`
  const days = dayNumber(now) - dayNumber(then)
  if (days === 0) return `今天 ${clock(then)}`
  if (days === 1) return `昨天 ${clock(then)}`
  return `${then.getFullYear()}-${pad2(then.getMonth() + 1)}-${pad2(then.getDate())} ${clock(then)}`
}

const WEEKDAYS = ['星期日', '星期一', '星期二', '星期三', '星期四', '星期五', '星期六']

const pad2 = (n: number) => String(n).padStart(2, '0')

/** The dashboard's date line, e.g. 2024年03月05日, and its weekday. */
export function dashboardDate(d: Date): { date: string; weekday: string } {
  return {
    date: `${d.getFullYear()}年${pad2(d.getMonth() + 1)}月${pad2(d.getDate())}日`,
    weekday: WEEKDAYS[d.getDay()]!,
  }
}

import type { HistoryRecord } from '../../stores/history'

export type TypeFilter = 'all' | HistoryRecord['type']

/** The History page's list: by type, then by a search text (trimmed, any letter case) found in the
 *  name, the type or any file name. */
export function filterRecords(records: readonly HistoryRecord[], type: TypeFilter, search: string): HistoryRecord[] {
  const needle = search.trim().toLowerCase()
  return records.filter((r) => {
    if (type !== 'all' && r.type !== type) return false
    if (!needle) return true
    const hay = [r.name ?? '', r.type ?? '', ...(r.fileNames ?? [])]
    return hay.some((text) => String(text).toLowerCase().includes(needle))
  })
}

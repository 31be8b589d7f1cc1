// How an analysis page shows a stored history entry: it watches the route's historyId (once at
// creation and on every change, also while the page is kept alive and hidden) and hands the
// entry's results to the page, which shows them without calculating.
import { watch } from 'vue'
import { useRoute } from 'vue-router'
import { useHistoryStore, type HistoryRecord, type HistoryType } from '../stores/history'

/** The stored entry to show for a historyId, or undefined when the page should stay as it is. */
export function findHistoryEntry(id: unknown, type: HistoryType, lookup: (id: string) => HistoryRecord | undefined) {
  if (typeof id !== 'string' || id === '') return undefined
  const record = lookup(id)
  if (!record || record.type !== type || !Array.isArray(record.resultData)) return undefined
  return record
}

export function useHistoryEntry(type: HistoryType, show: (record: HistoryRecord) => void) {
  const route = useRoute()
  const history = useHistoryStore()
  watch(
    () => route.query.historyId,
    (id) => {
      const record = findHistoryEntry(id, type, history.getRecord)
      if (record) show(record)
    },
    { immediate: true },
  )
}

// The result side of an analysis page: the visible tab, the results of the last run (or of a
// reopened history entry) and the one shown in detail. A run or a reopened entry with exactly one
// result opens that result's detail; with more or fewer the list is shown.
//
// Usage (in a page's setup):
//
//   const view = useAnalysisResults<MyItem>()
//   useHistoryEntry('IVRT', view.showStored)        // reopening by ?historyId=
//   runAnalysisFiles({ …, show: view.showRun })
//   useFileIntake('IVRT', { onCleared: view.clear })
//   <AnalysisPageShell v-model:tab="view.tab.value" …>
import { markRaw, ref, shallowRef } from 'vue'
import type { HistoryRecord } from '../../stores/history'

export type AnalysisTab = 'input' | 'result'

export function useAnalysisResults<R>() {
  const tab = ref<AnalysisTab>('input')
  // Results are finished records that nothing changes: kept out of deep reactivity, so that large
  // raw-data lists are read directly by the views and charts (and stored without proxies).
  const results = shallowRef<R[]>([])
  const selected = shallowRef<R | null>(null)
  const raw = (r: R): R => (r !== null && typeof r === 'object' ? markRaw(r as object) : r) as R

  /** Shows the results of a run (replacing whatever was shown) on the result tab. */
  function showRun(next: R[]): void {
    const shown = next.map(raw)
    results.value = shown
    tab.value = 'result'
    selected.value = shown.length === 1 ? shown[0] : null
  }

  /** Shows a stored history entry without calculating; the file list is not touched. */
  function showStored(record: HistoryRecord): void {
    console.info('加载历史记录:', record.name)
    showRun(record.resultData as R[])
  }

  /** After the file list was cleared: no results, no detail. */
  function clear(): void {
    results.value = []
    selected.value = null
  }

  const select = (result: R | null) => (selected.value = result)

  return { tab, results, selected, showRun, showStored, clear, select }
}

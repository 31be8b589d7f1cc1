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
import { ref, type Ref } from 'vue'
import type { HistoryRecord } from '../../stores/history'

export type AnalysisTab = 'input' | 'result'

export function useAnalysisResults<R>() {
  const tab = ref<AnalysisTab>('input')
  const results = ref([]) as Ref<R[]>
  const selected = ref(null) as Ref<R | null>

  /** Shows the results of a run (replacing whatever was shown) on the result tab. */
  function showRun(next: R[]): void {
    results.value = next
    tab.value = 'result'
    selected.value = next.length === 1 ? next[0] : null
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

// The batch export options of an analysis page: they open only while there are results; without
// any, the user is told so instead.
import { ref, type Ref } from 'vue'

export function useBatchExport(results: Ref<readonly unknown[]>, dialog: { warning: (message: string, title: string) => unknown }) {
  const batchOpen = ref(false)

  function openBatch(): void {
    if (results.value.length === 0) {
      void dialog.warning('没有可导出的结果', '无结果')
      return
    }
    batchOpen.value = true
  }

  return { batchOpen, openBatch }
}

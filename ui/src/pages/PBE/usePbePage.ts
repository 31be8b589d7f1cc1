// The state and the operations of one PBE page instance: the file list with its reader, the run,
// the results, reopening a history entry, the template and the exports.
import { computed, markRaw, ref } from 'vue'
import { calculatePbeNative } from '../../api/command-bridge'
import { useBatchExport } from '../../components/analysis/batchExport'
import { fetchEmbeddedTemplate, saveTemplate } from '../../components/analysis/templateDownload'
import { useAnalysisResults } from '../../components/analysis/useAnalysisResults'
import type { ExportOptions } from '../../components/exportOptions'
import { useFileIntake, type ReadOutcome } from '../../composables/fileIntake'
import { useDialog } from '../../composables/useDialog'
import { useHistoryEntry } from '../../composables/useHistoryEntry'
import { frameworkNative } from '../../reports/native'
import { exportPbeBatch, exportPbeResult } from '../../reports/pbe/export'
import { useHistoryStore, type HistoryRecord } from '../../stores/history'
import { READ_FAILURE_TITLE, readFailureNotice, readPbeFiles } from './readFiles'
import type { PbeResultItem } from './resultItem'
import { runPbeCalculation } from './run'
import type { PbeImportedFile } from './workbook'

export const TEMPLATE_NAME = 'PBE-template.xlsx'
export const TEMPLATE_URL = '/templates/PBE-template.xlsx'

/** The intake's reader: all sheets of each file, with one message for the files it could not read. */
export async function readForIntake(paths: string[]): Promise<ReadOutcome<PbeImportedFile>> {
  const { files, failures } = await readPbeFiles(paths)
  // Rows are read, never changed: keep them out of the page's deep reactivity.
  for (const f of files) {
    markRaw(f.data)
    if (f.rowNumbers) markRaw(f.rowNumbers)
  }
  if (failures.length === 0) return { files }
  return { files, failureNotice: { message: readFailureNotice(failures), title: READ_FAILURE_TITLE } }
}

/** Whether a stored entry looks like a PBE result item the views can show. */
export function isPbeResultItem(v: unknown): v is PbeResultItem {
  if (typeof v !== 'object' || v === null) return false
  const item = v as Partial<PbeResultItem>
  return typeof item.fileName === 'string' && typeof item.details === 'object' && item.details !== null
}

export function usePbePage() {
  const dialog = useDialog()
  const history = useHistoryStore()
  const view = useAnalysisResults<PbeResultItem>()
  const intake = useFileIntake<PbeImportedFile>('PBE', { read: readForIntake, onCleared: view.clear })
  const running = ref(false)

  const activeFile = computed(() => intake.files.value[intake.activeIndex.value] ?? null)

  useHistoryEntry('PBE', (record: HistoryRecord) => {
    const items = record.resultData.filter(isPbeResultItem)
    if (items.length === 0) return
    console.info('[历史恢复] 从历史记录恢复结果:', record.name)
    view.showRun(items)
  })

  async function run(): Promise<void> {
    if (running.value) return
    await runPbeCalculation(intake.files.value, {
      calculate: calculatePbeNative,
      dialog,
      addRecord: history.addRecord,
      show: view.showRun,
      setRunning: (on) => (running.value = on),
    })
  }

  function downloadTemplate(): Promise<string | null> {
    return saveTemplate(frameworkNative, dialog, TEMPLATE_NAME, () => fetchEmbeddedTemplate(TEMPLATE_URL))
  }

  const exportSelected = (options: ExportOptions) =>
    view.selected.value ? exportPbeResult(view.selected.value, options, frameworkNative, dialog) : Promise.resolve(null)

  const { batchOpen, openBatch: openBatchExport } = useBatchExport(view.results, dialog)
  async function exportAll(options: ExportOptions): Promise<void> {
    batchOpen.value = false
    await exportPbeBatch(view.results.value, options, frameworkNative, dialog)
  }

  return { intake, view, running, activeFile, run, downloadTemplate, exportSelected, batchOpen, openBatchExport, exportAll }
}

// The state of one IVPT page instance: its files, the run, the results on show, reopening a stored
// run, the template download and the exports. The page component binds this to its template.
import { computed, ref } from 'vue'
import type { ImportedFile } from '../../api/importTypes'
import { useAnalysisResults } from '../../components/analysis/useAnalysisResults'
import { fetchEmbeddedTemplate, saveTemplate } from '../../components/analysis/templateDownload'
import type { ExportOptions } from '../../components/exportOptions'
import { useFileIntake, type FileReader } from '../../composables/fileIntake'
import { useDialog } from '../../composables/useDialog'
import { failureText, type NativeAccess } from '../../reports/exportRoad'
import { exportIvptBatch, exportIvptResult } from '../../reports/ivpt/export'
import { frameworkNative } from '../../reports/native'
import { useHistoryStore, type HistoryRecord } from '../../stores/history'
import { restoredIvptResults } from './historyRecord'
import { runIvptCalculation, type IvptFileResult, type IvptRunDeps } from './run'
import { useIvptSettings } from './settings'

export const IVPT_TEMPLATE_URL = '/templates/ivpt-template.xlsx'

export interface IvptPageOptions {
  read?: FileReader<ImportedFile>
  native?: NativeAccess
  calculate?: IvptRunDeps['calculate']
}

export function useIvptPage(options: IvptPageOptions = {}) {
  const dialog = useDialog()
  const history = useHistoryStore()
  const settings = useIvptSettings()
  const native = options.native ?? frameworkNative

  const view = useAnalysisResults<IvptFileResult>()
  const intake = useFileIntake<ImportedFile>('IVPT', { read: options.read, onCleared: view.clear })
  const running = ref(false)
  const activeFile = computed(() => intake.files.value[intake.activeIndex.value] ?? null)

  async function run(): Promise<void> {
    if (running.value) return
    await runIvptCalculation(intake.files.value, {
      calculate: options.calculate,
      dialog,
      addRecord: history.addRecord,
      decimalPlaces: () => settings.decimalPlaces,
      show: view.showRun,
      setRunning: (on) => (running.value = on),
    })
  }

  const downloadTemplate = () => saveTemplate(native, dialog, 'ivpt-template.xlsx', () => fetchEmbeddedTemplate(IVPT_TEMPLATE_URL))

  async function exportSelected(choice: ExportOptions): Promise<void> {
    const result = view.selected.value
    if (!result) return
    try {
      await exportIvptResult(result, choice, native, dialog)
    } catch (failure) {
      console.error('导出失败:', failure)
      void dialog.error(`导出失败: ${failureText(failure)}`, '导出失败')
    }
  }

  async function exportAll(choice: ExportOptions): Promise<void> {
    if (view.results.value.length === 0) {
      void dialog.warning('没有可导出的结果，请先运行计算', '无结果')
      return
    }
    await exportIvptBatch(view.results.value, choice, native, dialog)
  }

  /** A stored run, shown without calculating (its donor summaries rebuilt from the raw rows). */
  const showStored = (record: HistoryRecord) => view.showStored({ ...record, resultData: restoredIvptResults(record.resultData) })

  return { ...view, showStored, intake, running, activeFile, run, downloadTemplate, exportSelected, exportAll }
}

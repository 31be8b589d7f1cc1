// The state of one t-test page instance: its files with their row configurations, the parameters
// remembered per file name, the column defaults, the run over all files with its history entry,
// and the results on show. The page component binds this to its template.
import { computed, markRaw, reactive, ref, shallowRef, watch } from 'vue'
import type { ImportedFile } from '../../api/importTypes'
import { readImportedFiles, useFileIntake, type FileReader } from '../../composables/fileIntake'
import { useDialog } from '../../composables/useDialog'
import { useHistoryStore, type HistoryRecord } from '../../stores/history'
import { nextPaint } from '../../utils/tasks'
import {
  checkFileParameters,
  columnDefaults,
  emptyOutcome,
  historyEntryOfRun,
  prepareOne,
  resolveParameters,
  runMessage,
  type FileTestParameters,
  type Mu0,
  type TestType,
} from './runs'
import type { TTestResultRecord } from '../../stats'
import { restoredResult } from './historyRecord'
import { computeOffThread, prepareStatisticsThread } from './statisticsThread'
import type { TestRequest } from './testRequest'
import {
  detectRowConfiguration,
  effectiveTable,
  gridLength,
  gridRow,
  groupValues as groupValuesOf,
  NO_TABLE,
  numericColumns as numericColumnsOf,
  shiftConfigurations,
  withHeaderRow,
  withIgnoreToggled,
  type Cell,
  type EffectiveTable,
  type RowConfiguration,
} from './table'

export type PageView = 'input' | 'result'

export interface TTestPageOptions {
  /** The file reader (by default read_excel_files with the requested paths attached). */
  read?: FileReader<ImportedFile>
  /** Where the statistics are computed (by default on the worker thread where there is one). */
  compute?: (request: TestRequest) => Promise<TTestResultRecord>
}

export function useTTestPage(options: TTestPageOptions = {}) {
  const dialog = useDialog()
  const history = useHistoryStore()

  const view = ref<PageView>('input')
  const testType = ref<TestType>('one-sample')
  const running = ref(false)
  // Results and imported tables can hold hundreds of thousands of values; nothing watches their
  // inside, so they are kept out of deep reactivity.
  const results = shallowRef<TTestResultRecord[]>([])
  const shownResult = shallowRef<TTestResultRecord | null>(null)

  // The nine parameters of the bar; every change is remembered for the active file's name.
  const params = reactive<FileTestParameters>({
    alpha: 0.05,
    mu0: 0,
    selectedColumn: '',
    valueColumn: '',
    groupColumn: '',
    group1Value: '',
    group2Value: '',
    pairedColumn1: '',
    pairedColumn2: '',
  })

  const configurations = ref(new Map<number, RowConfiguration>())
  const remembered = reactive(new Map<string, FileTestParameters>())

  const read = options.read ?? readImportedFiles
  const compute = options.compute ?? computeOffThread
  const intake = useFileIntake<ImportedFile>('TTest', {
    read: async (paths) => {
      // The statistics thread starts while the files are read, ready for the first run.
      if (!options.compute) prepareStatisticsThread()
      const outcome = await read(paths)
      const imported = (Array.isArray(outcome) ? outcome : outcome.files).map((file) => markRaw(file))
      // The reply was taken in the task that received it; each file's table is made in a piece of
      // its own, with the page drawing in between, before the list shows the file.
      for (const file of imported) {
        await nextPaint()
        tableFor(file, detectedConfiguration(file))
      }
      return Array.isArray(outcome) ? imported : { ...outcome, files: imported }
    },
    onCleared: () => {
      configurations.value = new Map()
      results.value = []
      shownResult.value = null
    },
  })
  const { files, activeIndex } = intake

  const activeFile = computed<ImportedFile | null>(() => files.value[activeIndex.value] ?? null)

  // Each file's detected configuration and effective table are made once and kept while the file
  // and its configuration stay the same (configurations are replaced, never changed). The raw grid
  // is never built whole: the preview asks for the rows it draws, the table reads its cells from
  // the imported rows.
  const detected = new WeakMap<object, RowConfiguration>()
  const tables = new WeakMap<object, { config: RowConfiguration; table: EffectiveTable }>()

  function detectedConfiguration(file: ImportedFile): RowConfiguration {
    let config = detected.get(file)
    if (!config) detected.set(file, (config = detectRowConfiguration(file)))
    return config
  }

  function rowConfigurationFor(position: number): RowConfiguration {
    const stored = configurations.value.get(position)
    if (stored) return stored
    const file = files.value[position]
    return file ? detectedConfiguration(file) : { headerRow: 0, ignoredRows: [] }
  }

  function tableFor(file: ImportedFile, config: RowConfiguration): EffectiveTable {
    let cached = tables.get(file)
    if (!cached || cached.config !== config) tables.set(file, (cached = { config, table: effectiveTable(file, config) }))
    return cached.table
  }

  function tableOf(position: number) {
    const file = files.value[position]
    const config = rowConfigurationFor(position)
    if (!file) return { gridLength: 0, gridRow: (): Cell[] => [], config, table: NO_TABLE }
    return { gridLength: gridLength(file), gridRow: (row: number) => gridRow(file, row), config, table: tableFor(file, config) }
  }

  const active = computed(() => (activeFile.value ? tableOf(activeIndex.value) : null))
  const numericColumns = computed(() => (active.value ? numericColumnsOf(active.value.table) : []))
  const allColumns = computed(() => active.value?.table.columns ?? [])
  const groupValues = computed(() => (active.value ? groupValuesOf(active.value.table, params.groupColumn) : []))

  function setRowConfiguration(position: number, config: RowConfiguration) {
    const next = new Map(configurations.value)
    next.set(position, config)
    configurations.value = next
  }

  function setHeaderRow(gridRow: number) {
    if (!activeFile.value) return
    setRowConfiguration(activeIndex.value, withHeaderRow(rowConfigurationFor(activeIndex.value), gridRow))
  }

  function toggleIgnoredRow(gridRow: number) {
    if (!activeFile.value) return
    setRowConfiguration(activeIndex.value, withIgnoreToggled(rowConfigurationFor(activeIndex.value), gridRow))
  }

  // ---------------------------------------------------------------- parameters

  const snapshot = (): FileTestParameters => ({ ...params })

  function restoreRemembered(file: ImportedFile | null) {
    const stored = file ? remembered.get(file.name) : undefined
    if (!stored) return
    for (const key of Object.keys(stored) as Array<keyof FileTestParameters>) {
      if (stored[key] !== undefined) (params as Record<string, unknown>)[key] = stored[key]
    }
  }

  function applyColumnDefaults(numeric: readonly string[]) {
    Object.assign(params, columnDefaults(numeric, params))
  }

  // Making another file active (or a different file sliding into the active position) restores
  // that file's remembered values, then fits the column choices to its columns. This watcher is
  // set up before the one that remembers changes, so it runs first in the same update.
  watch(activeFile, (file, previous) => {
    if (!file || file === previous) return
    restoreRemembered(file)
    applyColumnDefaults(numericColumns.value)
  })
  watch(numericColumns, (now, before) => {
    if (before && now.length === before.length && now.every((c, i) => c === before[i])) return
    applyColumnDefaults(now)
  })

  watch(
    () => params.groupColumn,
    () => {
      params.group1Value = ''
      params.group2Value = ''
    },
    { flush: 'sync' },
  )
  watch(
    groupValues,
    (values) => {
      if (values.length < 2) return
      if (!params.group1Value) params.group1Value = values[0]
      if (!params.group2Value) params.group2Value = values[1]
    },
    { immediate: true },
  )

  watch(
    () => snapshot(),
    (values) => {
      const file = activeFile.value
      if (file) remembered.set(file.name, values)
    },
    { deep: true },
  )

  /** Sets μ₀ from the number field: a number, or the empty text when cleared. */
  function setMu0(value: unknown) {
    params.mu0 = (typeof value === 'number' && !Number.isNaN(value) ? value : '') as Mu0
  }

  function applyToAllFiles() {
    const n = files.value.length
    if (n === 0) {
      void dialog.warning('没有可应用的文件', '提示')
      return
    }
    const values = snapshot()
    const config = rowConfigurationFor(activeIndex.value)
    const next = new Map<number, RowConfiguration>()
    files.value.forEach((file, position) => {
      remembered.set(file.name, { ...values })
      next.set(position, { headerRow: config.headerRow, ignoredRows: [...config.ignoredRows] })
    })
    configurations.value = next
    void dialog.success(`参数及行配置已应用到所有 ${n} 个文件`, '应用成功')
  }

  /** The status messages of the file at a position (empty: ready to run). */
  function fileCheck(position: number): string[] {
    const file = files.value[position]
    if (!file) return []
    return checkFileParameters(tableOf(position).table, resolveParameters(remembered.get(file.name), snapshot()), testType.value)
  }

  // ---------------------------------------------------------------- files

  function removeFile(position: number) {
    if (position < 0 || position >= files.value.length) return
    configurations.value = shiftConfigurations(configurations.value, position)
    intake.removeFile(position)
  }

  // ---------------------------------------------------------------- runs and results

  function showResults(list: TTestResultRecord[]) {
    results.value = list.map((r) => markRaw(r))
    view.value = 'result'
    shownResult.value = list.length === 1 ? results.value[0] : null
  }

  /**
   * Tests every listed file with its own parameters. The running state shows first; each file's
   * values are read in a piece of their own and tested off the page's thread, and the page draws
   * between the pieces. One message at the end names the files that could not be tested and the
   * cells that were left out.
   */
  async function runCalculation() {
    if (files.value.length === 0) {
      void dialog.warning('请先上传数据文件', '无数据')
      return
    }
    if (running.value) return
    running.value = true
    try {
      await nextPaint()
      const type = testType.value
      const current = snapshot()
      // The list as it is now: a file removed while the run goes on is still tested.
      const listed = files.value.map((file, position) => ({ file, config: rowConfigurationFor(position) }))
      const outcome = emptyOutcome()
      for (const { file, config } of listed) {
        const parameters = resolveParameters(remembered.get(file.name), current)
        const request = prepareOne({ file, table: tableFor(file, config), parameters }, type, outcome)
        if (request) outcome.results.push(await compute(request))
        await nextPaint()
      }
      if (outcome.results.length > 0) {
        showResults(outcome.results)
        await nextPaint()
        history.addRecord(historyEntryOfRun(listed.map((l) => l.file), outcome.results))
      }
      const message = runMessage(outcome, type)
      if (message) void dialog.warning(message.message, message.title)
    } catch (e) {
      console.error('t-test run failed', e)
      void dialog.error(`计算过程中发生错误: ${e instanceof Error ? e.message : String(e)}`, '计算失败')
    } finally {
      running.value = false
    }
  }

  /**
   * A stored history entry: its results are shown as after a run, nothing is recalculated. Each
   * result is made whole in a piece of its own; a later request wins over one still under way.
   */
  let shownEntry = 0
  async function showStoredEntry(record: HistoryRecord) {
    const ticket = ++shownEntry
    const restored: TTestResultRecord[] = []
    for (const stored of record.resultData) {
      if (restored.length > 0) await nextPaint()
      if (ticket !== shownEntry) return
      restored.push(restoredResult(stored))
    }
    showResults(restored)
  }

  return {
    intake,
    files,
    activeIndex,
    activeFile,
    active,
    view,
    testType,
    running,
    results,
    shownResult,
    params,
    numericColumns,
    allColumns,
    groupValues,
    configurations,
    remembered,
    rowConfigurationFor,
    tableOf,
    setHeaderRow,
    toggleIgnoredRow,
    setMu0,
    applyToAllFiles,
    fileCheck,
    removeFile,
    runCalculation,
    showStoredEntry,
  }
}

export type TTestPageState = ReturnType<typeof useTTestPage>

// How the analysis pages take in their table files: the native open dialog, files dropped on the
// window, the read through read_excel_files (or a page's own reader), the skipping of names that
// are already listed, and the remove and clear operations of the page's file list.
//
// One implementation for every page; what differs between the pages (messages, console texts, the
// drag overlay) is the page's row in INTAKE_SETTINGS.
import { getCurrentInstance, onActivated, onBeforeUnmount, onDeactivated, onMounted, ref, type Ref } from 'vue'
import { readExcelFilesNative, selectExcelFiles } from '../api/command-bridge'
import type { ImportedFile } from '../api/importTypes'
import { isTableFile, NO_TABLE_FILE_DROPPED, TABLE_FILE_HINT } from '../api/tableFiles'
import { useDialog } from './useDialog'

// ------------------------------------------------------------------ page settings

export type IntakePage = 'IVPT' | 'IVRT' | 'TTest' | 'PBE'
export type IntakeKind = 'add' | 'drop'

/** What a page is told when fewer results came back than paths were read. */
export interface PartialFailure {
  /** number of results */
  read: number
  /** number of paths minus number of results */
  failed: number
  /** last path components that match no result, in path order */
  failedNames: string[]
}

export interface IntakeSettings {
  /** The partial-failure warning of an add and of a drop; null: the page shows none. */
  partialFailure: Record<IntakeKind, ((f: PartialFailure) => string) | null>
  /** Console text when the drop listeners cannot be registered. */
  listenFailureLog: string
  /** Console text written with the error before a read failure is shown; null: none. */
  readFailureLog: Record<IntakeKind, string> | null
  /** The two lines of the page's overlay while files are dragged over the window. */
  dropOverlay: readonly [string, string]
}

const ivptPartialFailure = (f: PartialFailure) => `成功读取 ${f.read} 个文件,${f.failed} 个文件读取失败:\n${f.failedNames.join('\n')}`
const countPartialFailure = (f: PartialFailure) => `${f.failed} 个文件读取失败`
/** Every page reads the same table files, so every page's overlay names the same list. */
const DROP_OVERLAY = ['释放鼠标以上传文件', TABLE_FILE_HINT] as const
const READ_FAILURE_LOG = { add: '读取文件错误:', drop: '[拖拽] 错误:' }

export const INTAKE_SETTINGS: Record<IntakePage, IntakeSettings> = {
  IVPT: {
    partialFailure: {
      add: (f) => `${ivptPartialFailure(f)}\n\n可能原因:文件格式不正确或文件损坏`,
      drop: ivptPartialFailure,
    },
    listenFailureLog: '注册文件拖拽监听器失败:',
    readFailureLog: READ_FAILURE_LOG,
    dropOverlay: DROP_OVERLAY,
  },
  IVRT: {
    partialFailure: { add: countPartialFailure, drop: countPartialFailure },
    listenFailureLog: '注册文件拖拽监听器失败:',
    readFailureLog: null,
    dropOverlay: DROP_OVERLAY,
  },
  TTest: {
    partialFailure: { add: null, drop: null },
    listenFailureLog: '[TTest] 注册文件拖拽监听器失败:',
    readFailureLog: null,
    dropOverlay: DROP_OVERLAY,
  },
  PBE: {
    partialFailure: { add: null, drop: null },
    listenFailureLog: '[PBE] 注册文件拖拽监听器失败:',
    readFailureLog: READ_FAILURE_LOG,
    dropOverlay: DROP_OVERLAY,
  },
}

export const PARTIAL_FAILURE_TITLE = '部分文件读取失败'

// ------------------------------------------------------------------ pure helpers

/** The last component of a path: after the last backslash, then after the last slash. */
export function lastPathComponent(path: string): string {
  const afterBackslash = path.slice(path.lastIndexOf('\\') + 1)
  return afterBackslash.slice(afterBackslash.lastIndexOf('/') + 1)
}

/**
 * Gives each result the first requested path that ends with "\" or "/" and the result's name, or
 * equals it. A result that matches no path keeps no path.
 */
export function attachFilePaths(results: Array<{ name: string; path?: string }>, paths: readonly string[]): void {
  for (const result of results) {
    const name = result.name
    const path = paths.find((p) => p === name || p.endsWith(`\\${name}`) || p.endsWith(`/${name}`))
    if (path !== undefined) result.path = path
  }
}

/**
 * The header texts once each, in the order in which they first appear. The import reads a header
 * that names two columns into one key per row (the first column's value), so a page that looks
 * columns up by name and listed the text twice would show and use that one value twice; the pages
 * that show every column read them by position (fileColumns).
 */
export function distinctHeaders(headers: readonly string[]): string[] {
  return [...new Set(headers)]
}

/** Lists every header text of each result once (see distinctHeaders); the rows stay as they are. */
export function keepDistinctHeaders(results: Array<{ headers: string[] }>): void {
  for (const result of results) {
    const distinct = distinctHeaders(result.headers)
    if (distinct.length !== result.headers.length) result.headers = distinct
  }
}

/**
 * Splits the results into those whose name is not yet listed and the names of the others. Names
 * within one batch are not compared with each other.
 */
export function skipDuplicateFiles<T extends { name: string }>(
  results: readonly T[],
  listed: readonly { name: string }[],
): { kept: T[]; skipped: string[] } {
  const names = new Set(listed.map((f) => f.name))
  const kept: T[] = []
  const skipped: string[] = []
  for (const r of results) {
    if (names.has(r.name)) skipped.push(r.name)
    else kept.push(r)
  }
  return { kept, skipped }
}

export const duplicateWarning = (skipped: readonly string[]) => `以下文件已存在，已跳过:\n${skipped.join('\n')}`

/** Requested paths whose last component is the name of no result, as those components. */
export function failedFileNames(paths: readonly string[], results: readonly { name: string }[]): string[] {
  const names = new Set(results.map((r) => r.name))
  return paths.map(lastPathComponent).filter((n) => !names.has(n))
}

/** The dropped paths that name a table file (by extension, in any letter case). */
export function acceptedDropPaths(paths: readonly string[]): string[] {
  return paths.filter(isTableFile)
}

/** The page's message for a read that failed as a whole. */
export function readFailureMessage(error: unknown): string {
  let message = ''
  if (typeof error === 'string') message = error
  else if (error && typeof error === 'object' && 'message' in error) message = String((error as { message: unknown }).message ?? '')
  return `读取文件失败: ${message || '请检查文件格式是否正确'}`
}

/** The active position after a removal left `length` files. */
export function activeIndexAfterRemoval(active: number, length: number): number {
  if (length === 0) return 0
  return active >= length ? length - 1 : active
}

export const clearQuestion = (n: number) => `确定要清空所有 ${n} 个文件吗?`

// ------------------------------------------------------------------ the page's intake

/** What a reader may give instead of a plain list: the files, and a message about files it could not read. */
export interface ReadOutcome<T> {
  files: T[]
  failureNotice?: { message: string; title: string }
}

export type FileReader<T> = (paths: string[]) => Promise<T[] | ReadOutcome<T>>

export interface FileIntakeOptions<T> {
  /** The page's reader; by default read_excel_files with the requested paths attached. */
  read?: FileReader<T>
  /** Runs after a confirmed clear, for the page to drop its results. */
  onCleared?: () => void
}

/**
 * read_excel_files as every page that uses it takes its files in: each result with the path it was
 * read from and its header texts listed once.
 */
export async function readImportedFiles(paths: string[]): Promise<ImportedFile[]> {
  const results: ImportedFile[] = await readExcelFilesNative(paths)
  attachFilePaths(results, paths)
  keepDistinctHeaders(results)
  return results
}

type ListenModule = Pick<typeof import('../framework'), 'listen' | 'WindowEvent'>
let framework: Promise<ListenModule> | undefined
const loadFramework = () => (framework ??= import('../framework'))

/**
 * The file list state of one page and its intake operations. Called in a page's setup, it also
 * keeps the drop listeners registered exactly while the page is shown.
 */
export function useFileIntake<T extends { name: string } = ImportedFile>(page: IntakePage, options: FileIntakeOptions<T> = {}) {
  const settings = INTAKE_SETTINGS[page]
  const read = (options.read ?? readImportedFiles) as FileReader<T>
  const dialog = useDialog()

  const files = ref([]) as Ref<T[]>
  const activeIndex = ref(0)
  const collapsed = ref(false)
  const reading = ref(false)
  const dragging = ref(false)

  // A drop may start a read while another runs; the list shows its reading state until both end.
  let readsUnderWay = 0
  const beginRead = () => {
    readsUnderWay++
    reading.value = true
  }
  const endRead = () => {
    readsUnderWay = Math.max(0, readsUnderWay - 1)
    reading.value = readsUnderWay > 0
  }

  // The messages of one read are shown one after the other, so that a second one does not take
  // the place of the first before the user has seen it.
  async function showInTurn(notices: Array<() => Promise<boolean>>) {
    for (const show of notices) await show()
  }

  async function readAndAppend(paths: string[], kind: IntakeKind): Promise<void> {
    const notices: Array<() => Promise<boolean>> = []
    try {
      const outcome = await read(paths)
      const results = Array.isArray(outcome) ? outcome : outcome.files
      const failure = Array.isArray(outcome) ? undefined : outcome.failureNotice
      if (failure) notices.push(() => dialog.warning(failure.message, failure.title))
      const partial = settings.partialFailure[kind]
      if (partial && results.length < paths.length) {
        const text = partial({
          read: results.length,
          failed: paths.length - results.length,
          failedNames: failedFileNames(paths, results),
        })
        notices.push(() => dialog.warning(text, PARTIAL_FAILURE_TITLE))
      }
      const { kept, skipped } = skipDuplicateFiles(results, files.value)
      if (skipped.length > 0) notices.push(() => dialog.warning(duplicateWarning(skipped), '文件已存在'))
      if (kept.length > 0) {
        files.value = [...files.value, ...kept]
        activeIndex.value = files.value.length - 1
      }
    } catch (e) {
      if (settings.readFailureLog) console.error(settings.readFailureLog[kind], e)
      notices.push(() => dialog.error(readFailureMessage(e), '读取失败'))
    } finally {
      endRead()
    }
    void showInTurn(notices)
  }

  /** Add: the native open dialog, then the read of every chosen file. */
  async function addFiles(): Promise<void> {
    beginRead()
    const paths = await selectExcelFiles()
    if (paths.length === 0) {
      endRead()
      return
    }
    await readAndAppend(paths, 'add')
  }

  /** A drop on the window: the table files among the paths are read. */
  async function dropFiles(paths: readonly string[] | null | undefined): Promise<void> {
    if (!paths || paths.length === 0) return
    const accepted = acceptedDropPaths(paths)
    if (accepted.length === 0) {
      void dialog.warning(NO_TABLE_FILE_DROPPED, '文件类型错误')
      return
    }
    beginRead()
    await readAndAppend(accepted, 'drop')
  }

  function removeFile(position: number): void {
    if (position < 0 || position >= files.value.length) return
    files.value = files.value.filter((_, i) => i !== position)
    activeIndex.value = activeIndexAfterRemoval(activeIndex.value, files.value.length)
  }

  async function clearFiles(): Promise<void> {
    const n = files.value.length
    if (n === 0) return
    if (!(await dialog.confirm(clearQuestion(n), '确认清空', 'warning'))) return
    files.value = []
    activeIndex.value = 0
    options.onCleared?.()
  }

  // ---------------------------------------------------------------- drop listeners

  let removeListeners: (() => void) | null = null
  let registering = false
  let shown = false

  async function registerDropListeners(): Promise<void> {
    shown = true
    if (removeListeners || registering) return
    registering = true
    const registered: Array<() => void> = []
    try {
      const { listen, WindowEvent } = await loadFramework()
      registered.push(
        await listen(WindowEvent.DragOver, () => {
          dragging.value = true
        }),
      )
      registered.push(
        await listen<{ paths?: string[] } | null>(WindowEvent.DragDrop, (event) => {
          dragging.value = false
          void dropFiles(event.payload?.paths)
        }),
      )
      registered.push(
        await listen(WindowEvent.DragLeave, () => {
          dragging.value = false
        }),
      )
      const removeAll = () => registered.forEach((unlisten) => unlisten())
      // Hidden again while registering: the listeners must not outlive the visit.
      if (shown) removeListeners = removeAll
      else removeAll()
    } catch (e) {
      registered.forEach((unlisten) => unlisten())
      console.error(settings.listenFailureLog, e)
    } finally {
      registering = false
    }
  }

  function removeDropListeners(): void {
    shown = false
    dragging.value = false
    const remove = removeListeners
    removeListeners = null
    remove?.()
  }

  if (getCurrentInstance()) {
    // A kept-alive page gets both hooks on its first showing; the second finds the handle.
    onMounted(registerDropListeners)
    onActivated(registerDropListeners)
    onDeactivated(removeDropListeners)
    onBeforeUnmount(removeDropListeners)
  }

  return {
    settings,
    files,
    activeIndex,
    collapsed,
    reading,
    dragging,
    addFiles,
    dropFiles,
    removeFile,
    clearFiles,
    registerDropListeners,
    removeDropListeners,
  }
}

export type FileIntake<T extends { name: string } = ImportedFile> = ReturnType<typeof useFileIntake<T>>

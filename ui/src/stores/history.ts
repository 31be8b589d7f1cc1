// The calculation history: every analysis run with results becomes one record, kept in memory and
// in local storage under "calculation-history" as the JSON text of the whole list (order added).
//
// For the pages that add records:
// - A record keeps what reopening needs, once. Leave out of `resultData` whatever can be rebuilt
//   from what is kept (plot points, differences, copies of the imported table when the result
//   holds the values used) and rebuild it in the page's function that shows a stored entry
//   (the t-test page does this in TTest/historyRecord.ts). Every change rewrites the whole list and
//   the web view's storage is small (a few MB).
// - A save needs nothing from the page: a large record is written in slices after addRecord has
//   returned (whenSaved resolves when it is on disk), and the page's thread is never held long.
// - A refused save needs nothing from the page: the store keeps the record in memory, sets
//   `saveRefused`, and the page frame shows a notice until a later save succeeds.
import { defineStore } from 'pinia'
import { computed, markRaw, ref, shallowRef, toRaw } from 'vue'
import { useDialog } from '../composables/useDialog'
import { SlicedJson, asciiStringify } from './historyText'

export type HistoryType = 'IVPT' | 'IVRT' | 'PBE' | 'TTest'

export interface HistoryRecord {
  id: string
  type: HistoryType
  name: string
  status: string
  fileNames: string[]
  filePaths?: string[]
  resultData: unknown[]
  resultCount: number
  createdAt: string
}

export type NewHistoryRecord = Omit<HistoryRecord, 'id' | 'createdAt'> & { id?: string; createdAt?: string }

export const HISTORY_STORAGE_KEY = 'calculation-history'
/** Prefix of the key under which an unreadable stored history is kept. */
export const HISTORY_BACKUP_PREFIX = 'calculation-history-backup-'

/** Time in base 36, then up to six random base-36 characters. */
export function generateHistoryId(): string {
  return Date.now().toString(36) + Math.random().toString(36).substring(2, 8)
}

/** The display name of a run: the only file's name, or "first 等 n 个文件" for several. */
export function historyRecordName(fileNames: readonly string[]): string {
  const first = fileNames[0] ?? ''
  if (!first) return ''
  return fileNames.length > 1 ? `${first} 等 ${fileNames.length} 个文件` : first
}

const isRecordList = (v: unknown): v is HistoryRecord[] =>
  Array.isArray(v) && v.every((r) => typeof r === 'object' && r !== null && !Array.isArray(r))

const timeOf = (r: HistoryRecord) => {
  const t = Date.parse(r.createdAt)
  return Number.isNaN(t) ? -Infinity : t
}

/** Newest first; records with the same time keep the order in which they were added. */
export function newestFirst(records: readonly HistoryRecord[]): HistoryRecord[] {
  return records
    .map((r, i) => ({ r, i, t: timeOf(r) }))
    .sort((a, b) => (a.t === b.t ? a.i - b.i : b.t > a.t ? 1 : -1))
    .map((e) => e.r)
}

/** Why the storage refused a save: no room left, or any other refusal. */
export type SaveRefusal = 'quota' | 'refused'

export function saveRefusalOf(error: unknown): SaveRefusal {
  const e = error as { name?: unknown; code?: unknown; message?: unknown } | null
  const name = typeof e?.name === 'string' ? e.name : ''
  const message = typeof e?.message === 'string' ? e.message : String(error)
  if (name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || e?.code === 22 || /quota/i.test(message)) return 'quota'
  return 'refused'
}

/** The frame's notice while saves are refused: what happens to new runs and how to free space. */
export function saveRefusedNotice(reason: SaveRefusal): { title: string; message: string } {
  const cause = reason === 'quota' ? '本机存储空间已满' : '本机存储拒绝写入'
  return {
    title: '历史记录未能保存',
    message:
      `${cause}，新的计算记录不会被保存，关闭程序后将丢失。` +
      '请在“历史记录”页面删除不再需要的旧记录（数据量大的记录占用最多）以释放空间；下一次保存成功后此提示自动消失。',
  }
}

/** The stored text of a record (as asciiStringify writes it), with the text of its results given. */
export function recordJson(record: HistoryRecord, resultsText: string): string {
  const parts: string[] = []
  for (const [key, value] of Object.entries(record)) {
    if (value === undefined || typeof value === 'function' || typeof value === 'symbol') continue
    parts.push(`${asciiStringify(key)}:${key === 'resultData' ? resultsText : asciiStringify(value)}`)
  }
  return `{${parts.join(',')}}`
}

/** A slice of a save's work in one task of the page: at most this long (milliseconds)… */
export const SAVE_SLICE_MS = 12
/** …and about this many values. */
export const SAVE_SLICE_VALUES = 50_000

export const useHistoryStore = defineStore('history', () => {
  const dialog = useDialog()
  // Set when the stored text could not be read and could not be kept aside either: saving would
  // then destroy it, so nothing is written for the rest of this page run.
  let writesBlocked = false

  function load(): HistoryRecord[] {
    let text: string | null
    try {
      text = localStorage.getItem(HISTORY_STORAGE_KEY)
    } catch (e) {
      console.error('加载历史记录失败:', e)
      return []
    }
    if (!text) return []
    let reason: unknown
    try {
      const parsed: unknown = JSON.parse(text)
      if (isRecordList(parsed)) return parsed
      reason = new Error('stored history is not a list of records')
    } catch (e) {
      reason = e
    }
    console.error('加载历史记录失败:', reason)
    keepUnreadable(text)
    return []
  }

  function keepUnreadable(text: string) {
    const backupKey = HISTORY_BACKUP_PREFIX + Date.now()
    try {
      localStorage.setItem(backupKey, text)
      void dialog.warning(`历史记录数据无法读取，已将原数据另存为 "${backupKey}"。\n历史记录将从空白开始。`, '历史记录')
    } catch (e) {
      console.error('保存历史记录失败:', e)
      writesBlocked = true
      void dialog.error('历史记录数据无法读取，也无法备份。\n为保护原数据，本次运行中的新记录不会被保存。', '历史记录')
    }
  }

  // The list is replaced, never changed in place, and its records are not made reactive: a record
  // can hold large result lists, and nothing watches their inside.
  const records = shallowRef<HistoryRecord[]>(load().map((r) => markRaw(r)))

  /** Why the last save was refused; null after a successful save (or before any). */
  const saveRefusal = ref<SaveRefusal | null>(null)
  const saveRefused = computed(() => saveRefusal.value !== null)

  // Saving. Every change writes the whole list; each record's JSON text is made once and kept
  // with it (records are replaced, never changed), so a save costs the text of the new record and
  // the write. The text of a large result list is made a slice at a time, each slice in a task of
  // its own, and the list is then written in a task of its own: no save holds the page's thread
  // for long, whichever page adds the record. A small record is written before addRecord returns.
  const jsonTexts = new WeakMap<HistoryRecord, string>()
  const resultTexts = new WeakMap<object, string>()
  let slicing: { results: object; json: SlicedJson } | null = null
  let dirty = false
  let scheduled = false
  let waiting: Array<() => void> = []

  // Makes the texts of the records that have none, until `deadline` or about SAVE_SLICE_VALUES
  // values are written (with `oneRecord`, the text of one record at most); true when all have one.
  function makeTexts(deadline: number, oneRecord: boolean): boolean {
    let worked = false
    for (const record of records.value) {
      if (jsonTexts.has(record)) continue
      if (worked && (oneRecord || performance.now() >= deadline)) return false
      worked = true
      const results = record.resultData as unknown
      if (!Array.isArray(results)) {
        jsonTexts.set(record, recordJson(record, asciiStringify(results) ?? 'null'))
        continue
      }
      let text = resultTexts.get(results)
      if (text === undefined) {
        if (slicing?.results !== results) slicing = { results, json: new SlicedJson(results) }
        if (!slicing.json.step(deadline, SAVE_SLICE_VALUES)) return false
        text = slicing.json.text()
        slicing = null
        resultTexts.set(results, text)
      }
      jsonTexts.set(record, recordJson(record, text))
    }
    return true
  }

  function makeAll(): boolean {
    while (!makeTexts(Infinity, false));
    return true
  }

  function write() {
    dirty = false
    try {
      localStorage.setItem(HISTORY_STORAGE_KEY, `[${records.value.map((r) => jsonTexts.get(r)!).join(',')}]`)
      saveRefusal.value = null
    } catch (e) {
      console.error('保存历史记录失败:', e)
      saveRefusal.value = saveRefusalOf(e)
    }
  }

  function settle() {
    const done = waiting
    waiting = []
    for (const resolve of done) resolve()
  }

  // One slice of the save under way. `now` is true in the call that made the change: its slice is
  // one record, bounded by the number of values only, so that a small record is always written at
  // once. `whole` finishes the save in this call.
  function pump(now: boolean, whole = false) {
    const deadline = whole || now ? Infinity : performance.now() + SAVE_SLICE_MS
    scheduled = false
    if (!dirty || writesBlocked) {
      dirty = false
      settle()
      return
    }
    const started = performance.now()
    let ready: boolean
    try {
      ready = whole ? makeAll() : makeTexts(deadline, now)
    } catch (e) {
      // A result list that has no JSON text (a cycle); nothing is written until the list changes.
      slicing = null
      dirty = false
      console.error('保存历史记录失败:', e)
      saveRefusal.value = 'refused'
      settle()
      return
    }
    // The write takes a task of its own unless this one has done next to nothing yet.
    if (ready && (now || performance.now() - started < 2)) {
      write()
      settle()
      return
    }
    scheduled = true
    setTimeout(() => pump(false), 0)
  }

  function save() {
    if (writesBlocked) return
    dirty = true
    if (!scheduled) pump(true)
  }

  /** Resolves once every change made so far is written (or refused). */
  function whenSaved(): Promise<void> {
    if (!scheduled) return Promise.resolve()
    return new Promise((resolve) => waiting.push(resolve))
  }

  // A save under way is finished at once when the page goes away.
  if (typeof window !== 'undefined') window.addEventListener('pagehide', () => scheduled && pump(true, true))

  const allRecords = computed(() => newestFirst(records.value))
  const recentRecords = computed(() => allRecords.value.slice(0, 5))
  const totalCount = computed(() => records.value.length)
  const countByType = computed(() => {
    const counts: Record<HistoryType, number> = { IVPT: 0, IVRT: 0, PBE: 0, TTest: 0 }
    for (const r of records.value) if (r.type in counts) counts[r.type]++
    return counts
  })

  // The record is kept as plain data: a page may hand over reactive lists, which are unwrapped.
  function addRecord(record: NewHistoryRecord): string {
    const { id: _id, createdAt: _createdAt, ...rest } = toRaw(record)
    const plain: Record<string, unknown> = {}
    for (const [key, value] of Object.entries(rest)) plain[key] = value !== null && typeof value === 'object' ? toRaw(value) : value
    const id = generateHistoryId()
    records.value = [...records.value, markRaw({ id, ...plain, createdAt: new Date().toISOString() } as unknown as HistoryRecord)]
    save()
    return id
  }

  function updateStatus(id: string, status: string) {
    const index = records.value.findIndex((r) => r.id === id)
    if (index < 0) return
    const next = [...records.value]
    next[index] = markRaw({ ...next[index], status })
    records.value = next
    save()
  }

  function removeRecord(id: string) {
    const index = records.value.findIndex((r) => r.id === id)
    if (index < 0) return
    records.value = records.value.filter((_r, i) => i !== index)
    save()
  }

  function removeRecords(ids: readonly string[]) {
    const drop = new Set(ids)
    records.value = records.value.filter((r) => !drop.has(r.id))
    save()
  }

  function clearAll() {
    records.value = []
    save()
  }

  function getRecord(id: string): HistoryRecord | undefined {
    return records.value.find((r) => r.id === id)
  }

  return {
    records,
    saveRefusal,
    saveRefused,
    recentRecords,
    allRecords,
    totalCount,
    countByType,
    addRecord,
    whenSaved,
    updateStatus,
    removeRecord,
    removeRecords,
    clearAll,
    getRecord,
  }
})

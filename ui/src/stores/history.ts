// The calculation history: every analysis run with results becomes one record, kept in memory and
// in local storage under "calculation-history" as the JSON text of the whole list (order added).
//
// For the pages that add records:
// - A record keeps what reopening needs, once. Leave out of `resultData` whatever can be rebuilt
//   from what is kept (plot points, differences, copies of the imported table when the result
//   holds the values used) and rebuild it in the page's function that shows a stored entry
//   (the t-test page does this in TTest/historyRecord.ts). Every change rewrites the whole list and
//   the web view's storage is small (a few MB).
// - A refused save needs nothing from the page: the store keeps the record in memory, sets
//   `saveRefused`, and the page frame shows a notice until a later save succeeds.
import { defineStore } from 'pinia'
import { computed, markRaw, ref, shallowRef } from 'vue'
import { useDialog } from '../composables/useDialog'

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

  // Every save writes the whole list; each record's JSON text is made once and kept with it
  // (records are replaced, never changed), so a save costs only the text of the new record.
  const jsonTexts = new WeakMap<HistoryRecord, string>()
  function jsonOf(record: HistoryRecord): string {
    let text = jsonTexts.get(record)
    if (text === undefined) jsonTexts.set(record, (text = JSON.stringify(record)))
    return text
  }

  function save() {
    if (writesBlocked) return
    try {
      localStorage.setItem(HISTORY_STORAGE_KEY, `[${records.value.map(jsonOf).join(',')}]`)
      saveRefusal.value = null
    } catch (e) {
      console.error('保存历史记录失败:', e)
      saveRefusal.value = saveRefusalOf(e)
    }
  }

  const allRecords = computed(() => newestFirst(records.value))
  const recentRecords = computed(() => allRecords.value.slice(0, 5))
  const totalCount = computed(() => records.value.length)
  const countByType = computed(() => {
    const counts: Record<HistoryType, number> = { IVPT: 0, IVRT: 0, PBE: 0, TTest: 0 }
    for (const r of records.value) if (r.type in counts) counts[r.type]++
    return counts
  })

  function addRecord(record: NewHistoryRecord): string {
    const { id: _id, createdAt: _createdAt, ...rest } = record
    const id = generateHistoryId()
    records.value = [...records.value, markRaw({ id, ...rest, createdAt: new Date().toISOString() } as HistoryRecord)]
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
    updateStatus,
    removeRecord,
    removeRecords,
    clearAll,
    getRecord,
  }
})

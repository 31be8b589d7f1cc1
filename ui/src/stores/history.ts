// The calculation history: every analysis run with results becomes one record, kept in memory and
// in local storage under "calculation-history" as the JSON text of the whole list (order added).
import { defineStore } from 'pinia'
import { computed, ref } from 'vue'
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

export const useHistoryStore = defineStore('history', () => {
  const dialog = useDialog()
  // Set when the stored text could not be read and could not be kept aside either: saving would
  // then destroy it, so nothing is written for the rest of this page run.
  let writesBlocked = false
  let saveFailureShown = false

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

  const records = ref<HistoryRecord[]>(load())

  function save() {
    if (writesBlocked) return
    try {
      localStorage.setItem(HISTORY_STORAGE_KEY, JSON.stringify(records.value))
      saveFailureShown = false
    } catch (e) {
      console.error('保存历史记录失败:', e)
      if (!saveFailureShown) {
        saveFailureShown = true
        void dialog.error(`保存历史记录失败: ${e instanceof Error ? e.message : String(e)}\n新的记录只保留到程序关闭。`, '历史记录')
      }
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
    records.value.push({ id, ...rest, createdAt: new Date().toISOString() } as HistoryRecord)
    save()
    return id
  }

  function updateStatus(id: string, status: string) {
    const record = records.value.find((r) => r.id === id)
    if (!record) return
    record.status = status
    save()
  }

  function removeRecord(id: string) {
    const index = records.value.findIndex((r) => r.id === id)
    if (index < 0) return
    records.value.splice(index, 1)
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

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { isProxy, reactive } from 'vue'
import {
  HISTORY_BACKUP_PREFIX,
  HISTORY_STORAGE_KEY,
  historyRecordName,
  saveRefusalOf,
  saveRefusedNotice,
  useHistoryStore,
  type NewHistoryRecord,
} from '../../../src/stores/history'
import { useDialog } from '../../../src/composables/useDialog'
import { filterRecords } from '../../../src/pages/History/filterRecords'
import { findHistoryEntry } from '../../../src/composables/useHistoryEntry'

const entry = (over: Partial<NewHistoryRecord> = {}): NewHistoryRecord => ({
  type: 'IVPT',
  name: 'a.xlsx',
  status: '已完成',
  fileNames: ['a.xlsx'],
  resultData: [{ r: 1 }],
  resultCount: 1,
  ...over,
})

const stored = () => JSON.parse(localStorage.getItem(HISTORY_STORAGE_KEY)!)

beforeEach(() => {
  localStorage.clear()
  setActivePinia(createPinia())
  vi.spyOn(console, 'error').mockImplementation(() => {})
  useDialog().handleDismiss()
})
afterEach(() => {
  vi.restoreAllMocks()
  vi.useRealTimers()
})

describe('useHistoryStore', () => {
  it('adds a record with id and createdAt that override the given ones, and saves the list', () => {
    vi.useFakeTimers({ now: new Date('2025-03-04T05:06:07.089Z') })
    const store = useHistoryStore()
    const id = store.addRecord({ ...entry(), id: 'mine', createdAt: 'yesterday' } as NewHistoryRecord)
    expect(id).not.toBe('mine')
    expect(id.startsWith(Date.now().toString(36))).toBe(true)
    expect(store.getRecord(id)).toEqual({ ...entry(), id, createdAt: '2025-03-04T05:06:07.089Z' })
    expect(stored()).toEqual([store.getRecord(id)])
  })

  it('lists newest first, records of the same millisecond in the order added', () => {
    vi.useFakeTimers({ now: new Date('2025-01-01T00:00:00.000Z') })
    const store = useHistoryStore()
    const a = store.addRecord(entry({ name: 'a' }))
    const b = store.addRecord(entry({ name: 'b' }))
    vi.setSystemTime(new Date('2025-01-02T00:00:00.000Z'))
    const c = store.addRecord(entry({ name: 'c' }))
    for (let i = 0; i < 4; i++) store.addRecord(entry({ name: `old${i}` }))
    expect(a).not.toBe(b)
    expect(store.allRecords.slice(0, 1).map((r) => r.name)).toEqual(['c'])
    expect(store.allRecords.map((r) => r.name)).toEqual(['c', 'old0', 'old1', 'old2', 'old3', 'a', 'b'])
    expect(store.recentRecords.map((r) => r.name)).toEqual(['c', 'old0', 'old1', 'old2', 'old3'])
    expect(store.records.map((r) => r.id)[2]).toBe(c)
  })

  it('writes a large record in slices after addRecord returns, once, as plain ASCII JSON of the same value', async () => {
    const store = useHistoryStore()
    const small = store.addRecord(entry({ name: '小.csv' }))
    const values = Array.from({ length: 200_000 }, (_, i) => i / 7)
    const setItem = vi.spyOn(localStorage, 'setItem')
    const big = store.addRecord(entry({ name: '大数据.csv', fileNames: ['大数据.csv'], resultData: [{ conclusion: '差异显著', values }] }))
    // Not yet written: the text of 200,000 values takes several slices.
    expect(stored().map((r: { id: string }) => r.id)).toEqual([small])
    const later = store.addRecord(entry({ name: 'c.csv' }))
    await store.whenSaved()
    expect(setItem).toHaveBeenCalledTimes(1)
    const text = localStorage.getItem(HISTORY_STORAGE_KEY)!
    expect(/^[\x00-\x7f]*$/.test(text)).toBe(true)
    expect(JSON.parse(text)).toEqual(JSON.parse(JSON.stringify(store.records)))
    expect(JSON.parse(text).map((r: { id: string }) => r.id)).toEqual([small, big, later])
    expect(JSON.parse(text)[1].name).toBe('大数据.csv')
  })

  it('a record removed before its save is done is not written; the other changes are', async () => {
    const store = useHistoryStore()
    const big = store.addRecord(entry({ resultData: [Array.from({ length: 200_000 }, (_, i) => i)] }))
    const kept = store.addRecord(entry({ name: 'b.csv' }))
    store.removeRecord(big)
    await store.whenSaved()
    expect(stored().map((r: { id: string }) => r.id)).toEqual([kept])
  })

  it('keeps reactive results as plain data and writes what they hold', async () => {
    const store = useHistoryStore()
    const results = reactive([{ mean: 1.5, list: [1, 2, 3], nested: { a: 'x' } }])
    const id = store.addRecord(entry({ resultData: results, fileNames: reactive(['a.xlsx']) }))
    await store.whenSaved()
    const record = store.getRecord(id)!
    expect(isProxy(record.resultData)).toBe(false)
    expect(isProxy(record.fileNames)).toBe(false)
    expect(stored()[0].resultData).toEqual([{ mean: 1.5, list: [1, 2, 3], nested: { a: 'x' } }])
  })

  it('a result list without a JSON text (a cycle) is refused like a full storage, and a later change saves', async () => {
    const store = useHistoryStore()
    const cyclic: Record<string, unknown> = { a: [1, 2] }
    cyclic.self = { back: cyclic, more: [{}] }
    const id = store.addRecord(entry({ resultData: [cyclic] }))
    await store.whenSaved()
    expect(store.saveRefusal).toBe('refused')
    expect(localStorage.getItem(HISTORY_STORAGE_KEY)).toBeNull()
    store.removeRecord(id)
    await store.whenSaved()
    expect(store.saveRefused).toBe(false)
    expect(stored()).toEqual([])
  })

  it('counts by type and removes records', () => {
    const store = useHistoryStore()
    const ids = ['IVPT', 'IVRT', 'IVRT', 'TTest'].map((type) => store.addRecord(entry({ type: type as 'IVPT' })))
    expect(store.countByType).toEqual({ IVPT: 1, IVRT: 2, PBE: 0, TTest: 1 })
    store.removeRecord('nope')
    store.removeRecord(ids[0]!)
    store.removeRecords([ids[1]!, ids[3]!, 'nope'])
    expect(store.records.map((r) => r.id)).toEqual([ids[2]])
    store.updateStatus(ids[2]!, '已导出')
    expect(stored()[0].status).toBe('已导出')
    store.clearAll()
    expect(stored()).toEqual([])
    expect(store.totalCount).toBe(0)
  })

  it.each([
    ['not JSON', '{broken'],
    ['JSON but not a list', '{"a":1}'],
    ['a list of non-records', '[1,2]'],
  ])('unreadable stored history (%s) is kept aside, the user is told once, and not overwritten', (_n, text) => {
    localStorage.setItem(HISTORY_STORAGE_KEY, text)
    const store = useHistoryStore()
    expect(store.records).toEqual([])
    const backups = Object.keys(localStorage).filter((k) => k.startsWith(HISTORY_BACKUP_PREFIX))
    expect(backups).toHaveLength(1)
    expect(localStorage.getItem(backups[0]!)).toBe(text)
    const { dialogState } = useDialog()
    expect(dialogState.visible).toBe(true)
    expect(dialogState.type).toBe('warning')
    expect(dialogState.message).toContain(backups[0]!)
    store.addRecord(entry())
    expect(stored()).toHaveLength(1)
    expect(localStorage.getItem(backups[0]!)).toBe(text)
  })

  it('a stored history that cannot be backed up is never overwritten', () => {
    localStorage.setItem(HISTORY_STORAGE_KEY, 'garbage')
    const setItem = vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new Error('QuotaExceededError')
    })
    const store = useHistoryStore()
    expect(useDialog().dialogState.type).toBe('error')
    setItem.mockRestore()
    store.addRecord(entry())
    expect(localStorage.getItem(HISTORY_STORAGE_KEY)).toBe('garbage')
    expect(store.totalCount).toBe(1)
  })

  it('a refused save keeps the change in memory, says why in Chinese and clears after a save succeeds', () => {
    const store = useHistoryStore()
    const setItem = vi.spyOn(localStorage, 'setItem').mockImplementation(() => {
      throw new DOMException('The quota has been exceeded.', 'QuotaExceededError')
    })
    store.addRecord(entry())
    const second = store.addRecord(entry({ name: 'b.xlsx' }))
    expect(store.totalCount).toBe(2)
    expect(store.saveRefusal).toBe('quota')
    expect(store.saveRefused).toBe(true)
    expect(console.error).toHaveBeenCalledWith('保存历史记录失败:', expect.any(DOMException))
    setItem.mockRestore()
    store.removeRecord(second)
    expect(store.saveRefused).toBe(false)
    expect(stored().map((r: { name: string }) => r.name)).toEqual(['a.xlsx'])
  })

  it.each([
    ['a quota error by name', new DOMException('x', 'QuotaExceededError'), 'quota'],
    ['an old quota code', Object.assign(new Error('x'), { code: 22 }), 'quota'],
    ['a quota message', new Error('Storage quota exceeded'), 'quota'],
    ['another refusal', new DOMException('denied', 'SecurityError'), 'refused'],
  ] as const)('classifies %s', (_n, error, expected) => {
    expect(saveRefusalOf(error)).toBe(expected)
    const notice = saveRefusedNotice(expected)
    expect(notice.message).toMatch(/^本机存储(空间已满|拒绝写入)，新的计算记录不会被保存/)
    expect(notice.message).toContain('“历史记录”页面删除')
  })
})

describe('record name rule', () => {
  it.each([
    [['a.xlsx'], 'a.xlsx'],
    [['a.xlsx', 'b.csv', 'c.xls'], 'a.xlsx 等 3 个文件'],
    [[], ''],
    [['', 'b.csv'], ''],
  ])('%j -> %s', (names, expected) => {
    expect(historyRecordName(names)).toBe(expected)
  })
})

describe('History page filter', () => {
  const records = [
    { ...entry({ name: 'run.xlsx', fileNames: ['run.xlsx'] }), id: '1', createdAt: '' },
    { ...entry({ type: 'PBE', name: 'pbe data', fileNames: ['p.CSV'] }), id: '2', createdAt: '' },
    { ...entry({ type: 'TTest', name: 'x', fileNames: ['t.xlsx'] }), id: '3', createdAt: '' },
  ]
  it.each([
    ['all', '', ['1', '2', '3']],
    ['all', '   ', ['1', '2', '3']],
    ['all', 'XLSX', ['1', '3']],
    ['all', 'ivpt', ['1']],
    ['all', 'csv', ['2']],
    ['TTest', 'xlsx', ['3']],
    ['PBE', 'zzz', []],
  ] as const)('type %s, search %j', (type, search, ids) => {
    expect(filterRecords(records, type, search).map((r) => r.id)).toEqual(ids)
  })
})

describe('reopening a stored entry', () => {
  const records = new Map([
    ['a', { ...entry(), id: 'a', createdAt: '' }],
    ['b', { ...entry({ type: 'TTest', resultData: undefined as unknown as unknown[] }), id: 'b', createdAt: '' }],
  ])
  const lookup = (id: string) => records.get(id)
  it.each([
    ['the entry of the page type', 'a', 'IVPT', 'a'],
    ['no id', undefined, 'IVPT', undefined],
    ['an empty id', '', 'IVPT', undefined],
    ['a repeated query (list)', ['a'], 'IVPT', undefined],
    ['an unknown id', 'zzz', 'IVPT', undefined],
    ['another page type', 'a', 'PBE', undefined],
    ['an entry without results', 'b', 'TTest', undefined],
  ] as const)('%s', (_n, id, type, expected) => {
    expect(findHistoryEntry(id, type, lookup)?.id).toBe(expected)
  })
})

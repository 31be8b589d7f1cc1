import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { defineComponent, h, KeepAlive, nextTick, ref } from 'vue'
import type { FileImportResult } from '../../../src/api/command-bridge'
import { importResult } from '../support/importResult'

const bridge = vi.hoisted(() => ({ selectExcelFiles: vi.fn(), readExcelFilesNative: vi.fn(), readWorkbookSheetsNative: vi.fn() }))
vi.mock('../../../src/api/command-bridge', () => bridge)

// The host's event channel: listen() records handlers per event; the returned function removes one.
const host = vi.hoisted(() => {
  const handlers = new Map<number, { event: string; fn: (e: unknown) => void }>()
  let next = 1
  const state = { failOn: null as string | null, gate: null as Promise<void> | null }
  const listen = vi.fn(async (event: string, fn: (e: unknown) => void) => {
    if (state.gate) await state.gate
    if (state.failOn === event) throw new Error('listen refused')
    const id = next++
    handlers.set(id, { event, fn })
    return () => handlers.delete(id)
  })
  const emit = (event: string, payload: unknown) =>
    [...handlers.values()].filter((l) => l.event === event).forEach((l) => l.fn({ event, id: 0, payload }))
  const events = () => [...handlers.values()].map((l) => l.event).sort()
  return { handlers, listen, emit, events, state }
})
vi.mock('../../../src/framework', () => ({
  listen: host.listen,
  WindowEvent: { DragOver: 'orlune://drag-over', DragDrop: 'orlune://drag-drop', DragLeave: 'orlune://drag-leave' },
}))

import { readImportedFiles, useFileIntake, type FileIntake, type IntakePage } from '../../../src/composables/fileIntake'
import { readIvrtFiles } from '../../../src/pages/IVRT/sheets'
import { useDialog } from '../../../src/composables/useDialog'

const dialog = useDialog()
const flush = () => new Promise((r) => setTimeout(r, 0))

const result = (name: string, rows = 1): FileImportResult => importResult(name, Array.from({ length: rows }, () => ({})))
/** read_excel_files as the native side answers it: one result per readable path, in path order. */
function nativeReads(unreadable: string[] = []) {
  bridge.readExcelFilesNative.mockImplementation(async (paths: string[]) =>
    paths.filter((p) => !unreadable.includes(p)).map((p) => result(p.slice(p.lastIndexOf('/') + 1))),
  )
}

function mountIntake(page: IntakePage = 'IVPT', onCleared = vi.fn()) {
  let intake!: FileIntake
  const Page = defineComponent({
    name: 'Page',
    setup() {
      intake = useFileIntake(page, { onCleared })
      return () => h('div')
    },
  })
  const Other = defineComponent({ name: 'Other', setup: () => () => h('span') })
  const showPage = ref(true)
  const wrapper = mount(defineComponent({ setup: () => () => h(KeepAlive, null, [showPage.value ? h(Page) : h(Other)]) }))
  return { intake: () => intake, wrapper, showPage, onCleared }
}

beforeEach(() => {
  vi.clearAllMocks()
  host.handlers.clear()
  host.state.failOn = null
  host.state.gate = null
  dialog.handleDismiss()
  nativeReads()
})
afterEach(() => {
  vi.restoreAllMocks()
})

describe('add through the open dialog', () => {
  it('three files, one unreadable: two appended with paths, the last selected, the IVPT warning names the third', async () => {
    const { intake } = mountIntake('IVPT')
    bridge.selectExcelFiles.mockResolvedValue(['/d/a.csv', 'C:\\d\\bad.xlsx', '/d/c.csv'])
    bridge.readExcelFilesNative.mockResolvedValue([result('a.csv'), result('c.csv')])
    const done = intake().addFiles()
    expect(intake().reading.value).toBe(true)
    await done
    expect(bridge.readExcelFilesNative).toHaveBeenCalledTimes(1)
    expect(bridge.readExcelFilesNative).toHaveBeenCalledWith(['/d/a.csv', 'C:\\d\\bad.xlsx', '/d/c.csv'])
    expect(intake().files.value.map((f) => [f.name, f.path])).toEqual([
      ['a.csv', '/d/a.csv'],
      ['c.csv', '/d/c.csv'],
    ])
    expect(intake().activeIndex.value).toBe(1)
    expect(intake().reading.value).toBe(false)
    expect(dialog.dialogState).toMatchObject({
      visible: true,
      type: 'warning',
      title: '部分文件读取失败',
      message: '成功读取 2 个文件,1 个文件读取失败:\nbad.xlsx\n\n可能原因:文件格式不正确或文件损坏',
    })
  })

  it('cancelled dialog: no read, reading cleared, no message', async () => {
    const { intake } = mountIntake()
    bridge.selectExcelFiles.mockResolvedValue([])
    await intake().addFiles()
    expect(bridge.readExcelFilesNative).not.toHaveBeenCalled()
    expect(intake().reading.value).toBe(false)
    expect(dialog.dialogState.visible).toBe(false)
  })

  it.each<[IntakePage, string | null]>([
    ['IVPT', '读取文件错误:'],
    ['IVRT', null],
  ])('a failed read on %s shows the command text titled 读取失败 and keeps the list', async (page, log) => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
    const { intake } = mountIntake(page)
    bridge.selectExcelFiles.mockResolvedValue(['/d/a.csv'])
    await intake().addFiles()
    bridge.selectExcelFiles.mockResolvedValue(['/d/x.csv'])
    bridge.readExcelFilesNative.mockRejectedValue(new Error('文件读取失败: No such file or directory'))
    await intake().addFiles()
    expect(intake().files.value.map((f) => f.name)).toEqual(['a.csv'])
    expect(intake().reading.value).toBe(false)
    expect(dialog.dialogState).toMatchObject({ type: 'error', title: '读取失败', message: '读取文件失败: 文件读取失败: No such file or directory' })
    expect(consoleError.mock.calls.map((c) => c[0])).toEqual(log ? [log] : [])
  })

  it('a listed name is skipped with the warning, the rest appended; batch repeats are both added', async () => {
    const { intake } = mountIntake('TTest')
    bridge.selectExcelFiles.mockResolvedValue(['/one/a.csv'])
    await intake().addFiles()
    bridge.selectExcelFiles.mockResolvedValue(['/two/a.csv', '/two/b.csv', '/three/b.csv'])
    await intake().addFiles()
    expect(intake().files.value.map((f) => f.path)).toEqual(['/one/a.csv', '/two/b.csv', '/two/b.csv'])
    expect(intake().activeIndex.value).toBe(2)
    expect(dialog.dialogState).toMatchObject({ type: 'warning', title: '文件已存在', message: '以下文件已存在，已跳过:\na.csv' })
  })

  it('only duplicates: the list and the selection stay', async () => {
    const { intake } = mountIntake()
    bridge.selectExcelFiles.mockResolvedValue(['/a.csv', '/b.csv'])
    await intake().addFiles()
    intake().activeIndex.value = 0
    await intake().addFiles()
    expect(intake().files.value).toHaveLength(2)
    expect(intake().activeIndex.value).toBe(0)
  })

  it('a partial failure and a duplicate: both warnings are shown, one after the other', async () => {
    const { intake } = mountIntake('IVRT')
    bridge.selectExcelFiles.mockResolvedValue(['/a.csv'])
    await intake().addFiles()
    nativeReads(['/bad.csv'])
    bridge.selectExcelFiles.mockResolvedValue(['/a.csv', '/bad.csv', '/c.csv'])
    await intake().addFiles()
    expect(dialog.dialogState).toMatchObject({ title: '部分文件读取失败', message: '1 个文件读取失败' })
    dialog.handleConfirm()
    await flush()
    expect(dialog.dialogState).toMatchObject({ visible: true, title: '文件已存在', message: '以下文件已存在，已跳过:\na.csv' })
    expect(intake().files.value.map((f) => f.name)).toEqual(['a.csv', 'c.csv'])
  })

  it.each<IntakePage>(['TTest', 'PBE'])('%s shows no partial-failure warning', async (page) => {
    const { intake } = mountIntake(page)
    nativeReads(['/bad.csv'])
    bridge.selectExcelFiles.mockResolvedValue(['/bad.csv', '/c.csv'])
    await intake().addFiles()
    expect(intake().files.value.map((f) => f.name)).toEqual(['c.csv'])
    expect(dialog.dialogState.visible).toBe(false)
  })
})

describe('a header text that heads two columns', () => {
  // As read_excel_files answers for cell_id,treat,time,release,release: the text twice in the
  // headers, one key per row holding the later column's value.
  const repeated = () =>
    importResult('r.csv', [{ cell_id: 1, treat: 'T', time: 0.5, release: 7 }], ['cell_id', 'treat', 'time', 'release', 'release'])

  it.each<[string, (paths: string[]) => Promise<Array<{ headers: string[]; data: unknown[]; path?: string; validation: { actual_headers: string[] } }>>]>([
    ['read_excel_files as the IVPT and t-test pages take it in', readImportedFiles],
    ['the IVRT reader', (paths) => readIvrtFiles(paths)],
  ])('%s: listed once, rows and validation as read', async (_reader, read) => {
    bridge.readExcelFilesNative.mockResolvedValue([repeated()])
    const [file] = await read(['/d/r.csv'])
    expect(file.headers).toEqual(['cell_id', 'treat', 'time', 'release'])
    expect(file.data).toEqual([{ cell_id: 1, treat: 'T', time: 0.5, release: 7 }])
    expect(file.validation.actual_headers).toEqual(['cell_id', 'treat', 'time', 'release', 'release'])
    expect(file.path).toBe('/d/r.csv')
  })

  it('the page intake lists the file with each header once', async () => {
    const { intake } = mountIntake('TTest')
    bridge.selectExcelFiles.mockResolvedValue(['/d/r.csv'])
    bridge.readExcelFilesNative.mockResolvedValue([repeated()])
    await intake().addFiles()
    expect(intake().files.value.map((f) => f.headers)).toEqual([['cell_id', 'treat', 'time', 'release']])
  })
})

describe('drop', () => {
  it('reads only spreadsheet and CSV paths; a drop of other types warns; an empty drop does nothing', async () => {
    const { intake } = mountIntake()
    await intake().dropFiles(['/d/notes.docx', '/d/data.CSV'])
    expect(bridge.readExcelFilesNative).toHaveBeenCalledWith(['/d/data.CSV'])
    expect(intake().files.value.map((f) => f.name)).toEqual(['data.CSV'])

    await intake().dropFiles(['/d/a.docx', '/d/b.pdf'])
    expect(dialog.dialogState).toMatchObject({ type: 'warning', title: '文件类型错误', message: '请拖放 Excel、ODS 或 CSV 文件（.xlsx, .xlsm, .xlam, .xlsb, .xls, .xla, .ods, .csv）' })
    dialog.handleDismiss()

    await intake().dropFiles([])
    await intake().dropFiles(undefined)
    expect(bridge.readExcelFilesNative).toHaveBeenCalledTimes(1)
    expect(dialog.dialogState.visible).toBe(false)
  })

  it('IVPT drop warning ends after the names', async () => {
    const { intake } = mountIntake('IVPT')
    nativeReads(['/d/bad.xls'])
    await intake().dropFiles(['/d/ok.xlsx', '/d/bad.xls'])
    expect(dialog.dialogState.message).toBe('成功读取 1 个文件,1 个文件读取失败:\nbad.xls')
  })

  it('a drop during a running read starts its own; reading lasts until both end; each checks duplicates against the list of its moment', async () => {
    const { intake } = mountIntake()
    let finishFirst!: (r: FileImportResult[]) => void
    bridge.readExcelFilesNative.mockImplementationOnce(() => new Promise((r) => (finishFirst = r)))
    const first = intake().dropFiles(['/d/a.csv'])
    const second = intake().dropFiles(['/e/a.csv', '/e/b.csv'])
    await second
    expect(intake().reading.value).toBe(true)
    expect(intake().files.value.map((f) => f.path)).toEqual(['/e/a.csv', '/e/b.csv'])
    finishFirst([result('a.csv')])
    await first
    expect(intake().reading.value).toBe(false)
    expect(intake().files.value.map((f) => f.path)).toEqual(['/e/a.csv', '/e/b.csv'])
    expect(dialog.dialogState.message).toBe('以下文件已存在，已跳过:\na.csv')
  })
})

describe('remove and clear', () => {
  async function withFiles(names: string[], page: IntakePage = 'IVPT') {
    const mounted = mountIntake(page)
    bridge.selectExcelFiles.mockResolvedValue(names.map((n) => `/d/${n}`))
    await mounted.intake().addFiles()
    return mounted
  }

  it('removing moves the selection as the list shrinks', async () => {
    const { intake } = await withFiles(['a.csv', 'b.csv', 'c.csv'])
    intake().activeIndex.value = 1
    intake().removeFile(0)
    expect(intake().files.value.map((f) => f.name)).toEqual(['b.csv', 'c.csv'])
    expect(intake().activeIndex.value).toBe(1) // now the file after the removed one
    intake().removeFile(1)
    expect(intake().activeIndex.value).toBe(0)
    intake().removeFile(0)
    expect(intake().files.value).toEqual([])
    expect(intake().activeIndex.value).toBe(0)
  })

  it('clear asks first; no keeps everything, yes empties the list and calls the page', async () => {
    const { intake, onCleared } = await withFiles(['a.csv', 'b.csv'])
    let answer = intake().clearFiles()
    await nextTick()
    expect(dialog.dialogState).toMatchObject({ visible: true, type: 'warning', title: '确认清空', message: '确定要清空所有 2 个文件吗?', showCancel: true })
    dialog.handleCancel()
    await answer
    expect(intake().files.value).toHaveLength(2)
    expect(intake().activeIndex.value).toBe(1)
    expect(onCleared).not.toHaveBeenCalled()

    answer = intake().clearFiles()
    dialog.handleConfirm()
    await answer
    expect(intake().files.value).toEqual([])
    expect(intake().activeIndex.value).toBe(0)
    expect(onCleared).toHaveBeenCalledTimes(1)
  })

  it('clearing an empty list asks nothing', async () => {
    const { intake } = mountIntake()
    await intake().clearFiles()
    expect(dialog.dialogState.visible).toBe(false)
  })
})

describe('drop listeners', () => {
  const DROP_EVENTS = ['orlune://drag-drop', 'orlune://drag-leave', 'orlune://drag-over']

  it('registered once while shown, removed when hidden, registered again when shown, removed on unmount', async () => {
    const { intake, showPage, wrapper } = mountIntake()
    await flush()
    expect(host.events()).toEqual(DROP_EVENTS)
    expect(host.listen).toHaveBeenCalledTimes(3) // mount and first activation register once

    host.emit('orlune://drag-over', { paths: ['/d/a.csv'], position: { x: 1, y: 1 } })
    expect(intake().dragging.value).toBe(true)
    host.emit('orlune://drag-leave', null)
    expect(intake().dragging.value).toBe(false)
    host.emit('orlune://drag-over', { paths: ['/d/a.csv'], position: { x: 1, y: 1 } })
    host.emit('orlune://drag-drop', { paths: ['/d/a.csv'], position: { x: 1, y: 1 } })
    expect(intake().dragging.value).toBe(false)
    await flush()
    expect(intake().files.value.map((f) => f.name)).toEqual(['a.csv'])

    showPage.value = false
    await flush()
    expect(host.events()).toEqual([])
    host.emit('orlune://drag-drop', { paths: ['/d/b.csv'], position: { x: 1, y: 1 } })
    await flush()
    expect(bridge.readExcelFilesNative).toHaveBeenCalledTimes(1)

    showPage.value = true
    await flush()
    expect(host.events()).toEqual(DROP_EVENTS)
    expect(intake().files.value.map((f) => f.name)).toEqual(['a.csv']) // kept-alive list survives

    wrapper.unmount()
    expect(host.events()).toEqual([])
  })

  it('hidden while registering: the listeners are removed as soon as they exist', async () => {
    let open!: () => void
    host.state.gate = new Promise<void>((r) => (open = r))
    const { showPage } = mountIntake()
    await flush()
    showPage.value = false
    await flush()
    host.state.gate = null
    open()
    await flush()
    expect(host.events()).toEqual([])
  })

  it.each<IntakePage>(['IVPT', 'TTest', 'PBE'])('%s: a failed registration is logged with the page text and leaves no listener', async (page) => {
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {})
    host.state.failOn = 'orlune://drag-leave'
    const { showPage } = mountIntake(page)
    await flush()
    expect(host.events()).toEqual([])
    const expected = { IVPT: '注册文件拖拽监听器失败:', TTest: '[TTest] 注册文件拖拽监听器失败:', PBE: '[PBE] 注册文件拖拽监听器失败:' }[page as 'IVPT']
    expect(consoleError).toHaveBeenCalledWith(expected, expect.any(Error))

    host.state.failOn = null
    showPage.value = false
    await flush()
    showPage.value = true
    await flush()
    expect(host.events()).toEqual(DROP_EVENTS)
  })
})

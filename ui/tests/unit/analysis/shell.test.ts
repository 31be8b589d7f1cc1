import { describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import AnalysisPageShell from '../../../src/components/analysis/AnalysisPageShell.vue'
import AnalysisModal from '../../../src/components/analysis/AnalysisModal.vue'
import KatexFormula from '../../../src/components/analysis/KatexFormula.vue'
import {
  failureSummary,
  FileRunError,
  runAnalysisFiles,
  skipQuestion,
  type RunDialog,
} from '../../../src/components/analysis/analysisRun'
import { fetchEmbeddedTemplate, saveTemplate } from '../../../src/components/analysis/templateDownload'
import type { NativeAccess } from '../../../src/reports/exportRoad'

function fakeDialog(answer = true) {
  const calls: Array<{ kind: string; message: string; title?: string }> = []
  const dialog: RunDialog & { success: RunDialog['error'] } = {
    confirm: vi.fn(async (message: string, title?: string) => {
      calls.push({ kind: 'confirm', message, title })
      return answer
    }),
    warning: vi.fn(async (message: string, title?: string) => (calls.push({ kind: 'warning', message, title }), true)),
    error: vi.fn(async (message: string, title?: string) => (calls.push({ kind: 'error', message, title }), true)),
    success: vi.fn(async (message: string, title?: string) => (calls.push({ kind: 'success', message, title }), true)),
  }
  return { dialog, calls }
}

type F = { name: string; path?: string; bad?: string[]; fail?: string; none?: boolean }

function runWith(files: F[], answer = true) {
  const { dialog, calls } = fakeDialog(answer)
  const shown: string[][] = []
  const records: unknown[] = []
  const running: boolean[] = []
  const done = runAnalysisFiles<F, string>({
    files,
    type: 'IVPT',
    skipReasons: (f) => f.bad ?? [],
    calculate: async (f) => {
      if (f.fail) throw f.fail.startsWith('map') ? new FileRunError(`文件 ${f.name} ${f.fail}`, '数据映射失败') : new Error(`文件 ${f.name} 计算失败: ${f.fail}`)
      return f.none ? null : `r:${f.name}`
    },
    show: (r) => shown.push(r),
    setRunning: (on) => running.push(on),
    dialog,
    addRecord: (r) => (records.push(r), 'id1'),
  })
  return { done, calls, shown, records, running }
}

describe('runAnalysisFiles', () => {
  it('asks before skipping files with validation errors and stops on no', async () => {
    const files = [{ name: 'a.csv', bad: ['表头错误', '2行数据有误'] }, { name: 'b.csv' }]
    expect(skipQuestion([{ name: 'a.csv', reasons: ['表头错误', '2行数据有误'] }], 1)).toBe(
      '以下 1 个文件因数据验证错误将被跳过:\n\na.csv (表头错误, 2行数据有误)\n\n是否继续计算其余 1 个文件?',
    )
    const no = runWith(files, false)
    expect(await no.done).toBeNull()
    expect(no.calls.map((c) => [c.kind, c.title])).toEqual([['confirm', '跳过验证错误的文件']])
    expect(no.shown).toEqual([])
    expect(no.running).toEqual([])

    const yes = runWith(files, true)
    const outcome = await yes.done
    expect(outcome?.results).toEqual(['r:b.csv'])
    expect(yes.records).toEqual([
      { type: 'IVPT', name: 'b.csv', status: '已完成', fileNames: ['b.csv'], resultData: ['r:b.csv'], resultCount: 1 },
    ])
    expect(yes.running).toEqual([true, false])
  })

  it('warns when no file is usable', async () => {
    const r = runWith([{ name: 'a.csv', bad: ['表头错误'] }])
    expect(await r.done).toBeNull()
    expect(r.calls.at(-1)).toEqual({ kind: 'warning', message: '没有可以计算的有效文件,请修正数据验证错误后重试', title: '无有效文件' })
  })

  it('collects every failed file into one message after the run', async () => {
    const r = runWith([
      { name: 'a.csv', path: '/d/a.csv' },
      { name: 'b.csv', fail: 'map 缺少必需列' },
      { name: 'c.csv', fail: '数据列表为空' },
      { name: 'd.csv', none: true },
    ])
    const outcome = await r.done
    expect(outcome?.failures.map((f) => f.fileName)).toEqual(['b.csv', 'c.csv'])
    const errors = r.calls.filter((c) => c.kind === 'error')
    expect(errors).toHaveLength(1)
    expect(errors[0].message).toContain('文件 b.csv map 缺少必需列')
    expect(errors[0].message).toContain('文件 c.csv 计算失败: 数据列表为空')
    expect(errors[0].message.startsWith('1 个文件已得到结果，以下 2 个文件计算失败:')).toBe(true)
    expect(r.records).toEqual([
      {
        type: 'IVPT',
        name: 'a.csv 等 4 个文件',
        status: '已完成',
        fileNames: ['a.csv', 'b.csv', 'c.csv', 'd.csv'],
        filePaths: ['/d/a.csv'],
        resultData: ['r:a.csv'],
        resultCount: 1,
      },
    ])
  })

  it('keeps the text and title of a single failure; an all-failed run shows an empty list and adds no record', async () => {
    expect(failureSummary([{ fileName: 'x', message: 'm', title: '数据映射失败' }], 0)).toEqual({ message: 'm', title: '数据映射失败' })
    const r = runWith([{ name: 'a.csv', fail: 'map 缺少必需列' }, { name: 'b.csv', fail: 'x' }])
    await r.done
    expect(r.shown).toEqual([[]])
    expect(r.records).toEqual([])
    expect(r.calls.filter((c) => c.kind === 'error')[0].message.startsWith('全部 2 个文件计算失败:')).toBe(true)
  })

  it('reports an unexpected failure once and clears the running flag', async () => {
    const { dialog, calls } = fakeDialog()
    const running: boolean[] = []
    const out = await runAnalysisFiles({
      files: [{ name: 'a' }],
      type: 'IVRT',
      calculate: async () => 1,
      show: () => {
        throw new Error('boom')
      },
      setRunning: (on) => running.push(on),
      dialog,
      addRecord: () => 'x',
    })
    expect(out).toBeNull()
    expect(calls).toEqual([{ kind: 'error', message: '计算过程中发生错误', title: '计算失败' }])
    expect(running).toEqual([true, false])
  })
})

describe('AnalysisPageShell', () => {
  const mountShell = (props: Record<string, unknown> = {}) =>
    mount(AnalysisPageShell, {
      props: { page: 'IVPT', title: 'IVPT 体外渗透试验计算', tab: 'input', fileCount: 0, resultCount: 0, ...props },
      slots: { input: '<p data-in>in</p>', result: '<p data-out>out</p>', actions: '<button data-extra>x</button>' },
    })

  it('disables the run without files or while running, and counts files and results', async () => {
    expect(mountShell().get('[data-testid="IVPT-run"]').attributes('disabled')).toBeDefined()
    expect(mountShell({ fileCount: 2, running: true }).get('[data-testid="IVPT-run"]').attributes('disabled')).toBeDefined()
    const w = mountShell({ fileCount: 2, resultCount: 1 })
    expect(w.get('[data-testid="IVPT-run"]').attributes('disabled')).toBeUndefined()
    expect(w.get('[data-testid="IVPT-tab-input"]').text()).toBe('原始数据输入 2')
    expect(w.get('[data-testid="IVPT-tab-result"]').text()).toBe('计算结果报表 1')
    await w.get('[data-testid="IVPT-run"]').trigger('click')
    await w.get('[data-testid="IVPT-tab-result"]').trigger('click')
    await w.get('[data-testid="IVPT-template"]').trigger('click')
    expect(w.emitted('run')).toHaveLength(1)
    expect(w.emitted('update:tab')).toEqual([['result']])
    expect(w.emitted('template')).toHaveLength(1)
    expect(w.find('[data-extra]').exists()).toBe(true)
  })

  it('keeps both tab bodies and shows the empty hint without results', () => {
    const w = mountShell({ tab: 'result' })
    expect(w.find('[data-in]').exists()).toBe(true)
    expect((w.get('[data-testid="IVPT-input"]').element as HTMLElement).style.display).toBe('none')
    expect(w.get('[data-testid="IVPT-empty-results"]').text()).toBe('暂无计算结果请先在"原始数据输入"页签导入数据并点击运行计算')
    expect(w.find('[data-out]').exists()).toBe(false)
    expect(mountShell({ tab: 'result', resultCount: 1 }).find('[data-out]').exists()).toBe(true)
  })

  it('shows the drop overlay only over the visible input tab', () => {
    expect(mountShell({ dragging: true }).get('[data-testid="IVPT-drop-overlay"]').text()).toBe('释放鼠标以上传文件支持 .xlsx, .xlsm, .xlam, .xlsb, .xls, .xla, .ods, .csv 格式文件')
    expect(mountShell({ dragging: true, tab: 'result' }).find('[data-testid="IVPT-drop-overlay"]').exists()).toBe(false)
  })
})

describe('modal and formulas', () => {
  it('closes on the backdrop, the close button and the footer button', async () => {
    const w = mount(AnalysisModal, { props: { visible: true, title: 'T', testId: 'm' }, attachTo: document.body })
    const root = document.querySelector('[data-testid="m"]') as HTMLElement
    root.dispatchEvent(new MouseEvent('click', { bubbles: true }))
    ;(document.querySelector('[data-modal-close]') as HTMLElement).click()
    ;(document.querySelector('[data-modal-ok]') as HTMLElement).click()
    expect(w.emitted('close')).toHaveLength(3)
    expect(document.querySelector('[data-modal-ok]')!.textContent!.trim()).toBe('我知道了')
    w.unmount()
  })

  it('renders KaTeX without trust and shows errors in place', () => {
    const ok = mount(KatexFormula, { props: { tex: 'S_{WR} \\ge 0.294' } })
    expect(ok.find('.katex').exists()).toBe(true)
    const link = mount(KatexFormula, { props: { tex: '\\href{javascript:alert(1)}{x}' } })
    expect(link.find('a').exists()).toBe(false)
    expect(link.find('[href]').exists()).toBe(false)
    const bad = mount(KatexFormula, { props: { tex: '\\frac{1}{' } })
    expect(bad.find('.katex-error').exists()).toBe(true)
  })
})

describe('template download', () => {
  const native = (save: string | null, writeFails = false) => {
    const invoked: Array<[string, unknown]> = []
    const n: NativeAccess = {
      invoke: async (cmd, args) => {
        invoked.push([cmd, args])
        if (writeFails) throw '写入文件失败: 权限不足'
        return null as never
      },
      writeFile: (path, bytes) => n.invoke('write_file', { path, contents: [...bytes] }),
      save: async () => save,
      open: async () => null,
    }
    return { n, invoked }
  }

  it('writes the bytes where chosen, stays quiet on cancel, and shows the reason of a failure', async () => {
    const { dialog, calls } = fakeDialog()
    const ok = native('/t/x.xlsx')
    expect(await saveTemplate(ok.n, dialog, 'x.xlsx', async () => new Uint8Array([1, 2]))).toBe('/t/x.xlsx')
    expect(ok.invoked).toEqual([['write_file', { path: '/t/x.xlsx', contents: [1, 2] }]])
    expect(calls.at(-1)).toEqual({ kind: 'success', message: '模板文件已保存!', title: '下载成功' })

    const cancel = native(null)
    expect(await saveTemplate(cancel.n, dialog, 'x.xlsx', async () => new Uint8Array())).toBeNull()
    expect(cancel.invoked).toEqual([])
    expect(calls).toHaveLength(1)

    expect(await saveTemplate(native('/t/x').n, dialog, 'x.xlsx', async () => new Uint8Array(), )).toBe('/t/x')
    await saveTemplate(native('/t/x', true).n, dialog, 'x.xlsx', async () => new Uint8Array())
    expect(calls.at(-1)).toEqual({ kind: 'error', message: '下载失败: 写入文件失败: 权限不足', title: '下载失败' })
    const notFound = (async () => new Response('', { status: 404 })) as unknown as typeof fetch
    await saveTemplate(native('/t/x').n, dialog, 'x.xlsx', () => fetchEmbeddedTemplate('/templates/x.xlsx', notFound))
    expect(calls.at(-1)).toEqual({ kind: 'error', message: '下载失败: 模板文件加载失败', title: '下载失败' })
  })
})

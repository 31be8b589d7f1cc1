// Building reports off the page's thread: requests go to the worker and its answers come back to
// the right caller; where the worker cannot run, reports are built on the page instead, and a
// renderer's failure reaches the caller with its own text. The worker is a stand-in that runs the
// real message handler of the report worker against a fake scope.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { table, type ReportModel } from '../../../src/reports/model'
import { renderReportInThread } from '../../../src/reports/render/inThread'
import { SLICE_CHARS, modelFromText, modelToText } from '../../../src/reports/render/modelText'
import { ReportRenderer, WORKER_LOST_MESSAGE, type RenderReply, type RenderRequest, type WorkerPort } from '../../../src/reports/render/offPage'

const model = (title: string): ReportModel => ({ title, sections: [{ sheet: { name: 'S', span: 2 }, blocks: [table([['a', 'b']])] }] })

/** A worker stand-in: records what it was sent; the test answers for it. */
class FakeWorker implements WorkerPort {
  sent: RenderRequest[] = []
  terminated = false
  onmessage: ((event: MessageEvent) => void) | null = null
  onerror: ((event: ErrorEvent) => void) | null = null
  constructor(private readonly refuse = false) {}
  postMessage(message: unknown): void {
    if (this.refuse) throw new DOMException('could not be cloned', 'DataCloneError')
    this.sent.push(structuredClone(message) as RenderRequest)
  }
  terminate(): void {
    this.terminated = true
  }
  answer(reply: RenderReply): void {
    this.onmessage?.({ data: reply } as MessageEvent)
  }
  fail(message: string): void {
    this.onerror?.({ message, preventDefault() {} } as ErrorEvent)
  }
}

function setUp(options: { refuse?: boolean; throwOnStart?: boolean } = {}) {
  const workers: FakeWorker[] = []
  const inThread = vi.fn(async (m: ReportModel) => new TextEncoder().encode(`page:${String(m.title)}`))
  const renderer = new ReportRenderer(
    () => {
      if (options.throwOnStart) throw new DOMException('blocked', 'SecurityError')
      const w = new FakeWorker(options.refuse)
      workers.push(w)
      return w
    },
    inThread,
    1000,
  )
  return { renderer, workers, inThread }
}

/** Lets the renderer hand pending reports to its worker (it does so in a task of its own). */
const handOver = () => vi.advanceTimersByTimeAsync(0)
const text = (bytes: Uint8Array) => new TextDecoder().decode(bytes)
const bytes = (s: string) => new TextEncoder().encode(s)

beforeEach(() => {
  vi.useFakeTimers()
  vi.spyOn(console, 'error').mockImplementation(() => {})
})
afterEach(() => {
  vi.useRealTimers()
  vi.restoreAllMocks()
})

describe('report renderer', () => {
  it('sends reports to one worker and gives each caller its own answer', async () => {
    const { renderer, workers, inThread } = setUp()
    const a = renderer.render(model('A'), 'pdf', { includeRawData: true })
    const b = renderer.render(model('B'), 'word')
    await handOver()
    expect(workers).toHaveLength(1)
    const [w] = workers
    w.answer({ kind: 'ready' })
    expect(w.sent.map((r) => [modelFromText(r.model).title, r.format, r.options])).toEqual([
      ['A', 'pdf', { includeRawData: true }],
      ['B', 'word', {}],
    ])
    w.answer({ kind: 'done', id: w.sent[1].id, bytes: bytes('B!') })
    w.answer({ kind: 'failed', id: w.sent[0].id, message: '无法加载 PDF 字体 (404)' })
    expect(text(await b)).toBe('B!')
    await expect(a).rejects.toThrow('无法加载 PDF 字体 (404)')
    // CSV stays on the page; later reports reuse the running worker
    expect(text(await renderer.render(model('C'), 'csv'))).toBe('page:C')
    void renderer.render(model('D'), 'excel')
    await handOver()
    expect(workers).toHaveLength(1)
    expect(w.sent).toHaveLength(3)
    expect(inThread).toHaveBeenCalledTimes(1)
    expect(renderer.offPage).toBe(true)
  })

  it.each([
    ['its script fails before it is ready', (w: FakeWorker) => w.fail('SyntaxError: import not allowed')],
    ['it does not answer its start in time', () => vi.advanceTimersByTime(1000)],
  ])('builds on the page when the worker never runs: %s', async (_, breakDown) => {
    const { renderer, workers, inThread } = setUp()
    const waiting = renderer.render(model('A'), 'excel')
    await handOver()
    breakDown(workers[0])
    expect(text(await waiting)).toBe('page:A')
    expect(workers[0].terminated).toBe(true)
    expect(renderer.offPage).toBe(false)
    expect(text(await renderer.render(model('B'), 'pdf'))).toBe('page:B')
    expect(workers).toHaveLength(1)
    expect(inThread).toHaveBeenCalledTimes(2)
  })

  it.each([
    ['no worker can be made', { throwOnStart: true }],
    ['the model cannot be copied to it', { refuse: true }],
  ])('builds on the page when %s', async (_, options) => {
    const { renderer, inThread } = setUp(options)
    const built = renderer.render(model('A'), 'word')
    await handOver()
    expect(text(await built)).toBe('page:A')
    expect(inThread).toHaveBeenCalledTimes(1)
  })

  it('fails the reports of a worker that breaks down after it ran, and starts a new one for the next', async () => {
    const { renderer, workers, inThread } = setUp()
    const lost = renderer.render(model('A'), 'pdf')
    await handOver()
    workers[0].answer({ kind: 'ready' })
    workers[0].fail('out of memory')
    await expect(lost).rejects.toThrow(WORKER_LOST_MESSAGE)
    expect(workers[0].terminated).toBe(true)
    const next = renderer.render(model('B'), 'pdf')
    await handOver()
    expect(workers).toHaveLength(2)
    workers[1].answer({ kind: 'ready' })
    workers[1].answer({ kind: 'done', id: workers[1].sent[0].id, bytes: bytes('B!') })
    expect(text(await next)).toBe('B!')
    expect(inThread).not.toHaveBeenCalled()
    // late answers of the old worker are ignored
    workers[0].answer({ kind: 'done', id: workers[1].sent[0].id, bytes: bytes('stale') })
  })
})

describe('model text', () => {
  it('gives back the model as it was, with what plain JSON would lose', async () => {
    const model = {
      title: '\u0000u',
      meta: ['\u0000', 'a\u0000', '', '\u0000n1'],
      sections: [
        {
          gap: undefined,
          blocks: [
            {
              kind: 'table' as const,
              rows: [[{ text: '-0', value: -0 }, { text: 'NaN', value: NaN }, { text: '∞', value: Infinity }, { text: '', value: null, style: undefined }], ['x']],
              columnStyles: [undefined, { bold: true }],
              pdfColumnWidths: [undefined, 20, -Infinity],
            },
          ],
        },
      ],
    }
    const back = modelFromText(await modelToText(model))
    expect(back).toStrictEqual(model)
    const cells = (back.sections[0].blocks[0] as { rows: Array<Array<{ value: number }>> }).rows[0]
    expect(Object.is(cells[0].value, -0)).toBe(true)
    expect('style' in cells[3] && 'gap' in back.sections[0]).toBe(true)
    for (const broken of [[['title', 'x'], 'NaN'], [['title'], 'nothing'], [[], 'NaN']] as const) {
      expect(() => modelFromText({ utf8: new TextEncoder().encode('{"title":"t"}'), patches: [broken as never] })).toThrow('报表模型数据损坏')
    }
    // what cannot travel as data is refused, so that the report is built on the page
    const cyclic: Record<string, unknown> = { title: 't', sections: [] }
    cyclic.self = cyclic
    await expect(modelToText(cyclic as never)).rejects.toThrow()
    const cyclicRow: Record<string, unknown> = { text: 'r' }
    cyclicRow.row = cyclicRow
    await expect(modelToText(largeModel([cyclicRow], 100) as never)).rejects.toThrow()
    await expect(modelToText({ title: 't', sections: [], f: () => 1 } as never)).rejects.toThrow('报表模型含有无法传递的值')
  })
})

/** A model with a table of many rows (plus `extra` rows), some cells holding what JSON loses. */
function largeModel(extra: unknown[] = [], count = 20_000) {
  const rows: unknown[] = Array.from({ length: count }, (_, i) => [
    { text: `第 ${i} 行 "x"\n😀\ud800`, value: i % 97 === 0 ? NaN : i % 89 === 0 ? -0 : i * 0.125, style: i % 50 === 0 ? undefined : { bold: true } },
    i % 1000 === 0 ? { cells: ['a', { text: 'b', value: Infinity }], only: ['pdf'] } : 'y',
  ])
  return {
    title: 't',
    sections: [{ blocks: [{ kind: 'table', rows: [...rows, ...extra], pdfColumnWidths: Array.from({ length: 70 }, (_, i) => (i % 3 ? i : undefined)) }] }],
  }
}

describe('model text in slices', () => {
  it.each([
    ['a large table', largeModel(), true],
    ['long arrays of plain values and odd entries', largeModel([null, 3, -0, NaN, undefined, () => 1, [], {}, [[]], new Date(0)], 100), false],
    ['objects of odd keys and shapes', { title: 't', sections: [], 10: 'ten', 2: 'two', 'a"\u2028': { b: Object.assign(Object.create(null), { c: [1, , 3] }) }, d: new Date(0), e: [{}, []], f: new (class { toJSON() {} })(), g: new (class { toJSON() { return 'g' } })() }, false],
  ])('%s: the text JSON.stringify gives, the same model back', async (_, model, roundTrips) => {
    let pauses = 0
    const text = await modelToText(model as never, async () => void pauses++)
    expect(new TextDecoder().decode(text.utf8)).toBe(JSON.stringify(model))
    if (roundTrips) {
      expect(text.utf8.length).toBeGreaterThan(3 * SLICE_CHARS)
      expect(pauses).toBeGreaterThanOrEqual(3)
      expect(modelFromText(text)).toStrictEqual(model)
    }
  })
})

describe('report worker', () => {
  it('answers with the bytes the page would build, or the renderer failure text', async () => {
    // the files' build time is the only thing that may differ between two builds
    vi.useRealTimers()
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(new Date('2026-03-14T09:30:05Z'))
    const posted: Array<{ message: RenderReply; transfer?: Transferable[] }> = []
    const scope = globalThis as unknown as { onmessage: ((e: MessageEvent) => Promise<void>) | null; postMessage: unknown }
    const saved = { onmessage: scope.onmessage, postMessage: scope.postMessage }
    scope.postMessage = (message: RenderReply, transfer?: Transferable[]) => posted.push({ message, transfer })
    try {
      vi.resetModules()
      await import('../../../src/reports/render/report.worker')
      expect(posted[0].message).toEqual({ kind: 'ready' })
      const good = model('报告')
      await scope.onmessage!({ data: { id: 7, model: await modelToText(good), format: 'word', options: {} } } as MessageEvent)
      const broken = await modelToText({ title: 'x', sections: [{ blocks: [] }] })
      await scope.onmessage!({ data: { id: 8, model: broken, format: 'excel', options: {} } } as MessageEvent)
      const [done, failed] = posted.slice(1).map((p) => p.message)
      expect(done.kind === 'done' && done.id).toBe(7)
      const expected = await renderReportInThread(good, 'word', {})
      expect(done.kind === 'done' && Buffer.from(done.bytes).equals(Buffer.from(expected))).toBe(true)
      expect(posted[1].transfer).toEqual([(done as { bytes: Uint8Array }).bytes.buffer])
      expect(failed).toEqual({ kind: 'failed', id: 8, message: '报表的第一部分必须指定工作表' })
    } finally {
      scope.onmessage = saved.onmessage
      scope.postMessage = saved.postMessage
    }
  }, 120_000)
})

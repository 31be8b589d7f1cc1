// Report files built off the page's thread. An Excel, PDF or Word file of a few thousand rows keeps
// its library busy for seconds; a worker builds it from the report model and hands back the bytes,
// so the page stays responsive (it shows its busy state meanwhile). The bytes are the same as
// those built on the page: the worker runs the same renderers.
//
//   const renderer = new ReportRenderer(() => new Worker(…), renderReportInThread)
//   const bytes = await renderer.render(model, 'pdf', options)
//
// One worker for the page's life, started on first use. Where none can run (no worker in this
// environment, its script does not load, it does not answer its start in time, or the model cannot
// be copied to it) the file is built on the page's thread instead. A renderer's failure comes back
// as the same message the page's thread would have raised. CSV, a plain text join, stays on the page.
import type { ReportFormat, ReportModel, ReportOptions } from '../model/types'
import { modelToText, type ModelText } from './modelText'
import { nextTask } from '../../utils/tasks'

/** The members of a Worker the renderer uses (tests hand in a stand-in). */
export interface WorkerPort {
  postMessage(message: unknown, transfer?: Transferable[]): void
  terminate(): void
  onmessage: ((event: MessageEvent) => void) | null
  onerror: ((event: ErrorEvent) => void) | null
}

export type RenderInThread = (model: ReportModel, format: ReportFormat, options: ReportOptions) => Promise<Uint8Array>

/** Page to worker: one report to build, its model as text, the text's buffer moved (see './modelText'). */
export interface RenderRequest {
  id: number
  model: ModelText
  format: ReportFormat
  options: ReportOptions
}

/** Worker to page: started, or the bytes or the failure text of one request. */
export type RenderReply = { kind: 'ready' } | { kind: 'done'; id: number; bytes: Uint8Array } | { kind: 'failed'; id: number; message: string }

/** How long a starting worker may take to load its script (the renderers' libraries) and answer. */
export const START_WAIT_MS = 30_000

export const WORKER_LOST_MESSAGE = '生成报表的后台线程意外中止，请重新导出'

interface Job {
  model: ReportModel
  format: ReportFormat
  options: ReportOptions
  resolve(bytes: Uint8Array): void
  reject(error: Error): void
}

type State = 'idle' | 'starting' | 'ready' | 'unavailable'

export class ReportRenderer {
  private worker: WorkerPort | null = null
  private state: State
  private timer: ReturnType<typeof setTimeout> | null = null
  private nextId = 1
  private readonly jobs = new Map<number, Job>()

  constructor(
    private readonly startWorker: (() => WorkerPort) | null,
    private readonly inThread: RenderInThread,
    private readonly startWaitMs = START_WAIT_MS,
  ) {
    this.state = startWorker ? 'idle' : 'unavailable'
  }

  /** Whether reports are built by a worker (false once it could not start). */
  get offPage(): boolean {
    return this.state !== 'unavailable'
  }

  async render(model: ReportModel, format: ReportFormat, options: ReportOptions = {}): Promise<Uint8Array> {
    if (format === 'csv' || !this.ensureWorker()) return this.inThread(model, format, options)
    await nextTask()
    let text: ModelText
    try {
      text = await modelToText(model)
    } catch (e) {
      // The model holds something that cannot be handed to the worker.
      console.error('[reports] 报表模型无法交给后台线程，改在页面中生成:', e)
      return this.inThread(model, format, options)
    }
    // the worker may have been given up or lost meanwhile
    const worker = this.ensureWorker()
    if (!worker) return this.inThread(model, format, options)
    const id = this.nextId++
    return new Promise<Uint8Array>((resolve, reject) => {
      try {
        const request: RenderRequest = { id, model: text, format, options: { ...options } }
        worker.postMessage(request, [text.utf8.buffer as ArrayBuffer])
      } catch (e) {
        console.error('[reports] 报表模型无法交给后台线程，改在页面中生成:', e)
        this.inThread(model, format, options).then(resolve, reject)
        return
      }
      this.jobs.set(id, { model, format, options, resolve, reject })
    })
  }

  private ensureWorker(): WorkerPort | null {
    if (this.state === 'unavailable') return null
    if (this.worker) return this.worker
    let worker: WorkerPort
    try {
      worker = this.startWorker!()
    } catch (e) {
      console.error('[reports] 无法启动生成报表的后台线程，改在页面中生成:', e)
      this.state = 'unavailable'
      return null
    }
    this.worker = worker
    this.state = 'starting'
    this.timer = setTimeout(() => {
      console.error('[reports] 生成报表的后台线程未响应，改在页面中生成')
      this.giveUp()
    }, this.startWaitMs)
    worker.onmessage = (event) => {
      if (worker === this.worker) this.reply(event.data as RenderReply)
    }
    worker.onerror = (event) => {
      event.preventDefault?.()
      if (worker !== this.worker) return
      if (this.state === 'starting') {
        console.error('[reports] 生成报表的后台线程无法运行，改在页面中生成:', event.message)
        this.giveUp()
      } else {
        console.error('[reports] 生成报表的后台线程出错:', event.message)
        this.lose()
      }
    }
    return worker
  }

  private reply(reply: RenderReply): void {
    if (reply.kind === 'ready') {
      this.clearTimer()
      if (this.state === 'starting') this.state = 'ready'
      return
    }
    const job = this.jobs.get(reply.id)
    if (!job) return
    this.jobs.delete(reply.id)
    if (reply.kind === 'done') job.resolve(reply.bytes)
    else job.reject(new Error(reply.message))
  }

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer)
    this.timer = null
  }

  private stop(): Job[] {
    this.clearTimer()
    this.worker?.terminate()
    this.worker = null
    const jobs = [...this.jobs.values()]
    this.jobs.clear()
    return jobs
  }

  /** The worker never ran: build everything on the page from now on, the waiting reports first. */
  private giveUp(): void {
    this.state = 'unavailable'
    for (const job of this.stop()) this.inThread(job.model, job.format, job.options).then(job.resolve, job.reject)
  }

  /** The worker ran and broke down: its reports fail; the next report starts a new worker. */
  private lose(): void {
    this.state = 'idle'
    for (const job of this.stop()) job.reject(new Error(WORKER_LOST_MESSAGE))
  }
}

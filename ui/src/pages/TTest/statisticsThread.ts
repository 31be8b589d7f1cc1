// Computing t-tests off the page's thread: one worker for the page's life, started on first use.
// Where no worker can run (none in this environment, its script does not load, or it does not
// answer its start within a few seconds) the test is computed on the page's thread instead; the
// result is the same, only the page waits for it.
import type { TTestResultRecord } from '../../stats'
import { computeTest, type TestRequest } from './testRequest'
import { packForTransfer, unpackTransferredInSlices } from './transfer'
import { nextTask } from '../../utils/tasks'

const START_WAIT_MS = 8000

type Reply = { ready: true } | { id: number; ok: true; result: unknown } | { id: number; ok: false; message: string }

class WorkerUnavailable extends Error {}

interface Pending {
  resolve(result: TTestResultRecord): void
  reject(error: Error): void
}

let worker: Worker | null = null
let ready: Promise<boolean> | null = null
let unavailable = false
let nextId = 1
const pending = new Map<number, Pending>()

function giveUp() {
  unavailable = true
  worker?.terminate()
  worker = null
  for (const p of pending.values()) p.reject(new WorkerUnavailable())
  pending.clear()
}

function start(): Promise<boolean> {
  if (ready) return ready
  ready = new Promise<boolean>((resolve) => {
    if (typeof Worker === 'undefined') {
      unavailable = true
      resolve(false)
      return
    }
    let w: Worker
    try {
      w = new Worker(new URL('./statistics.worker.ts', import.meta.url))
    } catch (e) {
      console.error('[TTest] 统计线程无法启动，改在页面中计算:', e)
      unavailable = true
      resolve(false)
      return
    }
    worker = w
    const timer = setTimeout(() => {
      console.error('[TTest] 统计线程未响应，改在页面中计算')
      giveUp()
      resolve(false)
    }, START_WAIT_MS)
    w.onmessage = (event: MessageEvent<Reply>) => {
      const reply = event.data
      if ('ready' in reply) {
        clearTimeout(timer)
        resolve(true)
        return
      }
      const p = pending.get(reply.id)
      if (!p) return
      pending.delete(reply.id)
      if (reply.ok) unpackTransferredInSlices<TTestResultRecord>(reply.result, nextTask).then(p.resolve, p.reject)
      else p.reject(new Error(reply.message))
    }
    w.onerror = (event) => {
      event.preventDefault()
      console.error('[TTest] 统计线程出错，改在页面中计算:', event.message)
      clearTimeout(timer)
      giveUp()
      resolve(false)
    }
  })
  return ready
}

/**
 * Starts the statistics thread ahead of the first test (it loads its own script), so that a run
 * does not wait for it. Nothing happens where it is already started or cannot run.
 */
export function prepareStatisticsThread(): void {
  if (!unavailable) void start()
}

/** The statistics of a request, computed off the page's thread where possible. */
export async function computeOffThread(request: TestRequest): Promise<TTestResultRecord> {
  if (unavailable || !(await start()) || !worker) return computeTest(request)
  const id = nextId++
  try {
    return await new Promise<TTestResultRecord>((resolve, reject) => {
      pending.set(id, { resolve, reject })
      const { message, transfer } = packForTransfer(request)
      worker!.postMessage({ id, request: message }, transfer)
    })
  } catch (e) {
    if (e instanceof WorkerUnavailable) return computeTest(request)
    throw e
  }
}

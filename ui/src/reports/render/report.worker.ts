// The report worker: builds the bytes of one report per message with the same renderers the page
// would use, and answers with the bytes (moved, not copied) or the failure's text. It says "ready"
// once its renderers have loaded. See './offPage'.
import type { RenderReply, RenderRequest } from './offPage'
import { renderReportInThread } from './inThread'
import { modelFromText } from './modelText'

const scope = self as unknown as {
  postMessage(message: RenderReply, transfer?: Transferable[]): void
  onmessage: ((event: MessageEvent<RenderRequest>) => void) | null
}

scope.onmessage = async (event) => {
  const { id, model, format, options } = event.data
  try {
    const bytes = await renderReportInThread(modelFromText(model), format, options)
    scope.postMessage({ kind: 'done', id, bytes }, [bytes.buffer as ArrayBuffer])
  } catch (e) {
    scope.postMessage({ kind: 'failed', id, message: e instanceof Error ? e.message : String(e) })
  }
}
scope.postMessage({ kind: 'ready' })

// The t-test statistics on a thread of their own, so that a test of 100,000 values never holds up
// the page. Each message is one request; the answer carries its id and the result, or the error
// text the statistics raised. Long lists of numbers travel in the form of transfer.ts.
import { computeTest, type TestRequest } from './testRequest'
import { packForTransfer, unpackTransferred } from './transfer'

interface Ask {
  id: number
  request: unknown
}

const scope = self as unknown as {
  postMessage(message: unknown, transfer?: Transferable[]): void
  onmessage: ((event: MessageEvent<Ask>) => void) | null
}

scope.onmessage = (event) => {
  const { id, request } = event.data
  try {
    const { message, transfer } = packForTransfer(computeTest(unpackTransferred<TestRequest>(request)))
    scope.postMessage({ id, ok: true, result: message }, transfer)
  } catch (e) {
    scope.postMessage({ id, ok: false, message: e instanceof Error ? e.message : String(e) })
  }
}
scope.postMessage({ ready: true })

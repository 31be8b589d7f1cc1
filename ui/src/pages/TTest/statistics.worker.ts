// The t-test statistics on a thread of their own, so that a test of 100,000 values never holds up
// the page. Each message is one request; the answer carries its id and the result, or the error
// text the statistics raised.
import { computeTest, type TestRequest } from './testRequest'

interface Ask {
  id: number
  request: TestRequest
}

const scope = self as unknown as {
  postMessage(message: unknown): void
  onmessage: ((event: MessageEvent<Ask>) => void) | null
}

scope.onmessage = (event) => {
  const { id, request } = event.data
  try {
    scope.postMessage({ id, ok: true, result: computeTest(request) })
  } catch (e) {
    scope.postMessage({ id, ok: false, message: e instanceof Error ? e.message : String(e) })
  }
}
scope.postMessage({ ready: true })

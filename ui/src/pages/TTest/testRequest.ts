// One t-test with its values, and its computation: what the page hands to the statistics, here
// or on the worker thread (which loads only this and the statistics).
import {
  independentTTest,
  oneSampleTTest,
  pairedTTest,
  type IndependentInput,
  type OneSampleInput,
  type PairedInput,
  type TTestResultRecord,
} from '../../stats'

export type TestRequest =
  | { kind: 'one-sample'; input: OneSampleInput }
  | { kind: 'independent'; input: IndependentInput }
  | { kind: 'paired'; input: PairedInput }

/** The statistics of a request. */
export function computeTest(request: TestRequest): TTestResultRecord {
  if (request.kind === 'one-sample') return oneSampleTTest(request.input)
  if (request.kind === 'independent') return independentTTest(request.input)
  return pairedTTest(request.input)
}

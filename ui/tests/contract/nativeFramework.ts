// The framework as the contract tests see it: `invoke` answered by the real dispatcher in a child
// process (orlune-invoke, named by ORLUNE_INVOKE, which ctest sets); the window's own functions do
// nothing. A test file takes it in place of the framework with
//
//   vi.mock('../../src/framework', () => import('./nativeFramework'))
import { execFileSync } from 'node:child_process'
import { vi } from 'vitest'

const INVOKE = process.env.ORLUNE_INVOKE
if (!INVOKE) throw new Error('ORLUNE_INVOKE must name the orlune-invoke program (ctest sets it)')

/** One command through the real dispatcher: its value, or a rejection with its failure text. */
export function invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const line = execFileSync(INVOKE!, [command, '-'], { input: JSON.stringify(args), encoding: 'utf8', maxBuffer: 64 << 20 })
  const reply = JSON.parse(line) as { ok: boolean; value?: unknown; error?: string }
  return reply.ok ? Promise.resolve(reply.value) : Promise.reject(reply.error)
}

export const open = vi.fn()
export const save = vi.fn()
export const message = vi.fn()
export const ask = vi.fn()
export const confirm = vi.fn()

// The contract test: real replies of the native commands (through orlune-invoke) checked against
// the page's declared result types. Run by ctest, which passes ORLUNE_INVOKE.
import { defineConfig } from 'vitest/config'
import base from './vite.config.ts'

export default defineConfig({
  ...base,
  test: { ...base.test, include: ['tests/contract/**/*.test.ts'], environment: 'node' },
})

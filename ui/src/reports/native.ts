// The framework's functions in the shape the export road takes them.
import { invoke, open, save } from '../framework'
import type { NativeAccess } from './exportRoad'

export const frameworkNative: NativeAccess = {
  invoke: (command, args) => invoke(command, args),
  save: (options) => save(options),
  open: (options) => open(options),
}

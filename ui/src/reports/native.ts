// The framework's functions in the shape the export road takes them.
import { invoke, invokeJsonArgs, open, save } from '../framework'
import { writeFileArguments, type NativeAccess } from './exportRoad'

/** `write_file` through the page's bridge, its arguments' text built in slices. */
export async function writeFile(path: string, bytes: Uint8Array): Promise<unknown> {
  return invokeJsonArgs('write_file', await writeFileArguments(path, bytes))
}

export const frameworkNative: NativeAccess = {
  invoke: (command, args) => invoke(command, args),
  writeFile,
  save: (options) => save(options),
  open: (options) => open(options),
}

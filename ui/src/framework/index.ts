// The page's copy of the host's page interface: commands, events, the application version, the
// dialog facility and the window functions. Everything goes through invoke().
import { invoke, listen, type EventCallback, type UnlistenFn } from './ipc'

export { invoke, invokeJsonArgs, listen, unlisten } from './ipc'
export type { EventCallback, EventMessage, InvokeOptions, UnlistenFn } from './ipc'

// ---------------------------------------------------------------- application

export function getVersion(): Promise<string> {
  return invoke<string>('plugin:app|version')
}

export function getName(): Promise<string> {
  return invoke<string>('plugin:app|name')
}

// ---------------------------------------------------------------- dialogs

export interface DialogFilter {
  name: string
  extensions: string[]
}

export interface OpenDialogOptions {
  title?: string
  multiple?: boolean
  directory?: boolean
  defaultPath?: string
  filters?: DialogFilter[]
}

export interface SaveDialogOptions {
  title?: string
  defaultPath?: string
  filters?: DialogFilter[]
}

export interface MessageDialogOptions {
  title?: string
  kind?: 'info' | 'warning' | 'error'
  okLabel?: string
  cancelLabel?: string
}

/** Native open dialog: a path, a list of paths (multiple), or null when cancelled. */
export function open(options: OpenDialogOptions = {}): Promise<string | string[] | null> {
  return invoke('plugin:dialog|open', { options: Object.freeze({ ...options }) })
}

/** Native save dialog: the chosen path, or null when cancelled. */
export function save(options: SaveDialogOptions = {}): Promise<string | null> {
  return invoke('plugin:dialog|save', { options: Object.freeze({ ...options }) })
}

export function message(text: string, options: MessageDialogOptions | string = {}): Promise<void> {
  const o = typeof options === 'string' ? { title: options } : options
  return invoke('plugin:dialog|message', { message: text, ...o })
}

export function ask(text: string, options: MessageDialogOptions | string = {}): Promise<boolean> {
  const o = typeof options === 'string' ? { title: options } : options
  return invoke('plugin:dialog|ask', { message: text, ...o })
}

export function confirm(text: string, options: MessageDialogOptions | string = {}): Promise<boolean> {
  const o = typeof options === 'string' ? { title: options } : options
  return invoke('plugin:dialog|confirm', { message: text, ...o })
}

// ---------------------------------------------------------------- window

export class PhysicalPosition {
  readonly type = 'Physical'
  constructor(
    public x: number,
    public y: number,
  ) {}
}

export class LogicalPosition {
  readonly type = 'Logical'
  constructor(
    public x: number,
    public y: number,
  ) {}
}

export class PhysicalSize {
  readonly type = 'Physical'
  constructor(
    public width: number,
    public height: number,
  ) {}
}

export class LogicalSize {
  readonly type = 'Logical'
  constructor(
    public width: number,
    public height: number,
  ) {}
}

export interface Monitor {
  name: string | null
  position: PhysicalPosition
  size: PhysicalSize
  scaleFactor: number
}

/** The host's window events. Payloads: move {x, y}; resize {width, height} (physical pixels);
 *  drag-over and drag-drop {paths, position: {x, y}}; drag-leave null. */
export const WindowEvent = {
  Moved: 'orlune://move',
  Resized: 'orlune://resize',
  DragOver: 'orlune://drag-over',
  DragDrop: 'orlune://drag-drop',
  DragLeave: 'orlune://drag-leave',
} as const

export interface DragDropPayload {
  paths: string[]
  position: { x: number; y: number }
}

type RawMonitor = {
  name: string | null
  position: { x: number; y: number }
  size: { width: number; height: number }
  scaleFactor: number
}

function toMonitor(m: RawMonitor): Monitor {
  return {
    name: m.name,
    position: new PhysicalPosition(m.position.x, m.position.y),
    size: new PhysicalSize(m.size.width, m.size.height),
    scaleFactor: m.scaleFactor,
  }
}

function windowCall<T>(op: string, args: Record<string, unknown> = {}): Promise<T> {
  return invoke<T>(`plugin:window|${op}`, { label: 'main', ...args })
}

function positionArg(p: PhysicalPosition | LogicalPosition) {
  return { [p.type]: { x: p.x, y: p.y } }
}

function sizeArg(s: PhysicalSize | LogicalSize) {
  return { [s.type]: { width: s.width, height: s.height } }
}

export async function availableMonitors(): Promise<Monitor[]> {
  const list = await windowCall<RawMonitor[]>('available_monitors')
  return list.map(toMonitor)
}

export async function primaryMonitor(): Promise<Monitor | null> {
  const m = await windowCall<RawMonitor | null>('primary_monitor')
  return m ? toMonitor(m) : null
}

export class AppWindow {
  readonly label = 'main'

  show(): Promise<void> {
    return windowCall('show')
  }
  center(): Promise<void> {
    return windowCall('center')
  }
  maximize(): Promise<void> {
    return windowCall('maximize')
  }
  setPosition(position: PhysicalPosition | LogicalPosition): Promise<void> {
    return windowCall('set_position', { value: positionArg(position) })
  }
  setSize(size: PhysicalSize | LogicalSize): Promise<void> {
    return windowCall('set_size', { value: sizeArg(size) })
  }
  isMaximized(): Promise<boolean> {
    return windowCall('is_maximized')
  }
  isMinimized(): Promise<boolean> {
    return windowCall('is_minimized')
  }
  isVisible(): Promise<boolean> {
    return windowCall('is_visible')
  }
  title(): Promise<string> {
    return windowCall('title')
  }
  scaleFactor(): Promise<number> {
    return windowCall('scale_factor')
  }
  async innerSize(): Promise<PhysicalSize> {
    const s = await windowCall<{ width: number; height: number }>('inner_size')
    return new PhysicalSize(s.width, s.height)
  }
  async outerSize(): Promise<PhysicalSize> {
    const s = await windowCall<{ width: number; height: number }>('outer_size')
    return new PhysicalSize(s.width, s.height)
  }
  async innerPosition(): Promise<PhysicalPosition> {
    const p = await windowCall<{ x: number; y: number }>('inner_position')
    return new PhysicalPosition(p.x, p.y)
  }
  async outerPosition(): Promise<PhysicalPosition> {
    const p = await windowCall<{ x: number; y: number }>('outer_position')
    return new PhysicalPosition(p.x, p.y)
  }
  onMoved(handler: EventCallback<PhysicalPosition>): Promise<UnlistenFn> {
    return listen<{ x: number; y: number }>(WindowEvent.Moved, (e) =>
      handler({ ...e, payload: new PhysicalPosition(e.payload.x, e.payload.y) }),
    )
  }
  onResized(handler: EventCallback<PhysicalSize>): Promise<UnlistenFn> {
    return listen<{ width: number; height: number }>(WindowEvent.Resized, (e) =>
      handler({ ...e, payload: new PhysicalSize(e.payload.width, e.payload.height) }),
    )
  }
}

const mainWindow = new AppWindow()

export function getCurrentWindow(): AppWindow {
  return mainWindow
}

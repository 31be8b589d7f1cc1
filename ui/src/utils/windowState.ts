// Remembered window placement: the window is created hidden; the page places and sizes it where
// the user left it (1200 x 800 centred the first time), then shows it, and saves the placement
// 500 ms after the last of a burst of moves and resizes under "window-state".
import {
  availableMonitors,
  getCurrentWindow,
  LogicalSize,
  PhysicalPosition,
  type UnlistenFn,
} from '../framework'

export interface WindowState {
  width: number
  height: number
  x: number | null
  y: number | null
  maximized: boolean
}

export const WINDOW_STATE_KEY = 'window-state'
export const DEFAULT_WIDTH = 1200
export const DEFAULT_HEIGHT = 800
export const SCREEN_MARGIN = 80
export const SAVE_DELAY_MS = 500

let saveTimer: ReturnType<typeof setTimeout> | undefined
let unlisteners: UnlistenFn[] = []

export function loadWindowState(): WindowState | null {
  try {
    const text = localStorage.getItem(WINDOW_STATE_KEY)
    if (text === null) return null
    return JSON.parse(text) as WindowState
  } catch (e) {
    console.error('读取窗口状态失败:', e)
    return null
  }
}

export function saveWindowState(state: WindowState): void {
  try {
    localStorage.setItem(WINDOW_STATE_KEY, JSON.stringify(state))
  } catch (e) {
    console.error('保存窗口状态失败:', e)
  }
}

/** A top-left corner counts as on screen when it lies on a monitor, allowing it up to 80 pixels
 *  beyond the left or top edge and requiring it 80 pixels inside the right and bottom edges. */
export async function isPositionOnScreen(x: number | null | undefined, y: number | null | undefined): Promise<boolean> {
  let monitors
  try {
    monitors = await availableMonitors()
  } catch (e) {
    console.error('检测屏幕区域失败:', e)
    return true
  }
  for (const m of monitors) {
    const { x: left, y: top } = m.position
    const { width, height } = m.size
    const px = x as number
    const py = y as number
    if (left - SCREEN_MARGIN <= px && px < left + width - SCREEN_MARGIN && top - SCREEN_MARGIN <= py && py < top + height - SCREEN_MARGIN) {
      return true
    }
  }
  return false
}

export async function restoreWindowState(): Promise<void> {
  const win = getCurrentWindow()
  try {
    const state = loadWindowState()
    if (state) {
      const size = new LogicalSize(state.width, state.height)
      if (state.x !== null && state.y !== null) {
        if (await isPositionOnScreen(state.x, state.y)) {
          await win.setPosition(new PhysicalPosition(state.x, state.y))
          await win.setSize(size)
        } else {
          console.warn('窗口位置超出屏幕范围，重置为居中显示')
          await win.setSize(size)
          await win.center()
        }
      } else {
        await win.setSize(size)
        await win.center()
      }
      if (state.maximized === true) await win.maximize()
    } else {
      await win.setSize(new LogicalSize(DEFAULT_WIDTH, DEFAULT_HEIGHT))
      await win.center()
    }
    await win.show()
  } catch (e) {
    console.error('恢复窗口状态失败:', e)
    try {
      await win.show()
    } catch (e2) {
      console.error('恢复窗口状态失败:', e2)
    }
  }
}

async function saveCurrentPlacement(): Promise<void> {
  const win = getCurrentWindow()
  try {
    const maximized = await win.isMaximized()
    const minimized = await win.isMinimized()
    if (minimized) return
    if (maximized) {
      // Keep the normal bounds stored before; only the flag changes.
      const stored = loadWindowState()
      if (stored) saveWindowState({ ...stored, maximized: true })
      return
    }
    const inner = await win.innerSize()
    const position = await win.outerPosition()
    const scale = await win.scaleFactor()
    saveWindowState({
      width: Math.round(inner.width / scale),
      height: Math.round(inner.height / scale),
      x: position.x,
      y: position.y,
      maximized: false,
    })
  } catch (e) {
    console.error('保存窗口状态出错:', e)
  }
}

export function scheduleWindowStateSave(): void {
  if (saveTimer !== undefined) clearTimeout(saveTimer)
  saveTimer = setTimeout(() => {
    saveTimer = undefined
    void saveCurrentPlacement()
  }, SAVE_DELAY_MS)
}

export async function startWindowStateTracking(): Promise<void> {
  const win = getCurrentWindow()
  try {
    unlisteners.push(await win.onMoved(() => scheduleWindowStateSave()))
    unlisteners.push(await win.onResized(() => scheduleWindowStateSave()))
  } catch (e) {
    console.error('监听窗口事件失败:', e)
  }
}

export function stopWindowStateTracking(): void {
  for (const stop of unlisteners) stop()
  unlisteners = []
  if (saveTimer !== undefined) clearTimeout(saveTimer)
  saveTimer = undefined
}

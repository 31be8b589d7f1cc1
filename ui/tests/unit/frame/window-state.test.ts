import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'

// A fake main window that records every operation, and a fake monitor list.
const calls: string[] = []
const fake = {
  failOn: '' as string,
  maximized: false,
  minimized: false,
  inner: { width: 1800, height: 1200 },
  outer: { x: 40, y: 60 },
  scale: 1.5,
  handlers: [] as Array<() => void>,
  unlistened: 0,
}
let monitors: unknown = [{ name: 'A', position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 }]

function op<T>(name: string, value?: T): Promise<T> {
  calls.push(name)
  return fake.failOn === name.split('(')[0] ? Promise.reject(`${name} failed`) : Promise.resolve(value as T)
}

const win = {
  setPosition: (p: { x: number; y: number }) => op(`setPosition(${p.x},${p.y})`),
  setSize: (s: { width: number; height: number; type: string }) => op(`setSize(${s.width},${s.height},${s.type})`),
  center: () => op('center'),
  maximize: () => op('maximize'),
  show: () => op('show'),
  isMaximized: () => op('isMaximized', fake.maximized),
  isMinimized: () => op('isMinimized', fake.minimized),
  innerSize: () => op('innerSize', fake.inner),
  outerPosition: () => op('outerPosition', fake.outer),
  scaleFactor: () => op('scaleFactor', fake.scale),
  onMoved: (h: () => void) => subscribe('onMoved', h),
  onResized: (h: () => void) => subscribe('onResized', h),
}

async function subscribe(name: string, h: () => void) {
  await op(name)
  fake.handlers.push(h)
  return () => void fake.unlistened++
}

vi.mock('../../../src/framework', async (importOriginal) => ({
  ...(await importOriginal<object>()),
  getCurrentWindow: () => win,
  availableMonitors: () => (monitors instanceof Error ? Promise.reject(monitors) : Promise.resolve(monitors)),
}))

import {
  isPositionOnScreen,
  restoreWindowState,
  scheduleWindowStateSave,
  startWindowStateTracking,
  stopWindowStateTracking,
  WINDOW_STATE_KEY,
} from '../../../src/utils/windowState'

const store = (state: unknown) => localStorage.setItem(WINDOW_STATE_KEY, typeof state === 'string' ? state : JSON.stringify(state))
const stored = () => JSON.parse(localStorage.getItem(WINDOW_STATE_KEY) ?? 'null')

beforeEach(() => {
  calls.length = 0
  Object.assign(fake, { failOn: '', maximized: false, minimized: false, handlers: [], unlistened: 0 })
  monitors = [{ name: 'A', position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 }]
  localStorage.clear()
  vi.spyOn(console, 'error').mockImplementation(() => {})
  vi.spyOn(console, 'warn').mockImplementation(() => {})
})
afterEach(() => {
  stopWindowStateTracking()
  vi.restoreAllMocks()
  vi.useRealTimers()
})

describe('restoreWindowState', () => {
  it.each([
    ['nothing stored', null, ['setSize(1200,800,Logical)', 'center', 'show']],
    ['unreadable text', '{nope', ['setSize(1200,800,Logical)', 'center', 'show']],
    ['on screen', { width: 900, height: 700, x: 100, y: 50, maximized: false }, ['setPosition(100,50)', 'setSize(900,700,Logical)', 'show']],
    ['maximised', { width: 900, height: 700, x: 100, y: 50, maximized: true }, ['setPosition(100,50)', 'setSize(900,700,Logical)', 'maximize', 'show']],
    ['off screen', { width: 900, height: 700, x: 5000, y: 50, maximized: false }, ['setSize(900,700,Logical)', 'center', 'show']],
    ['position null', { width: 900, height: 700, x: null, y: 50, maximized: false }, ['setSize(900,700,Logical)', 'center', 'show']],
    ['position absent', { width: 900, height: 700, maximized: false }, ['setSize(900,700,Logical)', 'center', 'show']],
  ])('%s', async (_n, state, expected) => {
    if (state !== null) store(state)
    await restoreWindowState()
    expect(calls).toEqual(expected)
  })

  it('warns about an off-screen position only, not about a null one', async () => {
    store({ width: 900, height: 700, x: 5000, y: 0, maximized: false })
    await restoreWindowState()
    expect(console.warn).toHaveBeenCalledWith('窗口位置超出屏幕范围，重置为居中显示')
    vi.mocked(console.warn).mockClear()
    store({ width: 900, height: 700, x: null, y: null, maximized: false })
    await restoreWindowState()
    expect(console.warn).not.toHaveBeenCalled()
  })

  it('shows the window even when a placement step fails', async () => {
    store({ width: 900, height: 700, x: 100, y: 50, maximized: false })
    fake.failOn = 'setPosition'
    await restoreWindowState()
    expect(calls).toEqual(['setPosition(100,50)', 'show'])
    expect(console.error).toHaveBeenCalledWith('恢复窗口状态失败:', 'setPosition(100,50) failed')
  })

  it('trusts the stored position when the monitor query fails', async () => {
    monitors = new Error('no monitors')
    store({ width: 900, height: 700, x: 99999, y: 99999, maximized: false })
    await restoreWindowState()
    expect(calls[0]).toBe('setPosition(99999,99999)')
  })
})

describe('isPositionOnScreen', () => {
  it.each([
    [-80, -80, true],
    [-50, 0, true],
    [-81, 0, false],
    [0, -81, false],
    [1839, 999, true],
    [1840, 0, false],
    [1870, 0, false],
    [0, 1000, false],
  ])('one 1920 x 1080 monitor: (%i, %i) -> %s', async (x, y, expected) => {
    expect(await isPositionOnScreen(x, y)).toBe(expected)
  })

  it('a second monitor to the right holds its own points', async () => {
    monitors = [
      { name: 'A', position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 },
      { name: 'B', position: { x: 1920, y: 0 }, size: { width: 1280, height: 720 }, scaleFactor: 1 },
    ]
    expect(await isPositionOnScreen(2500, 100)).toBe(true)
    expect(await isPositionOnScreen(2500, 700)).toBe(false)
  })

  it('no monitor at all: off screen', async () => {
    monitors = []
    expect(await isPositionOnScreen(0, 0)).toBe(false)
  })
})

describe('tracking and saving', () => {
  async function burst(n: number) {
    await startWindowStateTracking()
    for (let i = 0; i < n; i++) fake.handlers[i % 2]!()
  }

  it('a burst of events saves once, 500 ms after the last, in logical size and physical position', async () => {
    vi.useFakeTimers()
    await burst(20)
    await vi.advanceTimersByTimeAsync(499)
    expect(stored()).toBeNull()
    fake.handlers[1]!()
    await vi.advanceTimersByTimeAsync(499)
    expect(stored()).toBeNull()
    await vi.advanceTimersByTimeAsync(1)
    expect(stored()).toEqual({ width: 1200, height: 800, x: 40, y: 60, maximized: false })
    expect(calls.filter((c) => c === 'innerSize')).toHaveLength(1)
  })

  it('maximised: keeps the stored bounds and sets the flag; with nothing stored, saves nothing', async () => {
    vi.useFakeTimers()
    fake.maximized = true
    scheduleWindowStateSave()
    await vi.advanceTimersByTimeAsync(500)
    expect(stored()).toBeNull()
    store({ width: 900, height: 700, x: 1, y: 2, maximized: false })
    scheduleWindowStateSave()
    await vi.advanceTimersByTimeAsync(500)
    expect(stored()).toEqual({ width: 900, height: 700, x: 1, y: 2, maximized: true })
  })

  it('minimised: saves nothing', async () => {
    vi.useFakeTimers()
    store({ width: 900, height: 700, x: 1, y: 2, maximized: false })
    fake.minimized = true
    scheduleWindowStateSave()
    await vi.advanceTimersByTimeAsync(500)
    expect(stored()).toEqual({ width: 900, height: 700, x: 1, y: 2, maximized: false })
    expect(calls).toEqual(['isMaximized', 'isMinimized'])
  })

  it('a failing query leaves the stored state as it was', async () => {
    vi.useFakeTimers()
    store({ width: 900, height: 700, x: 1, y: 2, maximized: false })
    fake.failOn = 'outerPosition'
    scheduleWindowStateSave()
    await vi.advanceTimersByTimeAsync(500)
    expect(stored().width).toBe(900)
    expect(console.error).toHaveBeenCalledWith('保存窗口状态出错:', 'outerPosition failed')
  })

  it('stop ends both subscriptions and drops a pending save', async () => {
    vi.useFakeTimers()
    await burst(1)
    stopWindowStateTracking()
    expect(fake.unlistened).toBe(2)
    await vi.advanceTimersByTimeAsync(1000)
    expect(stored()).toBeNull()
  })

  it('a failing subscription is logged and the page goes on', async () => {
    fake.failOn = 'onResized'
    await expect(startWindowStateTracking()).resolves.toBeUndefined()
    expect(console.error).toHaveBeenCalledWith('监听窗口事件失败:', 'onResized failed')
  })
})

// Browser test harness: the built front-end, served by orlune-testserver (the real asset lookup and
// the real command dispatcher), in headless Chromium driven by playwright-core. The host's own
// page commands (dialogs, window, version, events) are answered here by a scripted fake host.
//
//   const run = createRunner('frame')
//   run.test('name', async ({ page, host, server, artifacts }) => { ... })
//   await run.finish()          // prints "N passed, N failed" and sets the exit code
//
// Environment: ORLUNE_TESTSERVER (path of orlune-testserver, required), ORLUNE_ARTIFACTS_DIR
// (screenshots; default build/test-artifacts), ORLUNE_CHROMIUM (default /usr/bin/chromium).
import { spawn } from 'node:child_process'
import { mkdtemp, mkdir, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { createInterface } from 'node:readline'
import { fileURLToPath } from 'node:url'
import { chromium } from 'playwright-core'

const here = path.dirname(fileURLToPath(import.meta.url))
const repoRoot = path.resolve(here, '../../..')

export const CHROMIUM_ARGS = [
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
]

export function artifactsDir() {
  return process.env.ORLUNE_ARTIFACTS_DIR || path.join(repoRoot, 'build', 'test-artifacts')
}

// ------------------------------------------------------------------ test server

/** Starts orlune-testserver; resolves with its base URL and a stop function. */
export async function startTestServer(serverPath = process.env.ORLUNE_TESTSERVER) {
  if (!serverPath) throw new Error('ORLUNE_TESTSERVER is not set (path of orlune-testserver)')
  const child = spawn(serverPath, [], { stdio: ['pipe', 'pipe', 'inherit'] })
  const exited = new Promise((resolve) => child.once('exit', resolve))
  const url = await new Promise((resolve, reject) => {
    const lines = createInterface({ input: child.stdout })
    lines.once('line', (line) => resolve(line.trim()))
    child.once('error', reject)
    child.once('exit', (code) => reject(new Error(`orlune-testserver exited (${code}) before listening`)))
  })
  return {
    url,
    async stop() {
      child.stdin.end() // the server stops when its standard input ends
      const timer = setTimeout(() => child.kill('SIGTERM'), 5000)
      await exited
      clearTimeout(timer)
    },
  }
}

// ------------------------------------------------------------------ fake host

const clone = (v) => (v === undefined ? undefined : JSON.parse(JSON.stringify(v)))

/**
 * The host side of the framework's own page commands. Its state lives in Node, so it survives page
 * reloads within one test. Every call is logged as { cmd, args }.
 */
export class FakeHost {
  constructor(options = {}) {
    this.version = options.version ?? '0.2.2'
    this.versionError = options.versionError ?? null
    this.monitors = options.monitors ?? [
      { name: 'fake-0', position: { x: 0, y: 0 }, size: { width: 1920, height: 1080 }, scaleFactor: 1 },
    ]
    this.window = {
      x: 100, y: 100, width: 800, height: 600, scale: 1, maximized: false, minimized: false, visible: false,
      ...(options.window ?? {}),
    }
    /** Answers of the open and save dialogs, taken in order; null (cancel) when empty. */
    this.dialogAnswers = [...(options.dialogAnswers ?? [])]
    this.calls = []
    this.listeners = new Map() // id -> event
    this.nextListener = 1
    this.page = null
  }

  windowOps() {
    return this.calls.filter((c) => c.cmd.startsWith('plugin:window|')).map((c) => c.cmd.slice('plugin:window|'.length))
  }

  async handle(cmd, args) {
    this.calls.push({ cmd, args: clone(args) })
    const [plugin, op] = cmd.replace(/^plugin:/, '').split('|')
    const w = this.window
    switch (plugin) {
      case 'app':
        if (op === 'version') {
          if (this.versionError) throw this.versionError
          return this.version
        }
        if (op === 'name') return 'Orlune'
        break
      case 'event':
        if (op === 'listen') {
          const id = this.nextListener++
          this.listeners.set(id, args.event)
          return id
        }
        if (op === 'unlisten') {
          this.listeners.delete(args.eventId)
          return null
        }
        break
      case 'dialog':
        if (op === 'open' || op === 'save') return this.dialogAnswers.length ? this.dialogAnswers.shift() : null
        if (op === 'ask' || op === 'confirm') return true
        if (op === 'message') return null
        break
      case 'window': {
        const monitor = this.monitors[0]
        switch (op) {
          case 'available_monitors':
            return this.monitors
          case 'primary_monitor':
            return monitor ?? null
          case 'show':
            w.visible = true
            return null
          case 'is_visible':
            return w.visible
          case 'center':
            if (monitor) {
              w.x = monitor.position.x + Math.round((monitor.size.width - w.width) / 2)
              w.y = monitor.position.y + Math.round((monitor.size.height - w.height) / 2)
            }
            return null
          case 'maximize':
            w.maximized = true
            return null
          case 'set_position': {
            const p = args.value.Physical ?? args.value.Logical
            w.x = p.x
            w.y = p.y
            return null
          }
          case 'set_size': {
            const s = args.value.Logical ?? args.value.Physical
            const f = args.value.Logical ? w.scale : 1
            w.width = Math.round(s.width * f)
            w.height = Math.round(s.height * f)
            return null
          }
          case 'is_maximized':
            return w.maximized
          case 'is_minimized':
            return w.minimized
          case 'scale_factor':
            return w.scale
          case 'inner_size':
          case 'outer_size':
            return { width: w.width, height: w.height }
          case 'inner_position':
          case 'outer_position':
            return { x: w.x, y: w.y }
          case 'title':
            return 'Orlune'
        }
        break
      }
    }
    throw `fake host: ${cmd} is not scripted`
  }

  /** Delivers a host event (for example WindowEvent.Moved) to every page listener of it. */
  async emit(event, payload) {
    const ids = [...this.listeners].filter(([, e]) => e === event).map(([id]) => id)
    await this.page.evaluate(
      ({ ids, event, payload }) => ids.forEach((id) => window.__ORLUNE_IPC__?.event({ event, id, payload })),
      { ids, event, payload },
    )
  }
}

// The page side: every message goes to the test server's /invoke, except the framework's own
// page commands, which the fake host answers. Same message format as the native transport; the
// server's reply envelope reaches the page as the desktop host hands it over, as the argument of a
// script that the page evaluates (reply_script), not through JSON.parse.
function installTransport() {
  window.__ORLUNE_TRANSPORT__ = {
    postMessage(message) {
      const first = message.indexOf('\n')
      const second = message.indexOf('\n', first + 1)
      const third = message.indexOf('\n', second + 1)
      const id = Number(message.slice(0, first))
      const name = JSON.parse(message.slice(second + 1, third))
      const reply = (envelope) => window.__ORLUNE_IPC__.reply(envelope)
      const fail = (e) => reply({ id, ok: false, error: String(e) })
      if (name.startsWith('plugin:')) {
        window
          .__orluneFakeHost(name, message.slice(third + 1))
          .then((r) => reply({ id, ...r }), fail)
      } else {
        fetch('/invoke', { method: 'POST', body: message })
          .then((r) => r.text())
          .then((envelope) => (0, eval)(`window.__ORLUNE_IPC__&&window.__ORLUNE_IPC__.reply(${envelope})`))
          .catch(fail)
      }
    },
  }
}

// ------------------------------------------------------------------ browser

/** A fresh Chromium profile with the transport and the fake host installed. */
export async function openBrowser(host) {
  const profile = await mkdtemp(path.join(tmpdir(), 'orlune-chromium-'))
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.ORLUNE_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: CHROMIUM_ARGS,
    viewport: { width: 1280, height: 800 },
    locale: 'zh-CN',
  })
  await context.exposeFunction('__orluneFakeHost', async (cmd, body) => {
    try {
      return { ok: true, json: JSON.stringify((await host.handle(cmd, body ? JSON.parse(body) : {})) ?? null) }
    } catch (e) {
      return { ok: false, error: e instanceof Error ? e.message : String(e) }
    }
  })
  await context.addInitScript(installTransport)
  const page = context.pages()[0] ?? (await context.newPage())
  host.page = page
  return {
    context,
    page,
    async close() {
      await context.close()
      await rm(profile, { recursive: true, force: true })
    },
  }
}

/** Waits until the page has shown the window (the page frame has started). */
export async function waitForStart(page, host) {
  await page.waitForSelector('[data-testid="side-menu"]')
  const deadline = Date.now() + 10_000
  while (!host.window.visible) {
    if (Date.now() > deadline) throw new Error('the page never showed the window')
    await new Promise((r) => setTimeout(r, 20))
  }
}

export async function screenshot(page, name) {
  const dir = artifactsDir()
  await mkdir(dir, { recursive: true })
  const file = path.join(dir, `${name}.png`)
  await page.screenshot({ path: file, fullPage: true, animations: 'disabled' })
  return file
}

// ------------------------------------------------------------------ page helpers

export const byTestId = (page, id) => page.locator(`[data-testid="${id}"]`)

/**
 * Answers the page's dialog on screen and gives its title and text. `button` is "dialog-cancel"
 * (the question's "关闭"/"取消"), "dialog-confirm", or "any": cancel where the dialog has it, else
 * confirm.
 */
export async function answerDialog(page, button) {
  const dialog = byTestId(page, 'dialog')
  await dialog.waitFor()
  const title = await byTestId(page, 'dialog-title').textContent()
  const message = await byTestId(page, 'dialog-message').textContent()
  let id = button
  if (button === 'any') id = (await byTestId(page, 'dialog-cancel').isVisible()) ? 'dialog-cancel' : 'dialog-confirm'
  await byTestId(page, id).click()
  await dialog.waitFor({ state: 'hidden' })
  return { title, message }
}

// ------------------------------------------------------------------ runner

export function assert(condition, message) {
  if (!condition) throw new Error(message)
}

export function assertEqual(actual, expected, message = 'values differ') {
  const a = JSON.stringify(actual)
  const e = JSON.stringify(expected)
  if (a !== e) throw new Error(`${message}: expected ${e}, got ${a}`)
}

/**
 * Runs tests one after another; each gets its own test server, browser profile and fake host.
 * Options of a test: host (FakeHost options), path (first URL path, default "/"; null: no page).
 */
export function createRunner(suite) {
  const tests = []
  return {
    test(name, fn, options = {}) {
      tests.push({ name, fn, options })
    },
    async finish() {
      const only = process.env.ORLUNE_E2E_ONLY
      let passed = 0
      let failed = 0
      for (const t of tests) {
        if (only && !t.name.includes(only)) continue
        const pageErrors = []
        let server
        let browser
        try {
          server = await startTestServer()
          const host = new FakeHost(t.options.host)
          browser = await openBrowser(host)
          const { page } = browser
          page.on('pageerror', (e) => pageErrors.push(String(e)))
          if (t.options.path !== null) {
            await page.goto(new URL(t.options.path ?? '/', server.url).href)
            await waitForStart(page, host)
          }
          await t.fn({ page, host, server, browser })
          assert(pageErrors.length === 0, `uncaught page errors: ${pageErrors.join(' | ')}`)
          passed++
          console.log(`ok - ${suite}: ${t.name}`)
        } catch (e) {
          failed++
          console.log(`FAIL - ${suite}: ${t.name}\n  ${(e && e.stack) || e}`)
        } finally {
          await browser?.close().catch(() => {})
          await server?.stop().catch(() => {})
        }
      }
      console.log(`${passed} passed, ${failed} failed`)
      process.exitCode = failed > 0 ? 1 : 0
    },
  }
}

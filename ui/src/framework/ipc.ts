// The page's side of the native bridge.
//
// Wire format, page -> native: one text message per call,
//   "<id>\n<kind>\n<JSON string of the command name>\n<body>"
// where kind is "j" (body: the arguments as JSON text) or "b" (body: raw bytes, base64).
// The host answers every call exactly once by calling
//   window.__ORLUNE_IPC__.reply({ id, ok: true, json } | { id, ok: false, error })
// where json is the value's JSON text, parsed here (never pasted into a script as an object
// literal, which would take a key "__proto__" as the object's prototype), or, for a large value,
// ({ id, ok: true, fetch, cuts }): the value's JSON text is fetched from the page's origin at
// `fetch` and parsed in slices (see replyText.ts). Either way the value is what JSON.parse of its
// text gives. The host delivers events by calling
//   window.__ORLUNE_IPC__.event({ event, id, payload })
// with the message made by JSON.parse of its text, where id is the listener id that the host
// returned from "plugin:event|listen".
//
// The native transport is the web view's script message handler "orlune". A test may install its
// own transport as window.__ORLUNE_TRANSPORT__ before the page loads (same message format).

import type { ReplyCut } from './replyText'

export interface InvokeOptions {
  headers?: Record<string, string>
}

export interface Transport {
  postMessage(message: string): void
}

export interface EventMessage<T = unknown> {
  event: string
  id: number
  payload: T
}

type Pending = { resolve: (v: unknown) => void; reject: (e: unknown) => void }

export interface ReplyEnvelope {
  id: number
  ok: boolean
  json?: string
  error?: string
  fetch?: string
  cuts?: ReplyCut[]
}

declare global {
  interface Window {
    __ORLUNE_IPC__?: {
      reply(envelope: ReplyEnvelope): void
      event(message: EventMessage): void
    }
    __ORLUNE_TRANSPORT__?: Transport
    webkit?: { messageHandlers?: Record<string, Transport | undefined> }
  }
}

const pending = new Map<number, Pending>()
const eventHandlers = new Map<number, (message: EventMessage) => void>()
let nextId = 1

function transport(): Transport {
  const custom = window.__ORLUNE_TRANSPORT__
  if (custom) return custom
  const native = window.webkit?.messageHandlers?.orlune
  if (native) return native
  throw new Error('native bridge unavailable')
}

function toBase64(bytes: Uint8Array): string {
  let text = ''
  for (let i = 0; i < bytes.length; i += 0x8000) {
    text += String.fromCharCode(...bytes.subarray(i, i + 0x8000))
  }
  return btoa(text)
}

/** A large reply's value: its text fetched from the page's origin and parsed following its cuts. */
async function largeReply(url: string, cuts: ReplyCut[] | undefined): Promise<unknown> {
  try {
    // A chunk of its own, loaded with the first large reply.
    const { assembleReply, readReplyText } = await import('./replyText')
    const response = await fetch(url)
    if (!response.ok) throw new Error(`状态 ${response.status}`)
    return await assembleReply(await readReplyText(response), cuts)
  } catch (e) {
    throw `无法取回命令的结果（${e instanceof Error ? e.message : String(e)}）；请重新操作`
  }
}

function install() {
  if (window.__ORLUNE_IPC__) return
  window.__ORLUNE_IPC__ = {
    reply(envelope) {
      const p = pending.get(envelope.id)
      if (!p) return
      pending.delete(envelope.id)
      if (!envelope.ok) p.reject(envelope.error ?? '')
      else if (typeof envelope.fetch === 'string') largeReply(envelope.fetch, envelope.cuts).then(p.resolve, p.reject)
      else {
        try {
          p.resolve(JSON.parse(envelope.json as string))
        } catch (e) {
          p.reject(`无法读取命令的结果（${e instanceof Error ? e.message : String(e)}）；请重新操作`)
        }
      }
    },
    event(message) {
      eventHandlers.get(message.id)?.(message)
    },
  }
}

/** Sends one call; `body` throws where the arguments cannot be sent (the call then rejects). */
function send<T>(cmd: string, kind: 'j' | 'b', body: () => string): Promise<T> {
  install()
  return new Promise<T>((resolve, reject) => {
    const id = nextId++
    try {
      const text = body()
      pending.set(id, { resolve: resolve as (v: unknown) => void, reject })
      transport().postMessage(`${id}\n${kind}\n${JSON.stringify(cmd)}\n${text}`)
    } catch (e) {
      pending.delete(id)
      reject(e instanceof Error ? e.message : String(e))
    }
  })
}

/**
 * Calls a native command. Resolves with the decoded JSON value of a success and rejects with the
 * failure text itself (a plain string, not an Error).
 */
export function invoke<T = unknown>(
  cmd: string,
  args: Record<string, unknown> | Uint8Array | ArrayBuffer = {},
  _options?: InvokeOptions,
): Promise<T> {
  if (args instanceof Uint8Array || args instanceof ArrayBuffer) {
    return send(cmd, 'b', () => toBase64(args instanceof Uint8Array ? args : new Uint8Array(args)))
  }
  return send(cmd, 'j', () => JSON.stringify(args))
}

/**
 * `invoke` with arguments that are JSON text already (an object's text, built by the caller where
 * one JSON.stringify would hold the page too long). The text is sent as it is.
 */
export function invokeJsonArgs<T = unknown>(cmd: string, jsonText: string): Promise<T> {
  return send(cmd, 'j', () => jsonText)
}

export type UnlistenFn = () => void
export type EventCallback<T> = (event: EventMessage<T>) => void

/** Subscribes to a host event; the promise gives the function that ends the subscription. */
export async function listen<T>(event: string, handler: EventCallback<T>): Promise<UnlistenFn> {
  install()
  const id = await invoke<number>('plugin:event|listen', { event })
  eventHandlers.set(id, handler as (message: EventMessage) => void)
  return () => {
    void unlisten(event, id)
  }
}

/** Ends one subscription made with listen. */
export async function unlisten(event: string, eventId: number): Promise<void> {
  eventHandlers.delete(eventId)
  await invoke('plugin:event|unlisten', { event, eventId })
}

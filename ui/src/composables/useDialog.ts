// The page-wide dialog service: one modal box, driven by one shared state. Every request returns
// a promise of a flag; a request that is replaced by a newer one, or closed without an answer,
// resolves with false, so no caller waits forever.
import { reactive } from 'vue'

export type DialogType = 'info' | 'success' | 'warning' | 'error' | 'confirm' | string

export interface DialogState {
  visible: boolean
  title: string
  message: string
  type: DialogType
  confirmText: string
  cancelText: string
  showCancel: boolean
  onConfirm?: () => void
  onCancel?: () => void
}

const DEFAULT_TITLE = '提示'

const dialogState = reactive<DialogState>({
  visible: false,
  title: DEFAULT_TITLE,
  message: '',
  type: 'info',
  confirmText: '确定',
  cancelText: '取消',
  showCancel: false,
  onConfirm: undefined,
  onCancel: undefined,
})

// Settles the request on screen with false when it ends without an answer (replaced or dismissed).
let settleOpenRequest: ((answer: boolean) => void) | undefined

interface Request {
  message: string
  title?: string
  type?: string
  confirmText?: string
  cancelText?: string
  showCancel: boolean
}

function request(r: Request): Promise<boolean> {
  return new Promise<boolean>((resolve) => {
    settleOpenRequest?.(false)
    let settled = false
    const settle = (answer: boolean) => {
      if (settled) return
      settled = true
      if (settleOpenRequest === settle) settleOpenRequest = undefined
      resolve(answer)
    }
    settleOpenRequest = settle
    Object.assign(dialogState, {
      visible: true,
      title: r.title || DEFAULT_TITLE,
      message: r.message,
      type: r.type || 'info',
      confirmText: r.confirmText || '确定',
      cancelText: r.cancelText || '取消',
      showCancel: r.showCancel,
      onConfirm: () => settle(true),
      onCancel: () => settle(false),
    } satisfies DialogState)
  })
}

function alert(message: string, title?: string, type: string = 'info') {
  return request({ message, title, type, showCancel: false })
}

function confirm(message: string, title?: string, type: string = 'confirm', confirmText?: string, cancelText?: string) {
  return request({ message, title, type, confirmText, cancelText, showCancel: true })
}

const success = (message: string, title?: string) => request({ message, title, type: 'success', showCancel: false })
const warning = (message: string, title?: string) => request({ message, title, type: 'warning', showCancel: false })
const error = (message: string, title?: string) => request({ message, title, type: 'error', showCancel: false })

function handleConfirm() {
  dialogState.onConfirm?.()
  dialogState.visible = false
}

function handleCancel() {
  dialogState.onCancel?.()
  dialogState.visible = false
}

/** The dialog was closed without an answer (close button, or a backdrop click without cancel). */
function handleDismiss() {
  settleOpenRequest?.(false)
  dialogState.visible = false
}

export function useDialog() {
  return { dialogState, alert, confirm, success, warning, error, handleConfirm, handleCancel, handleDismiss }
}

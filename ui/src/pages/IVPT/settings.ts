// The IVPT page's number of decimal places (0 to 10, default 6), kept in local storage under
// "ivpt_settings", and the display text of every IVPT result number.
import { defineStore } from 'pinia'
import { ref } from 'vue'

export const IVPT_SETTINGS_KEY = 'ivpt_settings'
export const DEFAULT_DECIMAL_PLACES = 6
export const MAX_DECIMAL_PLACES = 10

/** Rounded to the nearest integer and held to 0..10; anything that is no finite number gives 6. */
export function clampDecimalPlaces(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value)) return DEFAULT_DECIMAL_PLACES
  return Math.min(MAX_DECIMAL_PLACES, Math.max(0, Math.round(value)))
}

/** The stored number of decimals; a missing, unreadable or out-of-range value is made usable. */
export function storedDecimalPlaces(storage: Pick<Storage, 'getItem'> | undefined = globalThis.localStorage): number {
  try {
    const text = storage?.getItem(IVPT_SETTINGS_KEY)
    if (!text) return DEFAULT_DECIMAL_PLACES
    const parsed: unknown = JSON.parse(text)
    const stored = parsed && typeof parsed === 'object' ? (parsed as { decimalPlaces?: unknown }).decimalPlaces : undefined
    return clampDecimalPlaces(stored ?? DEFAULT_DECIMAL_PLACES)
  } catch {
    return DEFAULT_DECIMAL_PLACES
  }
}

/**
 * Fixed-point text of a number with `places` decimals, rounded from the number's exact binary
 * value with exact ties going away from zero (toFixed does both), then trailing zeros after the
 * point and a final point removed. No number (null, undefined, NaN, ±infinity, other types): "N/A".
 */
export function formatFixed(value: unknown, places: number): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 'N/A'
  const text = value.toFixed(places)
  return text.includes('.') ? text.replace(/0+$/, '').replace(/\.$/, '') : text
}

/** Fixed-point text keeping its trailing zeros (the stored point-estimate texts, donor value lists). */
export function fixedText(value: unknown, places: number): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return 'N/A'
  return value.toFixed(places)
}

export const useIvptSettings = defineStore('ivptSettings', () => {
  const decimalPlaces = ref(storedDecimalPlaces())

  function setDecimalPlaces(value: number): void {
    const n = clampDecimalPlaces(value)
    decimalPlaces.value = n
    try {
      localStorage.setItem(IVPT_SETTINGS_KEY, JSON.stringify({ decimalPlaces: n }))
    } catch (e) {
      console.error('保存 IVPT 设置失败:', e)
    }
  }

  const fmt = (value: unknown, places?: number): string => formatFixed(value, places ?? decimalPlaces.value)

  return { decimalPlaces, setDecimalPlaces, fmt }
})

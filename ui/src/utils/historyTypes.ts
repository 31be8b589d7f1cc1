import type { Component } from 'vue'
import { Calculator, ChartColumn, FlaskConical, TestTubes } from '@lucide/vue'
import type { HistoryType } from '../stores/history'

export interface HistoryTypeLook {
  label: string
  icon: Component
  path: string
  /** Tile of the icon in the rows. */
  tileClass: string
  /** The type's filter button when chosen. */
  activeClass: string
}

export const HISTORY_TYPES: Record<HistoryType, HistoryTypeLook> = {
  IVPT: { label: 'IVPT', icon: FlaskConical, path: '/ivpt', tileClass: 'bg-purple-100 text-purple-600', activeClass: 'bg-purple-600 text-white border-purple-600' },
  IVRT: { label: 'IVRT', icon: TestTubes, path: '/ivrt', tileClass: 'bg-teal-100 text-teal-600', activeClass: 'bg-teal-600 text-white border-teal-600' },
  PBE: { label: 'PBE', icon: Calculator, path: '/pbe', tileClass: 'bg-orange-100 text-orange-600', activeClass: 'bg-orange-600 text-white border-orange-600' },
  TTest: { label: 'T检验', icon: ChartColumn, path: '/ttest', tileClass: 'bg-blue-100 text-blue-600', activeClass: 'bg-blue-600 text-white border-blue-600' },
}

export const HISTORY_TYPE_KEYS = Object.keys(HISTORY_TYPES) as HistoryType[]

const FALLBACK: HistoryTypeLook = { label: '', icon: FlaskConical, path: '/dashboard', tileClass: 'bg-gray-100 text-gray-500', activeClass: '' }

export function historyTypeLook(type: string): HistoryTypeLook {
  return HISTORY_TYPES[type as HistoryType] ?? { ...FALLBACK, label: type }
}

export function statusBadgeClass(status: string): string {
  if (status === '已完成') return 'bg-green-100 text-green-700'
  if (status === '已导出') return 'bg-blue-100 text-blue-700'
  return 'bg-gray-100 text-gray-600'
}

/** Where a stored entry is shown again: the page of its type, asked for the entry by id. */
export function historyEntryLocation(record: { id: string; type: string }) {
  return { path: historyTypeLook(record.type).path, query: { historyId: record.id } }
}

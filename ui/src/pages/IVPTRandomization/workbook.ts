// The randomisation workbook: the sheet "随机化结果" (the list's columns followed by the allocation)
// and the sheet "配置说明" (what was configured, so the allocation can be reproduced).
import ExcelJS from 'exceljs'
import { withoutLastExtension } from '../../reports/fileName'
import { DOMAIN_TEXTS, guidanceText, type RandomizationDomain } from './defaults'
import type { RandomizationConfig, RandomizationNotice, RandomizationResult, RandomizationRow } from './randomization'

export type Cell = string | number | boolean | null

/** The result fields appended to every row, in column order. */
export const RESULT_KEYS = [
  'randomNumber',
  'rank',
  'group',
  'stratumLabel',
  'blockIndex',
  'blockSize',
  'sequencePosition',
  'sequencePattern',
  'sequenceStartGroup',
] as const

export type ResultKey = (typeof RESULT_KEYS)[number]

const SEQUENCE_KEYS: readonly ResultKey[] = ['sequencePosition', 'sequencePattern', 'sequenceStartGroup']

interface ResultColumnSpec {
  key: ResultKey
  heading: string
  width: number
}

const RESULT_COLUMNS: readonly ResultColumnSpec[] = [
  { key: 'randomNumber', heading: '随机数', width: 14 },
  { key: 'rank', heading: '排名', width: 10 },
  { key: 'group', heading: '分组', width: 18 },
  { key: 'stratumLabel', heading: '分层标签', width: 18 },
  { key: 'blockIndex', heading: '区组号', width: 10 },
  { key: 'blockSize', heading: '区组大小', width: 12 },
  { key: 'sequencePosition', heading: '序列位置', width: 12 },
  { key: 'sequencePattern', heading: '交替序列', width: 18 },
  { key: 'sequenceStartGroup', heading: '起始组', width: 18 },
]

/**
 * One exported row, kept by position so that an imported column named like a result field
 * ("rank", "group", ...) keeps its own value: `values` follows the list's headers, `result` holds
 * the allocation (the empty text where a field is null).
 */
export interface ExportRow {
  values: Cell[]
  result: Record<ResultKey, string | number>
}

export interface SheetColumn {
  heading: string
  key: string
  width: number
}

function cellOf(value: unknown): Cell {
  if (value === null || value === undefined) return null
  if (typeof value === 'number' || typeof value === 'string' || typeof value === 'boolean') return value
  return String(value)
}

const roundTo6 = (x: number) => Number(x.toFixed(6))

/** The export rows in input order. */
export function buildExportRows(headers: readonly string[], rows: readonly RandomizationRow[]): ExportRow[] {
  return rows.map((row) => {
    const result = {} as Record<ResultKey, string | number>
    for (const key of RESULT_KEYS) {
      const v = key === 'randomNumber' ? roundTo6(row.randomNumber) : row[key]
      result[key] = v === null || v === undefined ? '' : v
    }
    return { values: headers.map((h) => cellOf(row.values[h])), result }
  })
}

/** Whether the sheet carries the three columns of alternating sequences. */
export function hasSequenceColumns(rows: readonly ExportRow[]): boolean {
  return rows.some((r) => SEQUENCE_KEYS.some((k) => r.result[k] !== ''))
}

/** A name not yet taken: the name itself, else "{name}（随机化）", then "{name}（随机化2）", ... */
function unclaimed(name: string, taken: Set<string>): string {
  return taken.has(name) ? renamed(name, taken) : name
}

function renamed(name: string, taken: Set<string>): string {
  for (let i = 1; ; i++) {
    const candidate = `${name}（随机化${i === 1 ? '' : i}）`
    if (!taken.has(candidate)) return candidate
  }
}

/**
 * The columns of "随机化结果": the list's headers, then the result columns. A result column whose
 * heading or key equals a list column is renamed ("排名（随机化）") rather than merged with it.
 */
export function resultSheetColumns(headers: readonly string[], withSequence: boolean): SheetColumn[] {
  const headings = new Set<string>()
  const keys = new Set<string>()
  const columns: SheetColumn[] = []
  const add = (heading: string, key: string, width: number) => {
    headings.add(heading)
    keys.add(key)
    columns.push({ heading, key, width })
  }
  for (const h of headers) add(h, unclaimed(h, keys), 18)
  for (const spec of RESULT_COLUMNS) {
    if (!withSequence && SEQUENCE_KEYS.includes(spec.key)) continue
    const taken = new Set([...headings, ...keys])
    const heading = taken.has(spec.heading) || taken.has(spec.key) ? renamed(spec.heading, taken) : spec.heading
    add(heading, unclaimed(spec.key, keys), spec.width)
  }
  return columns
}

// ---------------------------------------------------------------- configuration sheet

export interface WorkbookInput {
  fileName: string
  domain: RandomizationDomain
  /** The configuration as edited on the page (before normalisation). */
  config: RandomizationConfig
  subjectIdColumn: string
  headers: readonly string[]
  result: RandomizationResult
  generatedAt?: Date
}

export const NOT_SET = '未设置'

const TYPE_NAMES: Record<string, string> = {
  simple: '简单随机化',
  blocked: '区组随机化',
  stratified: '分层随机化',
  alternating: '交替序列随机化',
}

const pad2 = (n: number) => String(n).padStart(2, '0')

/** Local time as "YYYY-MM-DD HH:mm:ss". */
export function exportTimeText(at: Date): string {
  const date = `${at.getFullYear()}-${pad2(at.getMonth() + 1)}-${pad2(at.getDate())}`
  return `${date} ${pad2(at.getHours())}:${pad2(at.getMinutes())}:${pad2(at.getSeconds())}`
}

function binningText(config: RandomizationConfig): string {
  const list = (items: readonly (number | string)[]) => (items.length === 0 ? NOT_SET : items.join('、'))
  return (config.binningRules ?? [])
    .map((r) => `列=${r.column}；断点=${list(r.breakpoints ?? [])}；标签=${list(r.labels ?? [])}`)
    .join('；')
}

function noticesText(notices: readonly RandomizationNotice[]): string {
  return notices.map((n) => n.message).join(', ')
}

/** The rows of "配置说明": [字段, 说明, 值]; an empty value reads "未设置". */
export function configurationRows(input: WorkbookInput): [string, string, Cell][] {
  const { config } = input
  const at = input.generatedAt ?? new Date()
  const rows: [string, string, Cell | undefined][] = [
    ['输入文件名', '本次随机化使用的原始名单文件。', input.fileName],
    ['生成时间', '本工作簿导出的时间。', exportTimeText(at)],
    ['随机化场景', '本次随机化表适用的研究场景。', DOMAIN_TEXTS[input.domain].label],
    ['随机种子', '相同输入数据和相同种子会生成相同随机结果。', config.seed],
    ['随机化类型', '本次采用的随机化策略。', TYPE_NAMES[config.randomizationType] ?? TYPE_NAMES.simple],
    ['指导原则说明', '记录本场景采用的随机化规则与指导原则要求的对应关系。', guidanceText(input.domain, config.randomizationType)],
    ['受试者标识列', '用于识别每位受试者唯一编号的列。', input.subjectIdColumn],
    ['组数', '本次随机化分配的组别数量。', config.groupCount],
    ['组名称', '导出结果中使用的组别名称。', (config.groupNames ?? []).join(', ')],
    ['分层列', '用于构造分层标签的原始数据列。', (config.stratificationColumns ?? []).join(', ')],
    ['分箱规则', '数值型分层列采用的分箱断点和标签。', binningText(config)],
    ['区组模式', '区组随机化使用固定大小或多个候选大小。', config.blockMode === 'variable' ? '多个候选区组大小' : '固定区组大小'],
    ['区组大小', '区组随机化允许使用的区组大小集合。', (config.blockSizes ?? []).join(', ')],
    ['层内分配策略', '分层随机化时每层内部使用的随机化方式。', config.stratumAllocationMode === 'simple' ? '层内简单随机' : '层内区组随机'],
    ['提示信息', '随机化过程中产生的提示或尾部处理说明。', noticesText(input.result.notices)],
  ]
  return rows.map(([field, note, value]) => {
    const empty = value === undefined || value === null || (typeof value === 'number' && !Number.isFinite(value)) || (typeof value === 'string' && value.trim() === '')
    return [field, note, empty ? NOT_SET : value]
  })
}

// ---------------------------------------------------------------- the workbook

function styleHeading(row: ExcelJS.Row) {
  row.font = { bold: true }
  row.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: 'FFE5E7EB' } }
}

export function buildRandomizationWorkbook(input: WorkbookInput): ExcelJS.Workbook {
  const workbook = new ExcelJS.Workbook()
  workbook.created = input.generatedAt ?? new Date()

  const exportRows = buildExportRows(input.headers, input.result.rows)
  const withSequence = hasSequenceColumns(exportRows)
  const columns = resultSheetColumns(input.headers, withSequence)
  const resultKeys = RESULT_KEYS.filter((k) => withSequence || !SEQUENCE_KEYS.includes(k))

  const results = workbook.addWorksheet('随机化结果')
  results.columns = columns.map((c) => ({ header: c.heading, key: c.key, width: c.width }))
  styleHeading(results.getRow(1))
  for (const row of exportRows) results.addRow([...row.values, ...resultKeys.map((k) => row.result[k])])

  const about = workbook.addWorksheet('配置说明')
  about.columns = [
    { header: '字段', key: 'field', width: 16 },
    { header: '说明', key: 'note', width: 36 },
    { header: '值', key: 'value', width: 48 },
  ]
  styleHeading(about.getRow(1))
  for (const row of configurationRows(input)) about.addRow(row)
  return workbook
}

export async function workbookBytes(workbook: ExcelJS.Workbook): Promise<Uint8Array> {
  const buffer = await workbook.xlsx.writeBuffer()
  return new Uint8Array(buffer as ArrayBuffer)
}

/** "{list name without its last extension}-randomization.xlsx". */
export function defaultWorkbookFileName(listFileName: string): string {
  return `${withoutLastExtension(listFileName)}-randomization.xlsx`
}

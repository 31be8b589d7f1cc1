// Running the chosen t-test on every listed file: the parameters of each file, the check behind its
// status mark, the test itself with its failure texts, the history entry of a run and the line of
// a result in the result list. Pure functions.
import { historyRecordName, type NewHistoryRecord } from '../../stores/history'
import { viewP, viewStat } from './numberText'
import { isIndependentResult, isPairedResult, shortest, type TTestResultRecord } from '../../stats'
import { computeTest, type TestRequest } from './testRequest'
import { cellNumber, cellsOf, cellText, columnHoldsValue, type EffectiveTable, type TableFile } from './table'
import { storedResult } from './historyRecord'

export { computeTest, type TestRequest }

export type TestType = 'one-sample' | 'independent' | 'paired'

export const TEST_TYPES: ReadonlyArray<{ value: TestType; label: string }> = [
  { value: 'one-sample', label: '单样本 T 检验' },
  { value: 'independent', label: '独立样本 T 检验' },
  { value: 'paired', label: '配对样本 T 检验' },
]

export const ALPHAS = [0.01, 0.05, 0.1] as const

/** μ₀ as the number field gives it: a number, or the empty text when the field is cleared. */
export type Mu0 = number | ''

/** The nine values the page remembers per file name. */
export interface FileTestParameters {
  alpha: number
  mu0: Mu0
  selectedColumn: string
  valueColumn: string
  groupColumn: string
  group1Value: string
  group2Value: string
  pairedColumn1: string
  pairedColumn2: string
}

const CHOICES = [
  'selectedColumn',
  'valueColumn',
  'groupColumn',
  'group1Value',
  'group2Value',
  'pairedColumn1',
  'pairedColumn2',
] as const satisfies ReadonlyArray<keyof FileTestParameters>

/**
 * A file's parameters: its remembered ones, each empty or missing column and group choice taken
 * from the current values, a missing α or μ₀ too (a remembered empty μ₀ stays empty).
 */
export function resolveParameters(remembered: Partial<FileTestParameters> | undefined, current: FileTestParameters): FileTestParameters {
  const r = remembered ?? {}
  const resolved: FileTestParameters = {
    ...current,
    alpha: r.alpha ?? current.alpha,
    mu0: r.mu0 === undefined ? current.mu0 : r.mu0,
  }
  for (const key of CHOICES) {
    const value = r[key]
    if (value) resolved[key] = value
  }
  return resolved
}

/** μ₀ as a number, or null when it is empty or not a finite number. */
export function mu0Number(mu0: unknown): number | null {
  if (mu0 === '' || mu0 === null || mu0 === undefined) return null
  return cellNumber(mu0)
}

const quoted = (c: string) => `"${c}"`

/** What keeps a file from being tested with its parameters; empty when nothing does. */
export function checkFileParameters(table: EffectiveTable, p: FileTestParameters, testType: TestType): string[] {
  if (table.columns.length === 0 || table.rowPositions.length === 0) return ['文件无有效数据行']
  const has = (c: string) => table.column(c) !== null
  const messages: string[] = []
  if (testType === 'one-sample') {
    const c = p.selectedColumn
    if (!c) messages.push('未选择分析变量')
    else if (!has(c)) messages.push(`分析变量列 ${quoted(c)} 在此文件中不存在`)
    else if (!columnHoldsValue(table, c)) messages.push(`列 ${quoted(c)} 没有有效的数值数据`)
    if (mu0Number(p.mu0) === null) messages.push('未设置检验值 (μ₀)')
  } else if (testType === 'independent') {
    if (!p.valueColumn) messages.push('未选择数值变量')
    else if (!has(p.valueColumn)) messages.push(`数值变量列 ${quoted(p.valueColumn)} 在此文件中不存在`)
    if (!p.groupColumn) messages.push('未选择分组变量')
    else if (!has(p.groupColumn)) messages.push(`分组变量列 ${quoted(p.groupColumn)} 在此文件中不存在`)
    if (!p.group1Value) messages.push('未选择组1')
    if (!p.group2Value) messages.push('未选择组2')
    if (p.group1Value && p.group2Value && p.group1Value === p.group2Value) messages.push('组1与组2不能相同')
  } else {
    if (!p.pairedColumn1) messages.push('未选择配对变量1')
    else if (!has(p.pairedColumn1)) messages.push(`配对变量1列 ${quoted(p.pairedColumn1)} 在此文件中不存在`)
    if (!p.pairedColumn2) messages.push('未选择配对变量2')
    else if (!has(p.pairedColumn2)) messages.push(`配对变量2列 ${quoted(p.pairedColumn2)} 在此文件中不存在`)
    if (p.pairedColumn1 && p.pairedColumn2 && p.pairedColumn1 === p.pairedColumn2) messages.push('配对变量1与配对变量2不能是同一列')
  }
  return messages
}

export const CHECK_PASSED_TEXT = '参数配置正确，可以计算'

/** The tooltip of a file's status mark. */
export const checkTooltip = (messages: readonly string[]) => (messages.length > 0 ? messages.join('\n') : CHECK_PASSED_TEXT)

/** A file that cannot be tested; its message is collected and the run goes on. */
export class FileTestFailure extends Error {}

/** A cell of a column the test reads that holds no number and so was left out. */
export interface LeftOutCell {
  column: string
  /** 1-based row of the file's grid (as the preview numbers it). */
  row: number
  value: unknown
}

/**
 * The values of one file for its test; throws FileTestFailure with the reason when the file
 * cannot be tested. Cells of the columns it reads that hold no number (blank, or a text such as
 * "<LOQ") go to `leftOut`: in a one-sample test those of the analysis column, in an independent
 * test those of the value column in rows of the two groups, in a paired test those that leave
 * their pair out.
 */
export function prepareTest(table: EffectiveTable, p: FileTestParameters, testType: TestType, leftOut: LeftOutCell[] = []): TestRequest {
  const fail = (reason: string): never => {
    throw new FileTestFailure(reason)
  }
  const rows = table.rowPositions.length
  const has = (c: string) => table.column(c) !== null
  const rowOf = (k: number) => (table.rowPositions[k] ?? k) + 1
  if (testType === 'one-sample') {
    const c = p.selectedColumn
    if (!c) fail('未选择分析变量')
    const mu0 = mu0Number(p.mu0)
    if (mu0 === null) return fail('缺少检验值 (μ₀)')
    const data: number[] = []
    const known = has(c)
    const cell = cellsOf(table, c)
    for (let k = 0; k < rows; k++) {
      const x = cellNumber(cell(k))
      if (x !== null) data.push(x)
      else if (known) leftOut.push({ column: c, row: rowOf(k), value: cell(k) })
    }
    if (data.length < 2) fail(`列 ${quoted(c)} 的有效数值不足2个`)
    return { kind: 'one-sample', input: { data, mu0, alpha: p.alpha, variableName: c } }
  }
  if (testType === 'independent') {
    const { valueColumn, groupColumn, group1Value, group2Value } = p
    if (!valueColumn || !groupColumn || !group1Value || !group2Value) fail('变量或分组参数不完整')
    if (group1Value === group2Value) fail('两个分组值不能相同')
    const group1: number[] = []
    const group2: number[] = []
    const known = has(valueColumn)
    const value = cellsOf(table, valueColumn)
    const label = cellsOf(table, groupColumn)
    for (let k = 0; k < rows; k++) {
      const text = cellText(label(k))
      const group = text === group1Value ? group1 : text === group2Value ? group2 : null
      if (!group) continue
      const x = cellNumber(value(k))
      if (x !== null) group.push(x)
      else if (known) leftOut.push({ column: valueColumn, row: rowOf(k), value: value(k) })
    }
    if (group1.length < 2 || group2.length < 2) fail('各组有效数据不足 (每组至少2个)')
    return { kind: 'independent', input: { group1, group2, alpha: p.alpha, group1Name: group1Value, group2Name: group2Value, variableName: valueColumn } }
  }
  const { pairedColumn1: c1, pairedColumn2: c2 } = p
  if (!c1 || !c2) fail('变量参数不完整')
  if (c1 === c2) fail('两个配对变量不能是同一列')
  const data1: number[] = []
  const data2: number[] = []
  const known1 = has(c1)
  const known2 = has(c2)
  const first = cellsOf(table, c1)
  const second = cellsOf(table, c2)
  for (let k = 0; k < rows; k++) {
    const x = cellNumber(first(k))
    const y = cellNumber(second(k))
    if (x !== null && y !== null) {
      data1.push(x)
      data2.push(y)
      continue
    }
    if (x === null && known1) leftOut.push({ column: c1, row: rowOf(k), value: first(k) })
    if (y === null && known2) leftOut.push({ column: c2, row: rowOf(k), value: second(k) })
  }
  if (data1.length < 2) fail('有效配对数据不足 (至少需要2对)')
  return { kind: 'paired', input: { data1, data2, alpha: p.alpha, variable1Name: c1, variable2Name: c2, variableName: `${c1} - ${c2}` } }
}

/** The test of one file, computed here; throws FileTestFailure as `prepareTest` does. */
export function testFile(table: EffectiveTable, p: FileTestParameters, testType: TestType, leftOut: LeftOutCell[] = []): TTestResultRecord {
  return computeTest(prepareTest(table, p, testType, leftOut))
}

export interface RunInput {
  file: TableFile
  table: EffectiveTable
  parameters: FileTestParameters
}

export interface RunOutcome {
  results: TTestResultRecord[]
  /** "[name] reason" per file that could not be tested. */
  messages: string[]
  /** The cells left out, per file that had any (also files that could not be tested). */
  leftOut: Array<{ file: string; cells: LeftOutCell[] }>
}

export const emptyOutcome = (): RunOutcome => ({ results: [], messages: [], leftOut: [] })

/**
 * The request of one file, or null when the file cannot be tested (its reason then goes into the
 * outcome); its left-out cells go into the outcome either way. Other failures propagate.
 */
export function prepareOne({ file, table, parameters }: RunInput, testType: TestType, outcome: RunOutcome): TestRequest | null {
  const cells: LeftOutCell[] = []
  try {
    return prepareTest(table, parameters, testType, cells)
  } catch (e) {
    if (!(e instanceof FileTestFailure)) throw e
    outcome.messages.push(`[${file.name}] ${e.message}`)
    return null
  } finally {
    if (cells.length > 0) outcome.leftOut.push({ file: file.name, cells })
  }
}

/** Tests every file in list order, here; other failures than FileTestFailure propagate. */
export function runAll(inputs: readonly RunInput[], testType: TestType): RunOutcome {
  const outcome = emptyOutcome()
  for (const input of inputs) {
    const request = prepareOne(input, testType, outcome)
    if (request) outcome.results.push(computeTest(request))
  }
  return outcome
}

// ---------------------------------------------------------------- left-out cells

/** Lines listed per file; the rest is counted. */
export const LEFT_OUT_LINES_PER_FILE = 12

const isBlankCell = (v: unknown) => v === null || v === undefined || (typeof v === 'string' && v.trim() === '')

/**
 * The lines naming a file's left-out cells, column by column in the order met: a run of blank
 * cells in consecutive rows is one line ("第 26–101 行: 空白 (76 个)"); any other cell is a line of
 * its own with its text.
 */
export function leftOutLines(cells: readonly LeftOutCell[]): string[] {
  const byColumn = new Map<string, LeftOutCell[]>()
  for (const c of cells) {
    const list = byColumn.get(c.column)
    if (list) list.push(c)
    else byColumn.set(c.column, [c])
  }
  const lines: string[] = []
  for (const [column, list] of byColumn) {
    const name = `列 ${quoted(column)}`
    let k = 0
    while (k < list.length) {
      const c = list[k]
      if (!isBlankCell(c.value)) {
        lines.push(`${name} 第 ${c.row} 行: ${quoted(cellText(c.value))}`)
        k++
        continue
      }
      let end = k
      while (end + 1 < list.length && isBlankCell(list[end + 1].value) && list[end + 1].row === list[end].row + 1) end++
      const last = list[end].row
      lines.push(end === k ? `${name} 第 ${c.row} 行: 空白` : `${name} 第 ${c.row}–${last} 行: 空白 (${end - k + 1} 个)`)
      k = end + 1
    }
  }
  return lines
}

/** The run's one message about left-out cells, or null when none was left out. */
export function leftOutMessage(outcome: Pick<RunOutcome, 'leftOut'>, testType: TestType): string | null {
  if (outcome.leftOut.length === 0) return null
  const parts = ['以下单元格为空或不是数值，未参与计算：']
  for (const { file, cells } of outcome.leftOut) {
    const lines = leftOutLines(cells)
    for (const line of lines.slice(0, LEFT_OUT_LINES_PER_FILE)) parts.push(`[${file}] ${line}`)
    const rest = lines.length - LEFT_OUT_LINES_PER_FILE
    if (rest > 0) parts.push(`[${file}] …… 另有 ${rest} 处未列出 (共 ${cells.length} 个单元格未参与计算)`)
  }
  if (testType === 'paired') parts.push('配对检验中，任一变量缺值的行整对不参与计算。')
  parts.push('如需纳入这些数据，请在原始文件中修正后重新导入。')
  return parts.join('\n')
}

/** The one message after a run: failed files and left-out cells; null when there is nothing to say. */
export function runMessage(outcome: RunOutcome, testType: TestType): { message: string; title: string } | null {
  const warning = runWarning(outcome)
  const leftOut = leftOutMessage(outcome, testType)
  if (warning && leftOut) return { message: `${warning.message}\n\n${leftOut}`, title: warning.title }
  if (warning) return warning
  return leftOut ? { message: leftOut, title: '部分数据未参与计算' } : null
}

/** The history entry of a run with results (each result as the history keeps it). */
export function historyEntryOfRun(files: readonly TableFile[], results: TTestResultRecord[]): NewHistoryRecord {
  const fileNames = files.map((f) => f.name)
  const filePaths = files.map((f) => f.path).filter((p): p is string => typeof p === 'string' && p !== '')
  const entry: NewHistoryRecord = {
    type: 'TTest',
    name: historyRecordName(fileNames),
    status: '已完成',
    fileNames,
    resultData: results.map(storedResult),
    resultCount: results.length,
  }
  if (filePaths.length > 0) entry.filePaths = filePaths
  return entry
}

export type ResultKind = '单样本' | '独立样本' | '配对样本'

export function resultKind(r: TTestResultRecord): ResultKind {
  return isIndependentResult(r) ? '独立样本' : isPairedResult(r) ? '配对样本' : '单样本'
}

/** The detail line of a result in the result list. */
export function resultSummaryLine(r: TTestResultRecord): string {
  if (isIndependentResult(r)) {
    const chosen = r.recommendedMethod === 'equalVar' ? r.equalVar : r.welch
    return `${r.group1Name} vs ${r.group2Name} | t = ${viewStat(chosen.tStatistic)} | P = ${viewP(chosen.pValue)}`
  }
  if (isPairedResult(r)) {
    return `${r.variable1Name} vs ${r.variable2Name} | n = ${shortest(r.n)} 对 | t = ${viewStat(r.tStatistic)} | P = ${viewP(r.pValue)}`
  }
  return ` t = ${viewStat(r.tStatistic)} | P = ${viewP(r.pValue)} | 均值差 = ${viewStat(r.meanDifference)}`
}

/** The message after a run: null when every file gave a result. */
export function runWarning(outcome: RunOutcome): { message: string; title: string } | null {
  if (outcome.messages.length === 0) return null
  const lines = outcome.messages.join('\n')
  return outcome.results.length === 0
    ? { message: `所有文件计算失败:\n${lines}`, title: '计算失败' }
    : { message: `部分文件计算失败:\n${lines}`, title: '部分成功' }
}

/** The column defaults applied when the numeric columns of the active file change. */
export function columnDefaults(
  numeric: readonly string[],
  current: Pick<FileTestParameters, 'selectedColumn' | 'valueColumn' | 'pairedColumn1' | 'pairedColumn2'>,
): Pick<FileTestParameters, 'selectedColumn' | 'valueColumn' | 'pairedColumn1' | 'pairedColumn2'> {
  if (numeric.length === 0) return { selectedColumn: '', valueColumn: '', pairedColumn1: '', pairedColumn2: '' }
  const keep = (c: string, fallback: string) => (numeric.includes(c) ? c : fallback)
  return {
    selectedColumn: keep(current.selectedColumn, numeric[0]),
    valueColumn: keep(current.valueColumn, numeric[0]),
    pairedColumn1: keep(current.pairedColumn1, numeric[0]),
    pairedColumn2: keep(current.pairedColumn2, numeric[1] ?? ''),
  }
}

// A PBE workbook whose test sheet holds the five headers in another order, and one with a notes
// sheet beside its two data sheets, through the real sheet reader, the page's merging and input and
// the real calculation: both give exactly the result of the workbook with its two data sheets in
// one order, without row errors.
import { mkdtempSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import ExcelJS from 'exceljs'
import { describe, expect, it, vi } from 'vitest'
import * as bridge from '../../src/api/command-bridge'
import { toPbeInput } from '../../src/pages/PBE/input'
import { parsePbeWorkbook } from '../../src/pages/PBE/workbook'
import { REFERENCE_VALUES, TEST_VALUES, templateRows } from '../../scripts/make-pbe-template.mjs'

vi.mock('../../src/framework', () => import('./nativeFramework'))

const work = mkdtempSync(join(tmpdir(), 'orlune-pbe-sheets-'))
const HEADER = ['Batches', 'Container', 'Stage', 'Product', 'Measurement']
const REF = templateRows('REF', REFERENCE_VALUES) as unknown[][]
// The test values moved into the 90s, as in a study measured on another scale.
const TEST = (templateRows('TEST', TEST_VALUES) as unknown[][]).map((r) => [...r.slice(0, 4), Math.round((r[4] as number) * 21.7 * 1000) / 1000])

/** A workbook of sheets, each a name, a header row and rows given in HEADER order. */
async function workbook(name: string, sheets: Array<[string, string[], unknown[][]]>): Promise<string> {
  const book = new ExcelJS.Workbook()
  for (const [sheet, header, rows] of sheets) {
    const ws = book.addWorksheet(sheet)
    ws.addRow(header)
    for (const r of rows) ws.addRow(header.map((h) => (HEADER.includes(h) ? r[HEADER.indexOf(h)] : r[header.indexOf(h)])))
  }
  const path = join(work, name)
  await book.xlsx.writeFile(path)
  return path
}

async function calculated(path: string) {
  const file = parsePbeWorkbook(await bridge.readWorkbookSheetsNative(path), 'study.xlsx')
  return { file, result: await bridge.calculatePbeNative(toPbeInput(file)) }
}

describe('later sheets of a PBE workbook through the real reader and calculation', () => {
  it('a reordered test sheet and a notes sheet give the result of the sheets in one order', async () => {
    const ordered = await calculated(await workbook('ordered.xlsx', [['参比', HEADER, REF], ['受试', HEADER, TEST]]))
    expect(ordered.file.validation.rowErrors).toEqual([])
    const reordered = await calculated(
      await workbook('reordered.xlsx', [['参比', HEADER, REF], ['受试', ['Product', 'Measurement', 'Batches', 'Container', 'Stage'], TEST]]),
    )
    const notes = await calculated(
      await workbook('notes.xlsx', [['参比', HEADER, REF], ['受试', HEADER, TEST], ['备注', ['记录人', '日期'], [['张三', '2024-05-01']]]]),
    )
    for (const other of [reordered, notes]) {
      expect(other.result).toEqual(ordered.result)
      expect(other.file.validation.rowErrors).toEqual([])
      expect([other.file.validation.validRows, other.file.validation.invalidRows]).toEqual([180, 0])
    }
    expect(reordered.file.validation.headerErrors).toEqual(['已合并 2 个工作表: 参比, 受试 (共 180 行)'])
    expect(notes.file.validation.headerErrors.slice(0, 1)).toEqual(['已合并 2 个工作表: 参比, 受试 (共 180 行)'])
    expect(notes.file.validation.headerErrors[1]).toMatch(/^工作表 "备注" 的表头行缺少第一个数据工作表 "参比" 的表头 .*，该工作表的 1 行未读取，不参与计算。/)
    expect(notes.file.unreadSheets).toEqual([{ name: '备注', missing: HEADER, rows: 1 }])
  })
})

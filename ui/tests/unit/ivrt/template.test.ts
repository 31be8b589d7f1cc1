import ExcelJS from 'exceljs'
import { describe, expect, it, vi } from 'vitest'
import { downloadIvrtTemplate, ivrtTemplateBytes, TEMPLATE_NOTES } from '../../../src/pages/IVRT/template'
import type { NativeAccess } from '../../../src/reports/exportRoad'
import { mapIvrtRows } from '../../../src/pages/IVRT/mapRows'
import type { ImportRow } from '../../../src/api/importTypes'

async function readBack(): Promise<ExcelJS.Workbook> {
  const workbook = new ExcelJS.Workbook()
  await workbook.xlsx.load((await ivrtTemplateBytes()).buffer as ArrayBuffer)
  return workbook
}

const values = (sheet: ExcelJS.Worksheet) => {
  const rows: unknown[][] = []
  sheet.eachRow((row) => rows.push((row.values as unknown[]).slice(1)))
  return rows
}

/** A sheet as the import gives it: the first row as headers (texts), the others keyed by them. */
function asImport(sheet: ExcelJS.Worksheet, name: string) {
  const [headers, ...lines] = values(sheet)
  const h = headers.map(String)
  const data = lines.map((l) => Object.fromEntries(h.map((k, i) => [k, (l[i] ?? null) as ImportRow[string]])))
  return { name, headers: h, data }
}

describe('the IVRT template', () => {
  it('has the three sheets, each readable by the page in its layout', async () => {
    const workbook = await readBack()
    expect(workbook.worksheets.map((s) => s.name)).toEqual(['宽格式模板', '长格式模板', '填写说明'])

    const wide = workbook.getWorksheet('宽格式模板')!
    expect(values(wide)[0]).toEqual(['cell_id', 'treat', '0.5', '1', '1.5', '2', '3', '4', '5', '6'])
    expect(values(wide)[1]).toEqual([1, 'T', 12.5, 25.3, 38.1, 50.8, 75.2, 98.6, 120.3, 140.5])
    expect(values(wide)[12]).toEqual([6, 'R', 12.8, 25.9, 38.9, 51.8, 77.2, 100.9, 123.1, 143.8])
    const wideRows = mapIvrtRows(asImport(wide, 'wide.xlsx'))
    expect(wideRows.ok && wideRows.layout === 'wide' && wideRows.rows.length).toBe(12)

    const long = workbook.getWorksheet('长格式模板')!
    const longValues = values(long)
    expect(longValues.length).toBe(25)
    expect(longValues.slice(0, 3)).toEqual([
      ['cell_id', 'treat', 'time', 'release'],
      [1, 'T', 0.5, 12.5],
      [1, 'T', 1, 25.3],
    ])
    expect(longValues[24]).toEqual([2, 'R', 4, 99.2])
    const longRows = mapIvrtRows(asImport(long, 'long.xlsx'))
    expect(longRows.ok && longRows.rows.map((r) => `${r.cellId}${r.treat}:${r.timePoints.length}`)).toEqual(['1T:6', '2T:6', '1R:6', '2R:6'])

    const notes = workbook.getWorksheet('填写说明')!
    expect(Array.from({ length: 34 }, (_, i) => notes.getCell(i + 1, 1).value ?? '')).toEqual(TEMPLATE_NOTES)
    expect(TEMPLATE_NOTES[32]).toBe('  《局部起效化学仿制药体外释放（IVRT）与体外透皮（IVPT）研究技术指导原则（试行）》')
  }, 60_000)

  it('styles headers teal and labels blue or green, with the column widths', async () => {
    const workbook = await readBack()
    const wide = workbook.getWorksheet('宽格式模板')!
    expect(wide.getCell('A1').fill).toMatchObject({ type: 'pattern', pattern: 'solid', fgColor: { argb: 'FF0D9488' } })
    expect(wide.getCell('A1').font).toMatchObject({ bold: true, color: { argb: 'FFFFFFFF' } })
    expect(wide.getCell('B2').font).toMatchObject({ bold: true, color: { argb: 'FF1D4ED8' } })
    expect(wide.getCell('B8').font).toMatchObject({ bold: true, color: { argb: 'FF059669' } })
    expect(wide.getColumn(10).width).toBe(14)
    expect(workbook.getWorksheet('长格式模板')!.getColumn(4).width).toBe(16)
    const notes = workbook.getWorksheet('填写说明')!
    expect(notes.getColumn(1).width).toBe(80)
    expect(notes.getCell('A1').font).toMatchObject({ bold: true, size: 14 })
    expect(notes.getCell('A5').font).toMatchObject({ bold: true, size: 12 })
  }, 60_000)
})

describe('downloadIvrtTemplate', () => {
  it('offers the template under its name in the save dialog and writes the workbook there', async () => {
    const invoke = vi.fn(async () => null)
    const writeFile = vi.fn(async (_path: string, _bytes: Uint8Array) => null)
    const native = { invoke, writeFile, save: vi.fn(async () => '/tmp/t.xlsx'), open: vi.fn(async () => null) } as unknown as NativeAccess
    const dialog = { success: vi.fn(async () => true), error: vi.fn(async () => true) }
    expect(await downloadIvrtTemplate(native, dialog)).toBe('/tmp/t.xlsx')
    expect(native.save).toHaveBeenCalledWith({ defaultPath: 'ivrt-template.xlsx', filters: [{ name: 'Excel Files', extensions: ['xlsx'] }] })
    expect(writeFile).toHaveBeenCalledWith('/tmp/t.xlsx', expect.any(Uint8Array))
    expect(dialog.success).toHaveBeenCalledWith('模板文件已保存!', '下载成功')
  }, 60_000)
})

import { describe, expect, it, vi } from 'vitest'
import type { FileImportResult, WorkbookSheet } from '../../../src/api/command-bridge'
import { importResult } from '../support/importResult'
import { readFailureNotice, readPbeFiles, type PbeReaders } from '../../../src/pages/PBE/readFiles'
import { smallSheet, templateWorkbook } from './fixtures'

const firstSheetResult = (name: string): FileImportResult =>
  importResult(
    name,
    [
      { Batches: 1, Container: 1, Stage: 'B', Product: 'REF', Measurement: 2 },
      { Batches: 1, Container: null, Stage: '', Product: 'TEST', Measurement: 3 },
    ],
    ['Batches', 'Container', 'Stage', 'Product', 'Measurement'],
    { header_valid: false },
  )

/** Readers answering by path: a workbook, or a failure text; the first-sheet reader likewise. */
function readers(sheets: Record<string, WorkbookSheet[] | string>, firstSheet: Record<string, string | undefined> = {}): PbeReaders {
  return {
    readSheets: vi.fn(async (path: string) => {
      const v = sheets[path]
      if (typeof v === 'string' || v === undefined) throw new Error(v ?? 'Cannot detect file format')
      return v
    }),
    readFirstSheet: vi.fn(async ([path]: string[]) => {
      const failure = firstSheet[path]
      if (failure !== undefined) throw new Error(failure)
      return [firstSheetResult(path.slice(path.lastIndexOf('/') + 1))]
    }),
  }
}

describe('readPbeFiles', () => {
  it('reads every sheet of each file in path order, with the path, and never calls the fallback', async () => {
    const r = readers({ 'C:\\data\\a.xlsx': templateWorkbook(), '/data/b.csv': [smallSheet('b')] })
    const out = await readPbeFiles(['C:\\data\\a.xlsx', '/data/b.csv'], r)
    expect(out.failures).toEqual([])
    expect(out.files.map((f) => [f.name, f.path, f.data.length])).toEqual([
      ['a.xlsx', 'C:\\data\\a.xlsx', 180],
      ['b.csv', '/data/b.csv', 24],
    ])
    expect(out.files[1].validation.headerErrors).toEqual([])
    expect(r.readFirstSheet).not.toHaveBeenCalled()
  })

  it('falls back to the first sheet, with the note and the reason, for a file it cannot merge', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    const r = readers({ '/d/only-help.xlsx': [{ name: 'ReadMe', rows: [['x']] }], '/d/old.xls': 'unsupported BIFF version' })
    const out = await readPbeFiles(['/d/only-help.xlsx', '/d/old.xls'], r)
    expect(out.failures).toEqual([])
    const [a, b] = out.files
    expect(a.path).toBeUndefined()
    expect(a.validation).toEqual({
      headerValid: true,
      headerErrors: ['提示: 使用降级模式读取,仅读取了第一个工作表', '未能读取全部工作表的原因: 文件 only-help.xlsx 中没有数据工作表'],
      expectedHeaders: ['Batches', 'Container', 'Stage', 'Product', 'Measurement'],
      actualHeaders: ['Batches', 'Container', 'Stage', 'Product', 'Measurement'],
      // The rows are checked as on a sheet read; the sheet is not named.
      rowErrors: [
        { row: 3, column: 'Container', message: '容器编号必须是正整数', value: '' },
        { row: 3, column: 'Stage', message: '阶段不能为空', value: '' },
      ],
      totalRows: 3,
      validRows: 1,
      invalidRows: 1,
    })
    // Empty cells of the first-sheet reader are left out of the rows.
    expect(a.data[1]).toEqual({ Batches: 1, Product: 'TEST', Measurement: 3 })
    expect(b.validation.headerErrors[1]).toBe('未能读取全部工作表的原因: unsupported BIFF version')
  })

  it('names every file that neither road can read, with the reasons, and keeps the others', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {})
    vi.spyOn(console, 'error').mockImplementation(() => {})
    const r = readers(
      { '/d/broken.xlsx': 'zip: bad central directory', '/d/good.xlsx': templateWorkbook(), '/d/gone.csv': '读取文件失败: No such file' },
      { '/d/broken.xlsx': 'zip: bad central directory', '/d/gone.csv': '无法打开文件: gone.csv' },
    )
    const out = await readPbeFiles(['/d/broken.xlsx', '/d/good.xlsx', '/d/gone.csv'], r)
    expect(out.files.map((f) => f.name)).toEqual(['good.xlsx'])
    expect(out.failures).toEqual([
      { name: 'broken.xlsx', path: '/d/broken.xlsx', reason: 'zip: bad central directory' },
      { name: 'gone.csv', path: '/d/gone.csv', reason: '读取文件失败: No such file（读取第一个工作表也失败: 无法打开文件: gone.csv）' },
    ])
    expect(readFailureNotice(out.failures)).toBe(
      '以下 2 个文件无法读取，未加入列表:\n' +
        'broken.xlsx: zip: bad central directory\n' +
        'gone.csv: 读取文件失败: No such file（读取第一个工作表也失败: 无法打开文件: gone.csv）\n\n' +
        '请确认文件是有效的 Excel 或 CSV 文件、未被其他程序占用，改正后重新添加。',
    )
  })
})

import { describe, expect, it, vi } from 'vitest'
import { csvBytes, csvField, csvText } from '../../../src/reports/csv'
import { BatchFileNames, safeFileNamePart, timeStamp, timestampedFileName, withoutLastExtension } from '../../../src/reports/fileName'
import { joinFolderPath } from '../../../src/reports/paths'
import {
  ASCII_MARKS,
  FULL_WIDTH_MARKS,
  exportReportBatch,
  exportSingleReport,
  writeReportToFolder,
  type BatchMarks,
  type DialogService,
  type NativeAccess,
} from '../../../src/reports/exportRoad'
import { pdfText, standardFontsCanShow } from '../../../src/reports/pdfFont'
import { exportReportAs, reportFilters, savedFileTexts } from '../../../src/reports/formats'
import type { ReportFormat } from '../../../src/reports/model/types'

describe('CSV writer', () => {
  it('quotes only fields with a comma, a quote or a line break', () => {
    const cases: [string | number, string][] = [
      ['plain', 'plain'],
      [1.5, '1.5'],
      ['a,b', '"a,b"'],
      ['say "hi"', '"say ""hi"""'],
      ['two\nlines', '"two\nlines"'],
      ['cr\r', '"cr\r"'],
      ['', ''],
      ['浓度 (μ₀)', '浓度 (μ₀)'],
    ]
    for (const [input, output] of cases) expect(csvField(input)).toBe(output)
  })

  it('joins lines without a final line break and starts the file with a BOM', () => {
    const text = csvText([['a', 'b,c'], [], ['1']])
    expect(text).toBe('a,"b,c"\n\n1')
    expect(csvText([['x'], ['y']], '\r\n')).toBe('x\r\ny')
    const bytes = csvBytes('浓')
    expect([...bytes]).toEqual([0xef, 0xbb, 0xbf, 0xe6, 0xb5, 0x93])
  })
})

describe('report file names', () => {
  const at = new Date(2026, 0, 2, 14, 3, 7, 45)

  it('appends the local time as HHmmssSSS', () => {
    expect(timeStamp(at)).toBe('140307045')
    expect(timestampedFileName('浓度', 'csv', at)).toBe('浓度_140307045.csv')
    expect(timestampedFileName('A_vs_B', 'pdf', new Date(2026, 0, 2, 9, 5, 3, 4))).toBe('A_vs_B_090503004.pdf')
  })

  it('makes names from data safe', () => {
    expect(safeFileNamePart('a/b\\c:d*e?f"g<h>i|j\u0001k\u007fl')).toBe('a_b_c_d_e_f_g_h_i_j_k_l')
    expect(timestampedFileName('../../etc/passwd', 'csv', at)).toBe('.._.._etc_passwd_140307045.csv')
    expect(safeFileNamePart('体重 (kg) - 前')).toBe('体重 (kg) - 前')
  })

  it('drops the last extension only', () => {
    const cases: [string, string][] = [
      ['study1.xlsx', 'study1'],
      ['batch.final.xlsx', 'batch.final'],
      ['noext', 'noext'],
      ['.csv', ''],
      ['dir.v2/file', 'dir.v2/file'],
    ]
    for (const [input, output] of cases) expect(withoutLastExtension(input)).toBe(output)
  })

  it('keeps names unique within one batch', () => {
    const names = new BatchFileNames()
    expect(names.claim('A_120000000.csv')).toBe('A_120000000.csv')
    expect(names.claim('A_120000000.csv')).toBe('A_120000000_2.csv')
    expect(names.claim('a_120000000.CSV')).toBe('a_120000000_3.CSV')
    expect(names.claim('B_120000000.csv')).toBe('B_120000000.csv')
  })
})

describe('batch paths', () => {
  it('joins with the platform separator and keeps the file in the folder', () => {
    const cases: [string, string, string, string][] = [
      ['/home/u/out', 'a.csv', '/', '/home/u/out/a.csv'],
      ['/home/u/out/', 'a.pdf', '/', '/home/u/out/a.pdf'],
      ['/', 'a.pdf', '/', '/a.pdf'],
      ['D:\\out', 'a.csv', '\\', 'D:\\out\\a.csv'],
      ['D:\\out\\', 'a.csv', '\\', 'D:\\out\\a.csv'],
      ['D:/out/', 'a.csv', '\\', 'D:/out/a.csv'],
    ]
    for (const [folder, name, sep, path] of cases) expect(joinFolderPath(folder, name, sep)).toBe(path)
    for (const bad of ['..', '.', '', 'a/b.csv', 'a\\b.csv']) expect(() => joinFolderPath('/out', bad, '/')).toThrow()
  })
})

describe('PDF text', () => {
  it('tells what the standard fonts can show and spells missing marks', () => {
    expect(standardFontsCanShow('Mean diff (x - 5.0) ±²')).toBe(true)
    expect(standardFontsCanShow('浓度')).toBe(false)
    expect(standardFontsCanShow('α = 0.05')).toBe(false)
    expect(pdfText('Mean diff (x̄ - μ₀)')).toBe('Mean diff (xbar - μ0)')
    expect(pdfText('Mean diff (d̄)')).toBe('Mean diff (dbar)')
  })
})

// ---------------------------------------------------------------- the export road

function fakes(options: { savePath?: string | null; folder?: string | null; failWrites?: string[]; confirm?: boolean } = {}) {
  const calls: { command: string; args?: Record<string, unknown> }[] = []
  const native: NativeAccess = {
    invoke: vi.fn(async (command: string, args?: Record<string, unknown>) => {
      calls.push({ command, args })
      if (command === 'write_file' && options.failWrites?.some((f) => String(args?.path).includes(f))) {
        throw '写入文件失败: Permission denied (os error 13)'
      }
      return null
    }) as NativeAccess['invoke'],
    writeFile: (path, bytes) => native.invoke('write_file', { path, contents: [...bytes] }),
    save: vi.fn(async () => (options.savePath === undefined ? '/out/r.csv' : options.savePath)),
    open: vi.fn(async () => (options.folder === undefined ? '/out' : options.folder)),
  }
  const messages: { kind: string; message: string; title?: string; type?: string; buttons?: string[] }[] = []
  const dialog: DialogService = {
    confirm: vi.fn(async (message, title, type, ok, cancel) => {
      messages.push({ kind: 'confirm', message, title, type, buttons: [ok ?? '', cancel ?? ''] })
      return options.confirm ?? true
    }),
    error: vi.fn(async (message, title) => {
      messages.push({ kind: 'error', message, title })
      return true
    }),
  }
  return { native, dialog, calls, messages }
}

const texts = {
  savedMessage: (p: string) => `成功导出到:\n${p}\n\n是否在文件夹中显示?`,
  savedTitle: '导出成功',
  failurePrefix: '导出失败: ',
  failureTitle: '导出失败',
  reportRevealFailure: true,
}
const report = { fileName: 'A_1.csv', bytes: new Uint8Array([0xef, 0xbb, 0xbf, 0x41]) }
const filter = { name: 'CSV', extensions: ['csv'] }

describe('single export', () => {
  it('writes the bytes, confirms and reveals', async () => {
    const f = fakes()
    expect(await exportSingleReport(f.native, f.dialog, () => report, filter, texts)).toBe('/out/r.csv')
    expect(f.native.save).toHaveBeenCalledWith({ defaultPath: 'A_1.csv', filters: [filter] })
    expect(f.calls).toEqual([
      { command: 'write_file', args: { path: '/out/r.csv', contents: [0xef, 0xbb, 0xbf, 0x41] } },
      { command: 'show_in_folder', args: { path: '/out/r.csv' } },
    ])
    expect(f.messages).toEqual([
      { kind: 'confirm', message: '成功导出到:\n/out/r.csv\n\n是否在文件夹中显示?', title: '导出成功', type: 'success', buttons: ['查看', '关闭'] },
    ])
  })

  it('ends quietly when the save dialog is cancelled', async () => {
    const f = fakes({ savePath: null })
    expect(await exportSingleReport(f.native, f.dialog, () => report, filter, texts)).toBeNull()
    expect(f.calls).toEqual([])
    expect(f.messages).toEqual([])
  })

  it('shows the rejection text of a failed write and of a failed build', async () => {
    const f = fakes({ failWrites: ['/out'] })
    expect(await exportSingleReport(f.native, f.dialog, () => report, filter, texts)).toBeNull()
    expect(f.messages).toEqual([{ kind: 'error', message: '导出失败: 写入文件失败: Permission denied (os error 13)', title: '导出失败' }])
    const g = fakes()
    const broken = () => Promise.reject(new Error('boom'))
    expect(await exportSingleReport(g.native, g.dialog, broken, filter, texts)).toBeNull()
    expect(g.messages[0].message).toBe('导出失败: boom')
    expect(g.native.save).not.toHaveBeenCalled()
  })
})

describe('batch export', () => {
  const items = ['a', 'b', 'c']
  const exportItem = (f: ReturnType<typeof fakes>) => (item: string, folder: string, names: BatchFileNames) =>
    writeReportToFolder(f.native, folder, { fileName: `${item === 'c' ? 'a' : item}_100000000.csv`, bytes: new Uint8Array([1]) }, names, '/')

  it('writes every item with unique names and offers the first file, in the family\'s punctuation', async () => {
    const cases: [BatchMarks, string][] = [
      [ASCII_MARKS, '成功导出 3 个文件!\n\n是否打开导出文件夹?'],
      [FULL_WIDTH_MARKS, '成功导出 3 个文件！\n\n是否打开导出文件夹？'],
    ]
    for (const [marks, message] of cases) {
      const f = fakes()
      const outcome = await exportReportBatch(f.native, f.dialog, { items, marks, label: (i) => i, exportItem: exportItem(f) })
      expect(outcome?.written).toEqual(['/out/a_100000000.csv', '/out/b_100000000.csv', '/out/a_100000000_2.csv'])
      expect(f.native.open).toHaveBeenCalledWith({ directory: true, multiple: false, title: '选择导出文件夹' })
      expect(f.messages).toEqual([{ kind: 'confirm', message, title: '批量导出成功', type: 'success', buttons: ['查看', '关闭'] }])
      expect(f.calls.at(-1)).toEqual({ command: 'show_in_folder', args: { path: '/out/a_100000000.csv' } })
    }
  })

  it('counts and names the failures instead of reporting success', async () => {
    const f = fakes({ failWrites: ['b_'] })
    const outcome = await exportReportBatch(f.native, f.dialog, { items, marks: ASCII_MARKS, label: (i) => `结果 ${i}`, exportItem: exportItem(f) })
    expect(outcome?.written).toHaveLength(2)
    expect(f.messages).toEqual([
      {
        kind: 'confirm',
        message: '已导出 2 / 3 个文件，以下 1 个导出失败：\n结果 b: 写入文件失败: Permission denied (os error 13)\n\n是否打开导出文件夹?',
        title: '批量导出部分失败',
        type: 'warning',
        buttons: ['查看', '关闭'],
      },
    ])
  })

  it('reports a batch where every file failed as an error and reveals nothing', async () => {
    const f = fakes({ failWrites: ['/out'] })
    await exportReportBatch(f.native, f.dialog, { items, marks: ASCII_MARKS, label: (i) => i, exportItem: exportItem(f) })
    expect(f.messages).toHaveLength(1)
    expect(f.messages[0].kind).toBe('error')
    expect(f.messages[0].message.startsWith('已导出 0 / 3 个文件，以下 3 个导出失败：\na: ')).toBe(true)
    expect(f.calls.some((c) => c.command === 'show_in_folder')).toBe(false)
  })

  it('does nothing without a folder', async () => {
    const f = fakes({ folder: null })
    expect(await exportReportBatch(f.native, f.dialog, { items, marks: ASCII_MARKS, label: (i) => i, exportItem: exportItem(f) })).toBeNull()
    expect(f.calls).toEqual([])
    expect(f.messages).toEqual([])
  })
})

describe('report formats on the way to disk', () => {
  it('names the save filters per family', () => {
    const all = (csv: string, excel: string) => [
      { name: csv, extensions: ['csv'] },
      { name: excel, extensions: ['xlsx'] },
      { name: 'PDF 文件', extensions: ['pdf'] },
      { name: 'Word 文件', extensions: ['docx'] },
    ]
    const cases: [Partial<Record<ReportFormat, string>>, ReturnType<typeof all>][] = [
      [{}, all('CSV 文件', 'Excel 文件')],
      [{ csv: 'CSV Files', excel: 'Excel Files' }, all('CSV Files', 'Excel Files')],
      [{ csv: 'CSV', excel: 'Excel' }, all('CSV', 'Excel')],
    ]
    for (const [names, filters] of cases) expect(Object.values(reportFilters(names))).toEqual(filters)
  })

  it('says which format was saved or failed', () => {
    const cases: [ReportFormat, readonly ReportFormat[] | undefined, string, string][] = [
      ['csv', undefined, 'CSV 文件已成功保存!\n\n是否在文件管理器中显示文件?', '导出失败: '],
      ['excel', undefined, 'Excel 文件已成功保存!\n\n是否在文件管理器中显示文件?', 'Excel 导出失败: '],
      ['excel', ['csv', 'excel'], 'Excel 文件已成功保存!\n\n是否在文件管理器中显示文件?', '导出失败: '],
      ['word', ['csv', 'excel'], 'Word 文件已成功保存!\n\n是否在文件管理器中显示文件?', 'Word 导出失败: '],
    ]
    for (const [format, plainFailure, saved, prefix] of cases) {
      const texts = savedFileTexts(format, { plainFailure, reportRevealFailure: false })
      expect([texts.savedMessage('/x'), texts.savedTitle, texts.failurePrefix, texts.failureTitle]).toEqual([saved, '导出成功', prefix, '导出失败'])
    }
  })

  it('refuses a format it does not write with a warning, without building', async () => {
    const warning = vi.fn(async () => true)
    const build = vi.fn()
    const native = { invoke: vi.fn(), writeFile: vi.fn(), save: vi.fn(), open: vi.fn() }
    const dialog = { confirm: vi.fn(), error: vi.fn(), warning }
    const texts = (f: ReportFormat) => savedFileTexts(f, { reportRevealFailure: false })
    for (const format of ['txt', 'constructor', undefined]) {
      expect(await exportReportAs(format, native, dialog, build, reportFilters(), texts)).toBeNull()
    }
    expect(warning.mock.calls).toEqual([
      ['不支持的导出格式: txt', '格式错误'],
      ['不支持的导出格式: constructor', '格式错误'],
      ['不支持的导出格式: undefined', '格式错误'],
    ])
    expect(build).not.toHaveBeenCalled()
    expect(native.save).not.toHaveBeenCalled()
  })
})

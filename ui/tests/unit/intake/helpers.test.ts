import { describe, expect, it } from 'vitest'
import {
  INTAKE_SETTINGS,
  acceptedDropPaths,
  activeIndexAfterRemoval,
  attachFilePaths,
  distinctHeaders,
  duplicateWarning,
  failedFileNames,
  readFailureMessage,
  skipDuplicateFiles,
  type IntakePage,
} from '../../../src/composables/fileIntake'
import { fileMark } from '../../../src/components/fileListMark'

describe('attachFilePaths', () => {
  it.each([
    ['backslash path', 'a.csv', ['C:\\data\\a.csv'], 'C:\\data\\a.csv'],
    ['slash path', 'a.csv', ['/data/x.csv', '/data/a.csv'], '/data/a.csv'],
    ['path equal to the name', 'a.csv', ['a.csv'], 'a.csv'],
    ['name only a suffix of the last component', 'a.csv', ['/data/ba.csv'], undefined],
    ['unknown name', 'unknown', ['/data/a.csv'], undefined],
    ['same name in two folders: the first path', 'a.csv', ['/one/a.csv', '/two/a.csv'], '/one/a.csv'],
  ])('%s', (_case, name, paths, expected) => {
    const results: Array<{ name: string; path?: string }> = [{ name }]
    attachFilePaths(results, paths)
    expect(results[0].path).toBe(expected)
    expect('path' in results[0]).toBe(expected !== undefined)
  })

  it('gives two results of the same name the same first path', () => {
    const results: Array<{ name: string; path?: string }> = [{ name: 'a.csv' }, { name: 'a.csv' }]
    attachFilePaths(results, ['/one/a.csv', '/two/a.csv'])
    expect(results.map((r) => r.path)).toEqual(['/one/a.csv', '/one/a.csv'])
  })
})

describe('distinctHeaders', () => {
  it.each<[string, string[], string[]]>([
    ['a text repeated at the end', ['cell_id', 'treat', 'time', 'release', 'release'], ['cell_id', 'treat', 'time', 'release']],
    ['repeats between others, at the place of the first', ['a', 'b', 'a', 'c', 'b', 'a'], ['a', 'b', 'c']],
    ['texts that differ in case or blanks are different columns', ['release', 'Release', ' release', 'release '], ['release', 'Release', ' release', 'release ']],
    ['nothing repeated', ['donor', 'replicate', 'treat', 'AMT', 'Jmax'], ['donor', 'replicate', 'treat', 'AMT', 'Jmax']],
    ['no headers', [], []],
  ])('%s', (_case, headers, expected) => {
    expect(distinctHeaders(headers)).toEqual(expected)
  })
})

describe('skipDuplicateFiles', () => {
  it('skips names already listed, keeps batch-internal repeats, keeps order', () => {
    const listed = [{ name: 'a.csv' }, { name: 'b.xlsx' }]
    const results = [{ name: 'c.csv', n: 1 }, { name: 'a.csv', n: 2 }, { name: 'c.csv', n: 3 }, { name: 'b.xlsx', n: 4 }]
    const { kept, skipped } = skipDuplicateFiles(results, listed)
    expect(kept.map((r) => r.n)).toEqual([1, 3])
    expect(skipped).toEqual(['a.csv', 'b.xlsx'])
    expect(duplicateWarning(skipped)).toBe('以下文件已存在，已跳过:\na.csv\nb.xlsx')
  })
})

describe('failedFileNames', () => {
  it('takes the last component after the last backslash, then the last slash', () => {
    const paths = ['C:\\d\\a.csv', '/x/b.csv', 'C:\\d/mixed\\c.xlsx', 'D:\\e\\sub/d.xls', 'plain.csv']
    expect(failedFileNames(paths, [{ name: 'a.csv' }])).toEqual(['b.csv', 'c.xlsx', 'd.xls', 'plain.csv'])
  })
})

describe('acceptedDropPaths', () => {
  it('keeps every format the import reads, in any letter case, in order', () => {
    const dropped = ['/a.docx', '/b.CSV', '/c.Xls', '/d.xlsx', '/e.xlsm', '/f.csv.txt', '/g.ods', '/h.XLSB', '/i.xlam', '/j.xla', '/k.xlsx/', 'C:\\l.Ods', '/csv', '/m.']
    expect(acceptedDropPaths(dropped)).toEqual(['/b.CSV', '/c.Xls', '/d.xlsx', '/e.xlsm', '/g.ods', '/h.XLSB', '/i.xlam', '/j.xla', 'C:\\l.Ods'])
    expect(acceptedDropPaths(['/a.docx'])).toEqual([])
  })
})

describe('readFailureMessage', () => {
  it.each([
    [new Error('文件读取失败: No such file'), '读取文件失败: 文件读取失败: No such file'],
    [new Error(''), '读取文件失败: 请检查文件格式是否正确'],
    ['plain text', '读取文件失败: plain text'],
    [undefined, '读取文件失败: 请检查文件格式是否正确'],
    [{}, '读取文件失败: 请检查文件格式是否正确'],
  ])('%s', (error, expected) => {
    expect(readFailureMessage(error)).toBe(expected)
  })
})

describe('activeIndexAfterRemoval', () => {
  it.each([
    ['list now empty', 0, 0, 0],
    ['selected last file removed', 2, 2, 1],
    ['file before the selection removed: next file selected', 1, 2, 1],
    ['file after the selection removed', 0, 2, 0],
  ])('%s', (_case, active, length, expected) => {
    expect(activeIndexAfterRemoval(active, length)).toBe(expected)
  })
})

describe('partial-failure warnings per page', () => {
  const failure = { read: 2, failed: 1, failedNames: ['bad.xlsx'] }
  it.each<[IntakePage, string | null, string | null]>([
    ['IVPT', '成功读取 2 个文件,1 个文件读取失败:\nbad.xlsx\n\n可能原因:文件格式不正确或文件损坏', '成功读取 2 个文件,1 个文件读取失败:\nbad.xlsx'],
    ['IVRT', '1 个文件读取失败', '1 个文件读取失败'],
    ['TTest', null, null],
    ['PBE', null, null],
  ])('%s', (page, add, drop) => {
    const { partialFailure } = INTAKE_SETTINGS[page]
    expect(partialFailure.add?.(failure) ?? null).toBe(add)
    expect(partialFailure.drop?.(failure) ?? null).toBe(drop)
  })

  it('console texts and overlays', () => {
    const ALL_FORMATS = '支持 .xlsx, .xlsm, .xlam, .xlsb, .xls, .xla, .ods, .csv 格式文件'
    expect(Object.fromEntries(Object.entries(INTAKE_SETTINGS).map(([p, s]) => [p, [s.listenFailureLog, s.dropOverlay[1], s.readFailureLog?.drop ?? null]]))).toEqual({
      IVPT: ['注册文件拖拽监听器失败:', ALL_FORMATS, '[拖拽] 错误:'],
      IVRT: ['注册文件拖拽监听器失败:', ALL_FORMATS, null],
      TTest: ['[TTest] 注册文件拖拽监听器失败:', ALL_FORMATS, null],
      PBE: ['[PBE] 注册文件拖拽监听器失败:', ALL_FORMATS, '[拖拽] 错误:'],
    })
  })
})

describe('fileMark', () => {
  const v = (header_valid: boolean, invalid_rows: number, valid_rows: number) => ({ name: 'f', data: [], validation: { header_valid, invalid_rows, valid_rows } })
  it.each([
    ['bad header wins over row errors', v(false, 3, 1), 'error', '表头格式错误'],
    ['header valid, 3 invalid rows', v(true, 3, 0), 'warning', '有数据错误'],
    ['only valid rows', v(true, 0, 5), 'valid', '数据有效'],
    ['no rows counted', v(true, 0, 0), null, null],
    ['no validation', { name: 'f', data: [] }, null, null],
    ['validation without counts', { name: 'f', data: [], validation: { header_valid: true } }, null, null],
  ])('%s', (_case, entry, kind, tooltip) => {
    const mark = fileMark(entry)
    expect(mark?.kind ?? null).toBe(kind)
    expect(mark?.tooltip ?? null).toBe(tooltip)
  })
})

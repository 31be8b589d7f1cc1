import { describe, expect, it } from 'vitest'
import { mount } from '@vue/test-utils'
import FileList from '../../../src/components/FileList.vue'
import type { FileListEntry } from '../../../src/components/fileListMark'

const entry = (name: string, rows: number, validation?: FileListEntry['validation']): FileListEntry => ({
  name,
  data: Array.from({ length: rows }, () => ({})),
  validation,
})
const FILES = [
  entry('a.csv', 3, { header_valid: true, invalid_rows: 0, valid_rows: 3 }),
  entry('b.xlsx', 5, { header_valid: true, invalid_rows: 3, valid_rows: 2 }),
  entry('c.xls', 1, { header_valid: false, invalid_rows: 0, valid_rows: 1 }),
  entry('d.csv', 2),
]

const byId = (id: string) => `[data-testid="${id}"]`

describe('FileList', () => {
  it('lists position, name, row count, the active row and the validation marks', () => {
    const w = mount(FileList, { props: { files: FILES, activeIndex: 1 } })
    const rows = w.findAll(byId('file-row'))
    expect(rows.map((r) => r.find('span').text())).toEqual(['1', '2', '3', '4'])
    expect(w.findAll(byId('file-row-name')).map((n) => n.text())).toEqual(['a.csv', 'b.xlsx', 'c.xls', 'd.csv'])
    expect(w.findAll(byId('file-row-count')).map((n) => n.text())).toEqual(['3 行数据', '5 行数据', '1 行数据', '2 行数据'])
    expect(rows.map((r) => r.attributes('data-active'))).toEqual(['false', 'true', 'false', 'false'])
    const marks = rows.map((r) => {
      const m = r.find(byId('file-row-mark'))
      return m.exists() ? [m.attributes('data-mark'), m.attributes('title')] : null
    })
    expect(marks).toEqual([['valid', '数据有效'], ['warning', '有数据错误'], ['error', '表头格式错误'], null])
    expect(w.text()).toContain('点击此处添加更多文件')
  })

  it('shows no marks when showValidation is false', () => {
    const w = mount(FileList, { props: { files: FILES, activeIndex: 0, showValidation: false } })
    expect(w.findAll(byId('file-row-mark'))).toHaveLength(0)
  })

  it('sends selection, removal (without selection), clear and add events', async () => {
    const w = mount(FileList, { props: { files: FILES, activeIndex: 0 } })
    await w.findAll(byId('file-row'))[2].trigger('click')
    await w.findAll(byId('file-row-remove'))[1].trigger('click')
    await w.find(byId('file-list-clear')).trigger('click')
    await w.find(byId('file-list-add')).trigger('click')
    await w.find(byId('file-list-more')).trigger('click')
    await w.find(byId('file-list-body')).trigger('click') // empty space of the list
    expect(w.emitted('update:activeIndex')).toEqual([[2]])
    expect(w.emitted('remove')).toEqual([[1]])
    expect(w.emitted('clear')).toEqual([[]])
    expect(w.emitted('add')).toHaveLength(3)
  })

  it('empty list: the click area adds, no clear button', async () => {
    const w = mount(FileList, { props: { files: [], activeIndex: 0 } })
    expect(w.find(byId('file-list-clear')).exists()).toBe(false)
    expect(w.find(byId('file-list-empty')).text()).toContain('暂无文件')
    expect(w.find(byId('file-list-empty')).text()).toContain('点击或拖拽文件到此处')
    await w.find(byId('file-list-empty')).trigger('click')
    expect(w.emitted('add')).toHaveLength(1)
  })

  it('collapses and expands through update:isCollapsed; the strip counts the files', async () => {
    const w = mount(FileList, { props: { files: FILES, activeIndex: 0 } })
    await w.find(byId('file-list-collapse')).trigger('click')
    expect(w.emitted('update:isCollapsed')).toEqual([[true]])

    await w.setProps({ isCollapsed: true })
    expect(w.find(byId('file-row')).exists()).toBe(false)
    expect(w.find(byId('file-list-count')).text()).toBe('4')
    await w.find(byId('file-list-strip')).trigger('click')
    await w.find(byId('file-list-expand')).trigger('click')
    expect(w.emitted('update:isCollapsed')).toEqual([[true], [false], [false]])

    await w.setProps({ files: FILES.slice(0, 2) })
    expect(w.find(byId('file-list-count')).text()).toBe('2')
  })

  it('while loading: the overlay shows and the add button is disabled', () => {
    const w = mount(FileList, { props: { files: [], activeIndex: 0, isLoading: true } })
    expect(w.find(byId('file-list-loading')).text()).toContain('正在读取文件...')
    expect(w.find(byId('file-list-loading')).text()).toContain('请稍候')
    expect(w.find(byId('file-list-add')).attributes('disabled')).toBeDefined()
  })
})

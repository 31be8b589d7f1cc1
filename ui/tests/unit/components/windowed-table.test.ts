// The windowed table: which rows are drawn for a scroll position, and that the drawn rows keep
// their classes, marks, tooltips and column widths.
import { describe, expect, it } from 'vitest'
import { defineComponent, h } from 'vue'
import { mount } from '@vue/test-utils'
import WindowedTable, { type WindowedColumn } from '../../../src/components/WindowedTable.vue'
import { MAX_SCROLL_HEIGHT, rowWindow } from '../../../src/components/rowWindow'

describe('rowWindow', () => {
  it.each([
    // count, rowHeight, scrollTop, viewport, overscan -> first, last, padTop, padBottom
    ['no rows', 0, 28, 0, 600, 8, 0, 0, 0, 0],
    ['fewer rows than fit', 10, 28, 0, 600, 8, 0, 10, 0, 0],
    ['top of a long table', 100_000, 28, 0, 560, 8, 0, 28, 0, (100_000 - 28) * 28],
    ['middle', 100_000, 28, 28 * 5000, 560, 8, 4992, 5028, 4992 * 28, (100_000 - 5028) * 28],
    ['scrolled past the end is clamped', 100, 20, 1e9, 200, 2, 88, 100, 88 * 20, 0],
  ])('%s', (_name, count, rh, top, view, over, first, last, padTop, padBottom) => {
    const w = rowWindow(count, rh, top, view, over)
    expect([w.first, w.last, w.padTop, w.padBottom]).toEqual([first, last, padTop, padBottom])
    expect(w.padTop + (w.last - w.first) * rh + w.padBottom).toBe(count * rh)
  })

  it('maps a table taller than the scroll limit onto the limit, first to last row', () => {
    const count = 4_000_000
    const rh = 28
    const view = 560
    const top = rowWindow(count, rh, 0, view, 8)
    expect(top.totalHeight).toBe(MAX_SCROLL_HEIGHT)
    expect(top.first).toBe(0)
    const middle = rowWindow(count, rh, (MAX_SCROLL_HEIGHT - view) / 2, view, 8)
    expect(Math.abs(middle.first - (count - 20) / 2)).toBeLessThanOrEqual(1)
    expect(middle.padTop).toBe((MAX_SCROLL_HEIGHT - view) / 2)
    const bottom = rowWindow(count, rh, MAX_SCROLL_HEIGHT, view, 8)
    expect(bottom.last).toBe(count)
    expect(bottom.first).toBe(count - 20)
    for (const w of [top, middle, bottom]) expect(w.padTop + w.padBottom).toBeLessThanOrEqual(MAX_SCROLL_HEIGHT)
  })
})

interface Item {
  id: number
  value: string
  bad: boolean
}

const rows: Item[] = Array.from({ length: 100_000 }, (_, i) => ({ id: i, value: `v${i}`, bad: i % 1000 === 7 }))
const columns: WindowedColumn<Item>[] = [
  { key: 'id', label: '#', width: 60 },
  { key: 'value', label: '值', width: 150, title: '原始值' },
]

// A host that marks bad rows with a mark and a tooltip, the way the import previews do.
const Host = defineComponent({
  props: { rows: { type: Array, required: true }, columns: { type: Array, required: true } },
  setup(props) {
    return () =>
      h(
        WindowedTable<Item>,
        {
          rows: props.rows as Item[],
          columns: props.columns as WindowedColumn<Item>[],
          resizable: true,
          rowClass: (r: Item) => (r.bad ? 'bg-red-50' : ''),
          rowAttrs: (r: Item) => ({ 'data-testid': 'row', 'data-id': r.id }),
        },
        {
          cell: ({ row, column, value }: { row: Item; column: WindowedColumn<Item>; value: string }) =>
            column.key === 'value' && row.bad ? h('span', { class: 'mark', title: `第 ${row.id + 1} 行数据有误` }, value) : value,
        },
      )
  },
})

const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => resolve(undefined)))

describe('WindowedTable', () => {
  it('draws only the rows in view of a 100,000-row table, with their classes, marks and tooltips', async () => {
    const w = mount(Host, { props: { rows, columns } })
    const drawn = w.findAll('[data-testid="row"]')
    expect(drawn.length).toBeGreaterThan(10)
    expect(drawn.length).toBeLessThan(60)
    expect(drawn[0].attributes('aria-rowindex')).toBe('2')
    expect(w.get('table').attributes('aria-rowcount')).toBe('100001')
    const bad = w.get('[data-id="7"]')
    expect(bad.classes()).toContain('bg-red-50')
    expect(bad.get('.mark').attributes('title')).toBe('第 8 行数据有误')
    expect(w.findAll('th').map((th) => th.attributes('title'))).toEqual(['#', '原始值'])

    const scroller = w.get('[data-windowed-scroller]').element as HTMLElement
    scroller.scrollTop = 28 * 50_000
    await w.get('[data-windowed-scroller]').trigger('scroll')
    await nextFrame()
    await w.vm.$nextTick()
    const ids = w.findAll('[data-testid="row"]').map((r) => Number(r.attributes('data-id')))
    expect(ids).toContain(50_007)
    expect(ids.every((id) => id > 49_900 && id < 50_100)).toBe(true)
    const mark = w.get('[data-id="50007"] .mark')
    expect(mark.attributes('title')).toBe('第 50008 行数据有误')
    expect(mark.text()).toBe('v50007')
    w.unmount()
  })

  it('keeps column widths while scrolling, resizes by dragging (not below the minimum) and resets for new columns', async () => {
    const w = mount(Host, { props: { rows: rows.slice(0, 100), columns }, attachTo: document.body })
    const widths = () => w.findAll('col').map((c) => (c.element as HTMLElement).style.width)
    expect(widths()).toEqual(['60px', '150px'])
    expect((w.get('table').element as HTMLElement).style.width).toBe('210px')

    const handle = w.findAll('[data-resize-handle]')[1]
    await handle.trigger('mousedown', { clientX: 500 })
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 560 }))
    document.dispatchEvent(new MouseEvent('mouseup'))
    await w.vm.$nextTick()
    expect(widths()).toEqual(['60px', '210px'])

    await w.findAll('[data-resize-handle]')[0].trigger('mousedown', { clientX: 500 })
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 100 }))
    document.dispatchEvent(new MouseEvent('mouseup'))
    await w.vm.$nextTick()
    expect(widths()).toEqual(['40px', '210px'])
    const table = w.findComponent(WindowedTable)
    expect(table.emitted('update:widths')!.at(-1)).toEqual([[40, 210]])

    await w.setProps({ columns: [...columns, { key: 'bad', label: '有误' }] })
    expect(widths()).toEqual(['60px', '150px', '120px'])
    w.unmount()
  })

  it('shows the resize cursor over the whole document while a column is dragged, and only then', async () => {
    const w = mount(Host, { props: { rows: rows.slice(0, 10), columns }, attachTo: document.body })
    const button = document.createElement('button')
    button.style.cursor = 'pointer'
    document.body.appendChild(button)
    const cursorOf = (el: Element) => getComputedStyle(el).cursor
    const selectable = () => getComputedStyle(document.body).userSelect
    expect(cursorOf(button)).toBe('pointer')
    const before = selectable()

    await w.findAll('[data-resize-handle]')[1].trigger('mousedown', { clientX: 500 })
    document.dispatchEvent(new MouseEvent('mousemove', { clientX: 520 }))
    for (const el of [document.documentElement, document.body, button, w.get('td').element]) expect(cursorOf(el)).toBe('col-resize')
    expect(selectable()).toBe('none')

    document.dispatchEvent(new MouseEvent('mouseup'))
    expect(cursorOf(button)).toBe('pointer')
    expect(cursorOf(document.body)).not.toBe('col-resize')
    expect(selectable()).toBe(before)

    // A table removed in the middle of a drag gives the document its cursor back.
    await w.findAll('[data-resize-handle]')[0].trigger('mousedown', { clientX: 500 })
    expect(cursorOf(button)).toBe('col-resize')
    w.unmount()
    expect(cursorOf(button)).toBe('pointer')
    button.remove()
  })

  it('draws rows made on demand from a count and a function, asking only for the rows in view', async () => {
    const asked: number[] = []
    const w = mount(WindowedTable<string[]>, {
      props: {
        rowCount: 1_000_000,
        rowAt: (i: number) => {
          asked.push(i)
          return [`r${i}`]
        },
        columns: [{ key: 0, label: '值' }],
      },
    })
    expect(w.findAll('[data-windowed-row]').length).toBeLessThan(60)
    expect(Math.max(...asked)).toBeLessThan(60)
    expect(w.find('[data-windowed-row] td').text()).toBe('r0')
    expect(w.get('table').attributes('aria-rowcount')).toBe('1000001')
    w.unmount()
  })
})

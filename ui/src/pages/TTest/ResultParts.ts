// Small presentational pieces shared by the three t-test result views.
import { defineComponent, h, type PropType } from 'vue'
import { ArrowLeft, Download, Info } from '@lucide/vue'

/** Rounded mark: red for significant or failed, green for passed, plus yellow, blue and amber. */
export type MarkTone = 'red' | 'green' | 'yellow' | 'blue' | 'amber' | 'purple'

const markClass: Record<MarkTone, string> = {
  red: 'bg-red-100 text-red-700',
  green: 'bg-green-100 text-green-700',
  yellow: 'bg-yellow-100 text-yellow-800',
  blue: 'bg-blue-100 text-blue-700',
  amber: 'bg-amber-100 text-amber-700',
  purple: 'bg-purple-100 text-purple-700',
}

export const Mark = defineComponent({
  name: 'ResultMark',
  props: { tone: { type: String as PropType<MarkTone>, required: true } },
  setup(props, { slots }) {
    return () =>
      h('span', { class: `inline-block rounded-full px-2 py-0.5 text-xs font-medium ${markClass[props.tone]}` }, slots.default?.())
  },
})

export const Hint = defineComponent({
  name: 'ResultHint',
  props: { text: { type: String, required: true } },
  setup(props) {
    return () => h('span', { class: 'inline-flex cursor-help text-gray-400', title: props.text }, [h(Info, { size: 14 })])
  },
})

export const Card = defineComponent({
  name: 'ResultCard',
  props: { title: { type: String, required: true } },
  setup(props, { slots }) {
    return () =>
      h('section', { class: 'rounded-lg border border-gray-200 bg-white p-4 shadow-sm' }, [
        h('h3', { class: 'mb-3 text-base font-semibold text-gray-800' }, props.title),
        slots.default?.(),
      ])
  },
})

/** A label on the left and its value on the right. */
export const Row = defineComponent({
  name: 'ResultRow',
  props: { label: { type: String, required: true }, valueClass: { type: String, default: '' } },
  setup(props, { slots }) {
    return () =>
      h('div', { class: 'flex justify-between border-b border-gray-100 py-1.5 text-sm last:border-b-0' }, [
        h('span', { class: 'text-gray-600' }, slots.label ? slots.label() : props.label),
        h('span', { class: `font-mono ${props.valueClass}` }, slots.default?.()),
      ])
  },
})

/** The header row of a view: back button, title with marks, a subtitle line, export button. */
export const ResultHeader = defineComponent({
  name: 'ResultHeader',
  props: { title: { type: String, required: true }, subtitle: { type: String, required: true } },
  emits: ['close', 'export'],
  setup(props, { emit, slots }) {
    return () =>
      h('div', { class: 'flex items-center justify-between gap-4 rounded-lg border border-gray-200 bg-white p-4' }, [
        h('div', { class: 'flex items-center gap-3' }, [
          h(
            'button',
            { type: 'button', class: 'rounded p-1.5 text-gray-500 hover:bg-gray-100', title: '返回', onClick: () => emit('close') },
            [h(ArrowLeft, { size: 18 })],
          ),
          h('div', [
            h('div', { class: 'flex items-center gap-2' }, [
              h('h2', { class: 'text-lg font-semibold text-gray-900' }, props.title),
              slots.marks?.(),
            ]),
            h('p', { class: 'mt-0.5 text-sm text-gray-500', 'data-subtitle': '' }, props.subtitle),
          ]),
        ]),
        h(
          'button',
          {
            type: 'button',
            class: 'inline-flex items-center gap-1.5 rounded-md bg-blue-600 px-3 py-1.5 text-sm text-white hover:bg-blue-700',
            onClick: () => emit('export'),
          },
          [h(Download, { size: 16 }), '导出结果'],
        ),
      ])
  },
})

/** The verdict box above the conclusion sentence. */
export const VerdictBox = defineComponent({
  name: 'VerdictBox',
  props: { significant: { type: Boolean, required: true }, conclusion: { type: String, required: true } },
  setup(props) {
    return () =>
      h(
        'div',
        {
          class: `mt-4 rounded-md border p-3 ${props.significant ? 'border-red-200 bg-red-50' : 'border-green-200 bg-green-50'}`,
        },
        [
          h(
            'div',
            { class: `font-semibold ${props.significant ? 'text-red-700' : 'text-green-700'}` },
            props.significant ? '差异有统计学意义' : '差异无统计学意义',
          ),
          h('p', { class: 'mt-1 text-sm leading-relaxed text-gray-700', 'data-conclusion': '' }, props.conclusion),
        ],
      )
  },
})

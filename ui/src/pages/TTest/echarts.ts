// The parts of ECharts that the t-test charts draw with.
import * as echarts from 'echarts/core'
import { BarChart, BoxplotChart, LineChart, ScatterChart } from 'echarts/charts'
import { GridComponent, LegendComponent, MarkLineComponent, TitleComponent, TooltipComponent } from 'echarts/components'
import { CanvasRenderer } from 'echarts/renderers'
import LRU from 'zrender/lib/core/LRU.js'

echarts.use([
  BarChart,
  BoxplotChart,
  LineChart,
  ScatterChart,
  GridComponent,
  LegendComponent,
  MarkLineComponent,
  TitleComponent,
  TooltipComponent,
  CanvasRenderer,
])

// The renderer keeps the widths of measured texts (and colours, images) in caches that look their
// entries up as properties of a plain object. A text that is the name of a property every object
// has — a column named "__proto__" or "constructor" on an axis, say — then finds that property in
// place of an entry, and the cache links it into its list of entries: Object.prototype itself
// gains `prev` and `next`, and every animation of the page breaks from then on. Such keys are
// never cached: their texts are measured each time, like any text the cache has not kept.
const inheritedName = (key: string | number) => typeof key === 'string' && key in Object.prototype
const cachedValue = LRU.prototype.get
const keepValue = LRU.prototype.put
LRU.prototype.get = function (key) {
  return inheritedName(key) ? undefined : cachedValue.call(this, key)
}
LRU.prototype.put = function (key, value) {
  return inheritedName(key) ? null : keepValue.call(this, key, value)
}

export { echarts }

// The chart set-up of the t-test views, with the mark points (mean labels, interval pins) and the
// mark area (equivalence band) that the IVRT charts draw besides.
import { MarkAreaComponent, MarkPointComponent } from 'echarts/components'
import { echarts } from '../TTest/echarts'

echarts.use([MarkAreaComponent, MarkPointComponent])

export { echarts }

// A header over two columns, through the real import, the pages' mappings and the real
// calculations: the pages that look a column up by name compute with the first column, so a file
// with a later column under the same header gives exactly the result of the file without it, and
// the import's messages name the later column as the one left unread.
import { mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { describe, expect, it, vi } from 'vitest'
import * as bridge from '../../src/api/command-bridge'
import { readImportedFiles } from '../../src/composables/fileIntake'
import { mapImportToIvptData } from '../../src/pages/IVPT/mapping'
import { mapIvrtRows } from '../../src/pages/IVRT/mapRows'

vi.mock('../../src/framework', () => import('./nativeFramework'))

const work = mkdtempSync(join(tmpdir(), 'orlune-repeated-'))
const csv = (name: string, lines: string[]) => {
  const path = join(work, name)
  writeFileSync(path, `${lines.join('\n')}\n`)
  return path
}

/** Lines of a table with a column added after the others, under `header`, holding `values`. */
const withColumn = (lines: string[], header: string, values: Array<string | number>) =>
  lines.map((line, i) => `${line},${i === 0 ? header : values[i - 1]}`)

// The worked example of the IVPT calculation (two donors, two T and two R each): its 90% interval
// ends at 1.26218, so it fails. Under a second "Jmax" column whose values would make Jmax pass
// (equal T and R), the verdict must stay that of the first Jmax column.
const IVPT = [
  'donor,replicate,treat,AMT,Jmax',
  '1,1,R,1.1051709,1.1051709',
  '1,2,R,1.3498588,1.3498588',
  '1,1,T,1.2840254,1.2840254',
  '1,2,T,1.4190675,1.4190675',
  '2,1,R,1.6487213,1.6487213',
  '2,2,R,2.0137527,2.0137527',
  '2,1,T,1.7332530,1.7332530',
  '2,2,T,2.1170000,2.1170000',
]
const FLAT_JMAX = [2, 2, 2, 2, 3, 3, 3, 3]

const IVRT_LONG = [
  'cell_id,treat,time,release',
  ...[1, 2, 3].flatMap((cell) => [0.5, 1, 2, 4].map((t) => `${cell},T,${t},${(9 + cell) * Math.sqrt(t)}`)),
  ...[4, 5, 6].flatMap((cell) => [0.5, 1, 2, 4].map((t) => `${cell},R,${t},${(8 + cell) * Math.sqrt(t)}`)),
]

describe('a header over two columns', () => {
  it('IVPT computes with the first column, as if the later one were not in the file', async () => {
    const [plain, repeated] = await readImportedFiles([csv('ivpt.csv', IVPT), csv('ivpt-jmax-twice.csv', withColumn(IVPT, 'Jmax', FLAT_JMAX))])
    expect(repeated.validation.header_errors).toEqual([
      '提示: 第 5 列和第 6 列的表头都是 "Jmax"（表头重复），只读取了第 5 列；如需读取其他列，请改成不同的表头后重新导入',
      "提示: 检测到 1 个额外列将被忽略: 第 6 列 'Jmax'",
    ])
    const rows = mapImportToIvptData(repeated)
    expect(rows).toEqual(mapImportToIvptData(plain))
    const [expected, got] = await Promise.all([bridge.calculateIvptNative(mapImportToIvptData(plain)), bridge.calculateIvptNative(rows)])
    expect(got).toEqual(expected)
    expect(got[1].beConclusion).toBe(false)
    // the later column alone would have passed: the test tells the two apart
    const later = await bridge.calculateIvptNative(rows.map((r, k) => ({ ...r, jmax: FLAT_JMAX[k], ljmax: null })))
    expect(later[1].ci90Upper).not.toEqual(got[1].ci90Upper)
  })

  it('the IVRT long layout reads the first release column', async () => {
    const doubled = IVRT_LONG.map((line, i) => (i === 0 ? `${line},release` : `${line},1`))
    const [plain, repeated] = await readImportedFiles([csv('ivrt.csv', IVRT_LONG), csv('ivrt-release-twice.csv', doubled)])
    const a = mapIvrtRows(plain)
    const b = mapIvrtRows(repeated)
    expect(a.ok && b.ok).toBe(true)
    if (!a.ok || !b.ok) return
    expect(b.rows).toEqual(a.rows)
    expect(await bridge.calculateIvrtNative(b.rows)).toEqual(await bridge.calculateIvrtNative(a.rows))
  })
})

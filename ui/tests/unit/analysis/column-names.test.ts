// The page's naming of columns against the table of cases that the import's tests read too.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { columnNames, isBlankText } from '../../../src/components/analysis/columnNames'

interface Table {
  white_space: { ranges: Array<[number, number]> }
  cases: Array<{ what: string; columns: Array<[number, string | null]>; names: string[] }>
}

const table = JSON.parse(readFileSync(join(__dirname, '../../../../tests/native/import/data/column-names.json'), 'utf8')) as Table

describe('columnNames', () => {
  it.each(table.cases.map((c) => [c.what, c] as const))('%s', (_what, c) => {
    expect(columnNames(c.columns.map(([column, header]) => ({ column, header })))).toEqual(c.names)
  })

  it('takes as blank exactly the white space the import trims', () => {
    const white = (cp: number) => table.white_space.ranges.some(([a, b]) => cp >= a && cp <= b)
    const differ: string[] = []
    for (let cp = 0; cp < 0x110000; cp++) {
      if (cp >= 0xd800 && cp <= 0xdfff) continue
      const one = String.fromCodePoint(cp)
      if (isBlankText(one) !== white(cp)) differ.push(cp.toString(16))
      if (white(cp) && isBlankText(`${one}x${one}`)) differ.push(`${cp.toString(16)} around x`)
    }
    expect(differ).toEqual([])
    expect(isBlankText('')).toBe(true)
  })
})

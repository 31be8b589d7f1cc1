// The one list of table file types, and the places that must show the same list.
import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { describe, expect, it } from 'vitest'
import { isTableFile, TABLE_FILE_EXTENSIONS } from '../../../src/api/tableFiles'

describe('table file types', () => {
  it('are every format the native readers read', () => {
    expect([...TABLE_FILE_EXTENSIONS]).toEqual(['xlsx', 'xlsm', 'xlam', 'xlsb', 'xls', 'xla', 'ods', 'csv'])
  })

  it('are the formats the README promises', () => {
    const readme = readFileSync(join(__dirname, '../../../../README.md'), 'utf8').replace(/\s+/g, ' ')
    expect(readme).toContain(`(${TABLE_FILE_EXTENSIONS.join(', ')})`)
  })

  it('are recognised by the last extension only', () => {
    const cases: [string, boolean][] = [
      ['/d/a.ODS', true],
      ['C:\\d\\b.xlsb', true],
      ['/d/c.csv.bak', false],
      ['/d.xlsx/readme', false],
      ['/d/xlsx', false],
      ['/d/e.', false],
    ]
    for (const [path, accepted] of cases) expect(isTableFile(path), path).toBe(accepted)
  })
})

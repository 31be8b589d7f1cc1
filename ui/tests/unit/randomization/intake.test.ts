import { describe, expect, it } from 'vitest'
import { subjectList } from '../../../src/pages/IVPTRandomization/subjectList'
import { defaultRandomizationConfig } from '../../../src/pages/IVPTRandomization/defaults'
import { generateRandomization, prepareRandomization } from '../../../src/pages/IVPTRandomization/randomization'
import { INTAKE_CASES, repeatedWeight } from './intakeCases'

describe('the subject list of an import result', () => {
  it.each(INTAKE_CASES)('$what: every column in file order with its own values', ({ file, names, rows, notes }) => {
    const imported = file()
    const list = subjectList(imported)
    expect(list.name).toBe(imported.name)
    expect(list.headers).toEqual(names)
    expect(list.rows.map((row) => list.headers.map((h) => row[h]))).toEqual(rows)
    expect(list.notes).toEqual(notes)
  })

  it('takes a list without repeated or empty headers over as it is', () => {
    const imported = INTAKE_CASES[0].file()
    expect(subjectList(imported).rows).toBe(imported.data)
  })

  it('randomises by the column chosen, with that column’s own values', () => {
    const list = subjectList(repeatedWeight())
    const config = { ...defaultRandomizationConfig(list.headers, 'ivpt'), randomizationType: 'simple', stratificationColumns: [] }
    expect(config.subjectIdColumn).toBe('cell_id')
    // The later weight column is full; the first has an empty cell in C3.
    const later = generateRandomization(prepareRandomization(list.rows, list.headers, { ...config, subjectIdColumn: 'weight（第 4 列）' }))
    expect(later.rows.map((r) => r.subjectId)).toEqual(['61', '62.5', '63', '64'])
    expect(() => prepareRandomization(list.rows, list.headers, { ...config, subjectIdColumn: 'weight' })).toThrow('受试者标识列存在空值')
    // Strata from the later column: four values, four strata.
    const stratified = generateRandomization(
      prepareRandomization(list.rows, list.headers, { ...config, randomizationType: 'stratified', stratumAllocationMode: 'simple', stratificationColumns: ['weight（第 4 列）'] }),
    )
    expect([...stratified.summary.strata.keys()].sort()).toEqual(['61', '62.5', '63', '64'])
  })
})

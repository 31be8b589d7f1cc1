// CSV reports carry texts from the user's files (file names, column and group names). A text that a
// spreadsheet program would run as a formula is written with a leading apostrophe; numbers, negative
// ones included, are written as they are, whatever their text begins with.
import { describe, expect, it } from 'vitest'
import { csvField, csvText } from '../../../src/reports/csv'
import { buildIvptCsv } from '../../../src/reports/ivpt/export'
import { buildIvrtModel } from '../../../src/reports/ivrt/model'
import { num, numText, row, table, type ReportModel } from '../../../src/reports/model'
import { buildPbeCsv } from '../../../src/reports/pbe/build'
import { renderReportCsvText } from '../../../src/reports/render'
import { buildTTestCsv } from '../../../src/reports/ttest/export'
import { independentTTest } from '../../../src/stats'
import { fileResult } from '../ivpt/fixtures'
import { smallResult } from '../ivrt/fixtures'
import { pbeResultItem } from '../pbe/fixtures'

/** Each first character that starts a formula, with the field a name beginning with it becomes. */
const STARTS: [string, string][] = [
  ['=', "'=1+2"],
  ['+', "'+1+2"],
  ['-', "'-1+2"],
  ['@', "'@1+2"],
  ['\t', "'\t1+2"],
  ['\r', '"\'\r1+2"'],
]

describe('CSV texts that could run as formulas', () => {
  it('gives a text an apostrophe inside the usual quoting, and leaves numbers and other texts alone', () => {
    const cases: [Parameters<typeof csvField>[0], string][] = [
      ...STARTS.map(([start, field]): [string, string] => [`${start}1+2`, field]),
      ['=HYPERLINK("http://x","y")', '"\'=HYPERLINK(""http://x"",""y"")"'],
      ['-a,b', '"\'-a,b"'],
      ['@x\ny', '"\'@x\ny"'],
      [' =1+2', ' =1+2'],
      ['a=1', 'a=1'],
      ['—', '—'],
      ["'=1", "'=1"],
      ['', ''],
      [-0.5, '-0.5'],
      [{ number: '-0.5' }, '-0.5'],
      [{ number: '+1' }, '+1'],
      [{ number: '-1,5' }, '"-1,5"'],
    ]
    for (const [input, output] of cases) expect(csvField(input), JSON.stringify(input)).toBe(output)
    expect(csvText([['-x', { number: '-1' }], [], ['=y']])).toBe("'-x,-1\n\n'=y")
  })

  it('decides by the cell: number cells stay as written, text cells are guarded', () => {
    const model: ReportModel = {
      title: '=title',
      meta: ['+meta'],
      sections: [{ blocks: [table([row([num(-0.5, '-0.5'), numText('-1.2500'), '-0.5', '@name'])])] }],
    }
    expect(renderReportCsvText(model).split('\n')).toEqual(["'=title", "'+meta", "-0.5,-1.2500,'-0.5,'@name"])
  })

  it.each(STARTS)('guards group names and file names that begin with %j in every report', (start, field) => {
    const name = `${start}1+2`
    const tTest = buildTTestCsv(
      independentTTest({ group1: [-1.5, -2.25, -0.5], group2: [0.5, -1, 1.5, 2], alpha: 0.05, group1Name: name, group2Name: 'B', variableName: name }),
      true,
    ).split('\n')
    expect(tTest).toContain(`变量,${field}`)
    expect(tTest).toContain(`组1,${field}`)
    expect(tTest).toContain(`指标,${field},B`)
    expect(tTest).toContain(`#,${field},B`)
    // negative numbers of the same report stay numbers
    expect(tTest).toContain('均值 (Mean),-1.4167,0.7500')
    expect(tTest).toContain('1,-1.5,0.5')

    const ivrt = renderReportCsvText(
      buildIvrtModel({ fileName: `${name}.csv`, testMeanSlope: '10', refMeanSlope: '11', pass: true, timestamp: '2025-06-03 09:05:07', details: smallResult() }),
    ).split('\r\n')
    expect(ivrt).toContain(`文件名,${field.replace('1+2', '1+2.csv')}`)
    expect(ivrt).toContain('TS3,11,-1,0.9699,2')

    const pbe = pbeResultItem(`${name}.xlsx`)
    const pbeLines = buildPbeCsv(pbe).split('\n')
    expect(pbeLines).toContain(`File,${field.replace('1+2', '1+2.xlsx')}`)
    expect(pbeLines).toContain('Heta(95%UpperLimit),-0.006113')
  })

  it('writes negative IVPT results as numbers', () => {
    const lines = buildIvptCsv(fileResult({ fileName: '=1+2.csv' }, { ihat: -0.05, ub: -0.01 })).split('\n')
    expect(lines[1]).toBe('AMT,0.141421,-0.05,1.608014,1.491825,1.077884,-0.01,0.920495,1.262182,未通过')
  })
})

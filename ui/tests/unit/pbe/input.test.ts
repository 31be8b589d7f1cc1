import { describe, expect, it } from 'vitest'
import { pbeDesignWarnings, toPbeInput } from '../../../src/pages/PBE/input'
import { parsePbeWorkbook, type PbeImportedFile, type PbeSheet } from '../../../src/pages/PBE/workbook'
import { TEMPLATE_HEADER, smallSheet, templateWorkbook } from './fixtures'

const fileOf = (rows: unknown[][], headers = TEMPLATE_HEADER): PbeImportedFile =>
  parsePbeWorkbook([{ name: 'S', rows: [headers, ...rows] as PbeSheet['rows'] }], 'f.xlsx')

describe('toPbeInput', () => {
  it('maps the template to 90 + 90 measurements of 3 stages, 3 batches, 10 containers', () => {
    const input = toPbeInput(parsePbeWorkbook(templateWorkbook(), 'PBE-template.xlsx'))
    expect(input.referenceData).toHaveLength(90)
    expect(input.testData).toHaveLength(90)
    expect(input.referenceData[0]).toEqual({ batch: '1', container: 1, stage: 'B', product: 'REF', measurement: 4.47 })
    expect(input.testData.at(-1)).toEqual({ batch: '3', container: 30, stage: 'E', product: 'TEST', measurement: 3.8 })
    const { referenceData: _r, testData: _t, ...counts } = input
    expect(counts).toEqual({
      stageCount: 3,
      referenceBatchCount: 3,
      testBatchCount: 3,
      referenceSamplesPerBatch: 10,
      testSamplesPerBatch: 10,
    })
    expect(pbeDesignWarnings(input)).toEqual([])
  })

  it('normalises codes, leaves out unusable rows and reads numeric texts', () => {
    const input = toPbeInput(
      fileOf([
        ['B1', 1, 'Beginning', ' R ', '2.5'],
        ['B1', 1, '初期', 'Reference', 3],
        ['B1', 2, 'b', '参比制剂', 4],
        ['B1', 3, 'Start', 'ref', 5],
        ['B1', 4, 'Stop', 'Placebo', 6],
        ['B1', 5, 'B', 'REF', 'abc'],
        ['B1', 6, 'B', 'REF', 0],
        ['B2', 1, 'B', 'T', 7],
      ]),
    )
    expect(input.referenceData.map((m) => [m.stage, m.product, m.measurement])).toEqual([
      ['B', 'REF', 2.5],
      ['B', 'REF', 3],
      ['B', 'REF', 4],
      ['S', 'REF', 5],
    ])
    expect(input.testData).toEqual([{ batch: 'B2', container: 1, stage: 'B', product: 'TEST', measurement: 7 }])
    expect(input.stageCount).toBe(2)
  })

  it.each([
    [[10, 10, 9], 10],
    [[10, 9], 10],
    [[9, 9, 10], 9],
    [[3], 3],
  ])('derives samples per batch from containers per batch %j as %i (mean, halves up)', (perBatch, expected) => {
    const rows: unknown[][] = []
    perBatch.forEach((n, b) => {
      for (let c = 1; c <= n; c++) rows.push([`B${b + 1}`, c, 'B', 'REF', 1], [`B${b + 1}`, c, 'B', 'TEST', 1])
    })
    const input = toPbeInput(fileOf(rows))
    expect([input.referenceSamplesPerBatch, input.testSamplesPerBatch]).toEqual([expected, expected])
    expect(input.referenceBatchCount).toBe(perBatch.length)
  })

  it.each([
    [[['B1', 1, 'B', 'TEST', 1]], '未找到参比制剂(REF)数据'],
    [[['B1', 1, 'B', 'REF', 1], ['B1', 1, 'B', 'Placebo', 1]], '未找到受试制剂(TEST)数据'],
    [[['B1', 1.5, 'B', 'REF', 1], ['B1', 1, 'B', 'TEST', 1]], '容器编号必须是整数，当前值: 1.5'],
    [[['B1', null, 'B', 'REF', 1], ['B1', 1, 'B', 'TEST', 1]], '容器编号必须是整数，当前值: (空)'],
    [[['B1', 3e9, 'B', 'REF', 1], ['B1', 1, 'B', 'TEST', 1]], '容器编号必须是整数'],
  ])('refuses %j with %j', (rows, message) => {
    expect(() => toPbeInput(fileOf(rows))).toThrow(message)
  })

  it('sends a row that failed only the batch or container-sign checks (the checks do not filter)', () => {
    const input = toPbeInput(fileOf([[null, -1, 'B', 'REF', 1], ['B1', 1, 'B', 'TEST', 1]]))
    expect(input.referenceData).toEqual([{ batch: '', container: -1, stage: 'B', product: 'REF', measurement: 1 }])
  })
})

describe('pbeDesignWarnings', () => {
  it('names the batches and containers that do not fill the derived counts', () => {
    const sheet = smallSheet('S', 2, 3)
    // Reference batch 2 loses container 3 entirely; test batch 1 container 2 loses stage M.
    const rows = sheet.rows.filter((r, i) => {
      if (i === 0) return true
      const [batch, container, stage, product] = r as [number, number, string, string]
      if (product === 'REF' && batch === 2 && container === 3) return false
      return !(product === 'TEST' && batch === 1 && container === 2 && stage === 'M')
    })
    const input = toPbeInput(parsePbeWorkbook([{ name: 'S', rows }], 'f.xlsx'))
    expect(input.referenceSamplesPerBatch).toBe(3) // (3 + 2) / 2 = 2.5 → 3
    expect(pbeDesignWarnings(input)).toEqual(['参比制剂批次 2 有 2 个容器 (按每批 3 个计算)', '受试制剂批次 1 容器 2 缺少阶段 M'])
  })

  it('lists at most five places per product', () => {
    const rows: unknown[][] = [['B1', 1, 'B', 'TEST', 1]]
    for (let c = 1; c <= 8; c++) rows.push(['B1', c, c === 1 ? 'E' : 'B', 'REF', 1], ['B1', c, 'M', 'REF', 1])
    const lines = pbeDesignWarnings(toPbeInput(fileOf(rows)))
    expect(lines.filter((l) => l.startsWith('参比制剂'))).toHaveLength(6)
    expect(lines).toContain('参比制剂另有 3 处不完整')
  })
})

// Workbooks as read_workbook_sheets gives them, and result items, for the PBE tests.
import type { PbeResult, WorkbookSheet } from '../../../src/api/command-bridge'
import type { PbeResultItem } from '../../../src/pages/PBE/resultItem'
import { REFERENCE_VALUES, TEST_VALUES, templateRows } from '../../../scripts/make-pbe-template.mjs'
import templateResult from './template-result.json'

export const TEMPLATE_HEADER = ['Batches', 'Container', 'Stage', 'Product', 'In vitro measurement']

/** A data sheet of the template: header, 90 rows, two empty rows (used range A1:E93). */
export function templateSheet(name: string, product: 'REF' | 'TEST'): WorkbookSheet {
  const values = product === 'REF' ? REFERENCE_VALUES : TEST_VALUES
  return { name, rows: [TEMPLATE_HEADER, ...(templateRows(product, values) as unknown[][]), [], []] as WorkbookSheet['rows'] }
}

/** The template as read: the two data sheets, then the instruction sheet. */
export function templateWorkbook(): WorkbookSheet[] {
  return [
    templateSheet('参比制剂', 'REF'),
    templateSheet('受试制剂', 'TEST'),
    { name: '使用说明', rows: [['PBE数据输入模板使用说明'], [], ['1. 数据格式说明']] },
  ]
}

/** A small balanced design: `batches` × `containers` × stages B, M, E for REF and TEST. */
export function smallSheet(name = 'Sheet1', batches = 2, containers = 2): WorkbookSheet {
  const rows: WorkbookSheet['rows'] = [TEMPLATE_HEADER.slice()]
  let value = 1
  for (const product of ['REF', 'TEST'])
    for (let b = 1; b <= batches; b++)
      for (let c = 1; c <= containers; c++)
        for (const stage of ['B', 'M', 'E']) rows.push([b, c, stage, product, (value++ % 7) + 2.5])
  return { name, rows }
}

/** A result item of the template's result (a fresh copy), with `details` and other fields changed. */
export function pbeResultItem(fileName: string, details: Partial<PbeResult> = {}, extra: Partial<PbeResultItem> = {}): PbeResultItem {
  return {
    fileName,
    sigmaR: '0.107020',
    sigmaT: '0.124013',
    scaleType: 'Reference',
    heta: '-0.006113',
    pass: true,
    timestamp: '2024-05-06 07:08:09',
    details: { ...(structuredClone(templateResult) as unknown as PbeResult), ...details },
    ...extra,
  }
}

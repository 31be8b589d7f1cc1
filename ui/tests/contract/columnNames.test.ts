// The names of a table's columns through the real import and every page that shows columns: the
// same sheet saved as CSV and as xlsx gets the same names on the t-test, randomisation, IVRT and
// PBE pages; a column without a header never takes a name that the file gives another column;
// and the import's key for a sheet column without a header is the name the pages show.
import { mkdirSync, mkdtempSync, writeFileSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import ExcelJS from 'exceljs'
import { describe, expect, it, vi } from 'vitest'
import * as bridge from '../../src/api/command-bridge'
import type { ImportValue } from '../../src/api/importTypes'
import { fileColumns } from '../../src/components/analysis/fileColumns'
import { readImportedFiles } from '../../src/composables/fileIntake'
import { subjectList } from '../../src/pages/IVPTRandomization/subjectList'
import { sheetHeaders } from '../../src/pages/IVRT/sheets'
import { readPbeFiles } from '../../src/pages/PBE/readFiles'
import { detectRowConfiguration, effectiveTable } from '../../src/pages/TTest/table'

vi.mock('../../src/framework', () => import('./nativeFramework'))

const work = mkdtempSync(join(tmpdir(), 'orlune-column-names-'))

/** A line of the table: its cells from the table's first column (null: empty), or a blank line. */
type Line = Array<string | number | null> | 'blank'

interface Table {
  what: string
  /** The sheet column of the table's first column (A = 1); a CSV file gets as many empty fields before it. */
  first?: number
  /** Commas after every CSV line, as spreadsheet programs pad them. */
  padding?: number
  lines: Line[]
  /** The names the pages show (the t-test page without a header row: "列 {column}"). */
  names: string[]
  /** The values of some columns by their name on the t-test page (under the detected header row). */
  values?: Record<string, ImportValue[]>
  /** The PBE page reads a CSV file's empty fields before the table as columns (its own reading): compared for xlsx alone. */
  pbeCsvDiffers?: boolean
}

const TABLES: Table[] = [
  {
    what: 'an empty header beside a header that reads like its made-up name',
    lines: [['a', null, '列 2'], [1, 20, 300], [2, 21, 301], [3, 22, 302]],
    names: ['a', '列 2（空表头）', '列 2'],
    values: { '列 2': [300, 301, 302], '列 2（空表头）': [20, 21, 22] },
  },
  {
    what: 'no header row',
    lines: [[5, 7, 5, 9], [1, 2, 3, 4], [1.5, 2.5, 3.5, 4.5]],
    names: ['5', '7', '5（第 3 列）', '9'],
    values: { '列 3': ['5', 3, 3.5] },
  },
  {
    what: 'a repeated header',
    lines: [['id', 'weight', 'dose', 'weight'], [1, 10, 5, 20], [2, 11, 6, 21]],
    names: ['id', 'weight', 'dose', 'weight（第 4 列）'],
    values: { weight: [10, 11], 'weight（第 4 列）': [20, 21] },
  },
  {
    what: 'a header of blanks over a column that holds values',
    lines: [['a', ' ', 'b'], [1, 'x', 2], [3, 'y', 4]],
    names: ['a', '列 2', 'b'],
  },
  {
    what: 'a title row above the table',
    lines: [['Study report', null], ['id', 'value'], [1, 2.5], [2, 3.5]],
    names: ['Study report', '列 2'],
    values: { '列 2': ['value', 2.5, 3.5] },
  },
  {
    what: 'a blank line in the data',
    lines: [['x', 'y'], [1, 2], 'blank', [3, 4]],
    names: ['x', 'y'],
    values: { y: [2, 4] },
  },
  {
    what: 'every line padded with empty fields',
    padding: 3,
    lines: [['donor', 'replicate', 'treat', 'AMT', 'Jmax'], [1, 1, 'T', 10, 2], [1, 1, 'R', 11, 3]],
    names: ['donor', 'replicate', 'treat', 'AMT', 'Jmax'],
    values: { AMT: [10, 11] },
  },
  {
    what: 'a table that does not start in the first column, with an empty header in it',
    first: 3,
    lines: [['cell_id', null, 'treat'], [1, 'n', 'T'], [2, null, 'R']],
    names: ['cell_id', '列 4', 'treat'],
    pbeCsvDiffers: true,
  },
]

const csvField = (cell: string | number | null) => {
  if (cell === null) return ''
  const text = String(cell)
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text
}

function writeCsv(dir: string, t: Table): string {
  const width = Math.max(...t.lines.map((l) => (l === 'blank' ? 0 : l.length)))
  const lead = ','.repeat((t.first ?? 1) - 1)
  const pad = ','.repeat(t.padding ?? 0)
  const text = t.lines
    .map((l) => (l === 'blank' ? '' : lead + Array.from({ length: width }, (_, i) => csvField(l[i] ?? null)).join(',') + pad))
    .join('\n')
  const path = join(dir, 'table.csv')
  writeFileSync(path, `${text}\n`)
  return path
}

async function writeXlsx(dir: string, t: Table): Promise<string> {
  const book = new ExcelJS.Workbook()
  const sheet = book.addWorksheet('Sheet1')
  t.lines.forEach((l, r) => {
    if (l === 'blank') return
    l.forEach((cell, c) => {
      if (cell !== null) sheet.getCell(r + 1, (t.first ?? 1) + c).value = cell
    })
  })
  const path = join(dir, 'table.xlsx')
  await book.xlsx.writeFile(path)
  return path
}

/** The names and values each page shows for one file. */
async function pages(path: string) {
  const [file] = await readImportedFiles([path])
  const columns = fileColumns(file)
  const table = effectiveTable(file, detectRowConfiguration(file))
  const pbe = await readPbeFiles([path])
  return {
    file,
    columns,
    table,
    names: {
      shared: columns.map((c) => c.name),
      ttest: table.columns,
      randomisation: subjectList(file).headers,
      pbe: pbe.files[0]?.headers,
    },
  }
}

describe('one naming of columns, CSV and xlsx alike', () => {
  it.each(TABLES.map((t) => [t.what, t] as const))('%s', async (_what, t) => {
    const dir = join(work, t.what.replace(/\W+/g, '-'))
    mkdirSync(dir, { recursive: true })
    const csv = await pages(writeCsv(dir, t))
    const xlsxPath = await writeXlsx(dir, t)
    const xlsx = await pages(xlsxPath)

    const detected = detectRowConfiguration(csv.file).headerRow
    expect(detectRowConfiguration(xlsx.file).headerRow).toBe(detected)
    const ttest = detected < 0 ? t.names.map((_, i) => `列 ${(t.first ?? 1) + i}`) : t.names
    for (const side of [csv, xlsx]) {
      expect(side.names.shared).toEqual(t.names)
      expect(side.names.ttest).toEqual(ttest)
      expect(side.names.randomisation).toEqual(t.names)
    }
    expect(xlsx.names.pbe).toEqual(t.names)
    if (!t.pbeCsvDiffers) expect(csv.names.pbe).toEqual(t.names)
    expect(xlsx.columns.map((c) => c.column)).toEqual(csv.columns.map((c) => c.column))

    for (const [name, values] of Object.entries(t.values ?? {})) {
      if (values.length === 0) continue
      for (const side of [csv, xlsx]) {
        const cells = side.table.column(name)
        expect(cells, name).not.toBeNull()
        expect(side.table.rowPositions.map((_, k) => cells!(k))).toEqual(values)
      }
    }

    // The import keys a sheet column without a header by the name the pages show, and the IVRT
    // page's check of the sheets names the header row the same way.
    for (const c of xlsx.columns) if (c.header === null) expect(c.key).toBe(c.name)
    const [sheet] = await bridge.readWorkbookSheetsNative(xlsxPath)
    const width = Math.max(...sheet.rows.map((r) => r.length))
    const top = Array.from({ length: width }, (_, i) => sheet.rows[0][i] ?? null)
    expect(sheetHeaders(top, sheet.firstColumn ?? 1)).toEqual(t.names)
  })

  it('a CSV file padded with empty fields answers as without them', async () => {
    const t = TABLES.find((x) => x.padding)!
    const plainDir = join(work, 'plain')
    mkdirSync(plainDir, { recursive: true })
    const [plain, padded] = await bridge.readExcelFilesNative([writeCsv(plainDir, { ...t, padding: 0 }), writeCsv(join(work, t.what.replace(/\W+/g, '-')), t)])
    expect(padded).toEqual(plain)
    expect('columns' in padded).toBe(false)
  })
})

// The randomisation page in a real browser: import a list through the (scripted) open dialog and the
// real read_excel_files, generate, export through the (scripted) save dialog and the real
// write_file, and read the written workbook back.
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import ExcelJS from 'exceljs'
import { assert, assertEqual, createRunner, screenshot } from './harness.mjs'
import { writeCsvAndXlsx } from './tableFiles.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const LIST = path.join(here, 'fixtures', 'randomization-list.csv')
const REPEATED = path.join(here, 'fixtures', 'randomization-repeated-header.csv')
const run = createRunner('randomization')

const byId = (page, id) => page.locator(`[data-testid="${id}"]`)

async function readWorkbook(file) {
  const wb = new ExcelJS.Workbook()
  await wb.xlsx.load(await readFile(file))
  const sheets = {}
  wb.eachSheet((sheet) => {
    const rows = []
    sheet.eachRow({ includeEmpty: true }, (row) => rows.push(row.values.slice(1)))
    sheets[sheet.name] = rows
  })
  return sheets
}

const outDir = await mkdtemp(path.join(tmpdir(), 'orlune-randomization-'))
const outFile = path.join(outDir, 'allocation.xlsx')

run.test(
  'import a list, generate an alternating allocation, export it and read the workbook back',
  async ({ page, host }) => {
    await byId(page, 'title').waitFor()
    assertEqual(await byId(page, 'title').textContent(), 'IVPT 随机化表格', 'title')

    await byId(page, 'choose-file').click()
    await page.waitForFunction(() => document.querySelector('[data-testid="current-file"]')?.textContent === 'randomization-list.csv')
    const open = host.calls.find((c) => c.cmd === 'plugin:dialog|open')
    assertEqual([open.args.options.title, open.args.options.multiple], ['选择随机化名单文件', false], 'open dialog options')
    assertEqual(await byId(page, 'subject-column').inputValue(), 'cell_id', 'default subject column')
    assertEqual(await page.locator('[data-testid="preview-table"] tbody tr').count(), 8, 'preview rows')

    await byId(page, 'import-next').click()
    assertEqual(await byId(page, 'stratify-donor').isChecked(), true, 'donor stratification by default')
    await screenshot(page, 'randomization-config')
    await byId(page, 'seed').fill('IVPT-20250314-093005')
    await byId(page, 'generate').click()
    await byId(page, 'preview-step').waitFor()
    assertEqual(await byId(page, 'total-subjects').textContent(), '12', 'total')
    assertEqual(await byId(page, 'strata-count').textContent(), '3', 'strata')
    const previewNumbers = await page.locator('[data-testid="result-table"] tbody tr').evaluateAll((trs) => trs.map((tr) => tr.children[3].textContent))
    await screenshot(page, 'randomization-preview')

    await byId(page, 'export-excel').click()
    await byId(page, 'dialog-message').waitFor()
    assertEqual(await byId(page, 'dialog-title').textContent(), '导出成功', 'success title')
    assertEqual(await byId(page, 'dialog-message').textContent(), 'Excel 已导出，是否在文件管理器中定位文件？', 'success message')
    const save = host.calls.find((c) => c.cmd === 'plugin:dialog|save')
    assertEqual(save.args.options, { defaultPath: 'randomization-list-randomization.xlsx', filters: [{ name: 'Excel Files', extensions: ['xlsx'] }] }, 'save dialog options')
    await byId(page, 'dialog-cancel').click()

    const sheets = await readWorkbook(outFile)
    assertEqual(Object.keys(sheets), ['随机化结果', '配置说明'], 'sheets')
    const [heading, ...rows] = sheets['随机化结果']
    assertEqual(heading, ['cell_id', 'donor', 'weight', '随机数', '排名', '分组', '分层标签', '区组号', '区组大小', '序列位置', '交替序列', '起始组'], 'result heading')
    assertEqual(rows.map((r) => r[0]), Array.from({ length: 12 }, (_, k) => `C${String(k + 1).padStart(2, '0')}`), 'input order')
    assertEqual(rows.map((r) => r[2]), Array.from({ length: 12 }, (_, k) => 28 + 3 * k), 'weights stay numbers')
    assertEqual(rows.map((r) => r[3].toFixed(6)), previewNumbers, 'random numbers as previewed')
    for (const donor of ['D1', 'D2', 'D3']) {
      const own = rows.filter((r) => r[1] === donor)
      const groups = own.map((r) => r[5])
      assert(groups[0] !== groups[1] && groups[0] === groups[2] && groups[1] === groups[3], `${donor} alternates: ${groups}`)
      assertEqual(own.map((r) => r[9]), [1, 2, 3, 4], `${donor} sequence positions`)
      assertEqual(own.map((r) => r[6]), [donor, donor, donor, donor], `${donor} stratum label`)
      assert(['T/R/T/R...', 'R/T/R/T...'].includes(own[0][10]), `${donor} pattern ${own[0][10]}`)
    }

    const about = Object.fromEntries(sheets['配置说明'].slice(1).map((r) => [r[0], r[2]]))
    assertEqual(
      [about['输入文件名'], about['随机化场景'], about['随机种子'], about['随机化类型'], about['受试者标识列'], about['分层列'], about['分箱规则'], about['提示信息']],
      ['randomization-list.csv', 'IVPT', 'IVPT-20250314-093005', '交替序列随机化', 'cell_id', 'donor', '未设置', '未设置'],
      'configuration sheet',
    )
    assert(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/.test(about['生成时间']), `export time ${about['生成时间']}`)
  },
  { path: '/ivpt-randomization', host: { dialogAnswers: [LIST, outFile] } },
)

run.test(
  'the IVRT domain; a list that cannot be read is reported and the page stays as it was',
  async ({ page }) => {
    await byId(page, 'title').waitFor()
    assertEqual(await byId(page, 'title').textContent(), 'IVRT 随机化表格', 'title')
    await byId(page, 'choose-file').click()
    await byId(page, 'dialog-message').waitFor()
    assertEqual(await byId(page, 'dialog-title').textContent(), '读取失败', 'failure title')
    const message = await byId(page, 'dialog-message').textContent()
    assert(message.startsWith('读取文件失败: ') && message.length > '读取文件失败: '.length, `failure message: ${message}`)
    assertEqual(await byId(page, 'current-file').textContent(), '尚未选择文件', 'no file')
  },
  { path: '/ivpt-randomization?domain=ivrt', host: { dialogAnswers: [path.join(outDir, 'missing.csv')] } },
)

run.test(
  'a value typed and followed at once by a click on "生成随机化结果" is taken; two groups of one name are refused',
  async ({ page }) => {
    await byId(page, 'choose-file').click()
    await page.waitForFunction(() => document.querySelector('[data-testid="current-file"]')?.textContent === 'randomization-list.csv')
    await byId(page, 'import-next').click()
    await byId(page, 'strategy-blocked').click()

    // The group count takes its value when the field is left; the third name field it adds must not
    // cost the click.
    await byId(page, 'group-count').click()
    await page.keyboard.press('Control+A')
    await page.keyboard.type('3')
    await byId(page, 'generate').click()
    await byId(page, 'preview-step').waitFor()
    assertEqual((await byId(page, 'group-counts').textContent()).split(' / ').length, 3, 'three groups on the first click')
    assertEqual(await byId(page, 'block-usage').textContent(), '6 例区组 × 2', 'the block size of three groups')

    await byId(page, 'export-previous').click()
    await byId(page, 'group-name-2').click()
    await page.keyboard.press('Control+A')
    await page.keyboard.type('受试制剂(T)')
    await byId(page, 'generate').click()
    await byId(page, 'dialog-message').waitFor()
    assertEqual(
      [await byId(page, 'dialog-title').textContent(), await byId(page, 'dialog-message').textContent()],
      ['生成失败', '第 1 组与第 2 组的名称相同（“受试制剂(T)”），请为每组填写不同的名称'],
      'duplicate names refused',
    )
    assertEqual(await byId(page, 'preview-step').count(), 0, 'no preview for the refused configuration')
  },
  { path: '/ivpt-randomization', host: { dialogAnswers: [LIST] } },
)

run.test(
  'a list with two weight columns: both shown with their own values, told apart, and the note says so',
  async ({ page }) => {
    await byId(page, 'choose-file').click()
    await page.waitForFunction(() => document.querySelector('[data-testid="current-file"]')?.textContent === 'randomization-repeated-header.csv')
    const table = (selector) => page.locator(selector).evaluateAll((trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent.trim())))
    assertEqual(await page.locator('[data-testid="preview-table"] thead th').allTextContents(), ['cell_id', 'donor', 'weight', 'weight（第 4 列）'], 'preview heading')
    const own = [
      ['C01', 'D1', '28', '1.25'],
      ['C02', 'D1', '31', '1.5'],
      ['C03', 'D2', '34', ''],
      ['C04', 'D2', '', '2.25'],
    ]
    assertEqual(await table('[data-testid="preview-table"] tbody tr'), own, 'each weight column with its own values')
    assertEqual(
      await byId(page, 'import-note').allTextContents(),
      ['提示: 第 3 列和第 4 列的表头都是 "weight"（表头重复），各列都已读取，后面的列按列号区分显示，如 "weight（第 4 列）"；如需其他名称，请改成不同的表头后重新导入'],
      'note on the repeated header',
    )
    assertEqual(
      await page.locator('[data-testid="subject-column"] option').allTextContents(),
      ['请选择一列', 'cell_id', 'donor', 'weight', 'weight（第 4 列）'],
      'subject column choices',
    )
    await screenshot(page, 'randomization-repeated-header')

    await byId(page, 'import-next').click()
    await byId(page, 'generate').click()
    await byId(page, 'preview-step').waitFor()
    const shown = await table('[data-testid="result-table"] tbody tr')
    assertEqual(shown.map((cells) => cells.slice(0, 4)), own, 'result preview keeps both weight columns')
  },
  { path: '/ivpt-randomization', host: { dialogAnswers: [REPEATED] } },
)

// An empty header beside a header that reads like its made-up name (a,,列 2), as CSV and as xlsx:
// both formats show the empty header's column as "列 2（空表头）" and the file's own "列 2" with its
// values.
const { csv: CLASH_CSV, xlsx: CLASH_XLSX } = await writeCsvAndXlsx(outDir, 'clash', [
  ['a', null, '列 2'],
  [1, 20, 300],
  [2, 21, 301],
  [3, 22, 302],
])

for (const file of [CLASH_CSV, CLASH_XLSX]) {
  run.test(
    `${path.basename(file)}: a column without a header never takes the name of the file's own column`,
    async ({ page }) => {
      await byId(page, 'choose-file').click()
      await page.waitForFunction((name) => document.querySelector('[data-testid="current-file"]')?.textContent === name, path.basename(file))
      const table = (selector) => page.locator(selector).evaluateAll((trs) => trs.map((tr) => [...tr.children].map((td) => td.textContent.trim())))
      assertEqual(await page.locator('[data-testid="preview-table"] thead th').allTextContents(), ['a', '列 2（空表头）', '列 2'], 'preview heading')
      const own = [
        ['1', '20', '300'],
        ['2', '21', '301'],
        ['3', '22', '302'],
      ]
      assertEqual(await table('[data-testid="preview-table"] tbody tr'), own, 'each column with its own values')
      assertEqual(
        await page.locator('[data-testid="subject-column"] option').allTextContents(),
        ['请选择一列', 'a', '列 2（空表头）', '列 2'],
        'subject column choices',
      )
      await byId(page, 'subject-column').selectOption('列 2')
      await byId(page, 'import-next').click()
      await byId(page, 'generate').click()
      await byId(page, 'preview-step').waitFor()
      const shown = await table('[data-testid="result-table"] tbody tr')
      assertEqual(shown.map((cells) => cells.slice(0, 3)).sort(), own, 'the result keeps every column with its own values')
    },
    { path: '/ivpt-randomization', host: { dialogAnswers: [file] } },
  )
}

await run.finish()
await rm(outDir, { recursive: true, force: true })

// File intake in a real browser: files dropped on the window are read by the real read_excel_files
// (through the test server) and listed in the page's FileList with their validation marks.
// ORLUNE_INTAKE_PATH chooses the page that shows a FileList (default /ivpt). A file with a header
// text over two columns, and one with an empty header, in the previews of the IVPT, IVRT and
// t-test pages.
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { assert, assertEqual, createRunner, screenshot } from './harness.mjs'

const run = createRunner('intake')
const PAGE = process.env.ORLUNE_INTAKE_PATH || '/ivpt'
const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), 'fixtures')
const fixture = (name) => path.join(fixtures, name)
const byId = (page, id) => page.locator(`[data-testid="${id}"]`)

async function openIntakePage(page, host) {
  await page.goto(new URL(PAGE, page.url()).href)
  await byId(page, 'file-list').waitFor()
  // the page registers its drop listeners when it is shown
  const deadline = Date.now() + 10_000
  while (![...host.listeners.values()].includes('orlune://drag-drop')) {
    if (Date.now() > deadline) throw new Error('the page never listened to file drops')
    await new Promise((r) => setTimeout(r, 20))
  }
}

const drop = (host, paths) => host.emit('orlune://drag-drop', { paths, position: { x: 400, y: 300 } })

async function listedRows(page) {
  return page.$$eval('[data-testid="file-row"]', (rows) =>
    rows.map((r) => ({
      name: r.querySelector('[data-testid="file-row-name"]')?.textContent?.trim(),
      count: r.querySelector('[data-testid="file-row-count"]')?.textContent?.trim(),
      mark: r.querySelector('[data-testid="file-row-mark"]')?.getAttribute('data-mark') ?? null,
      active: r.getAttribute('data-active'),
    })),
  )
}

run.test('a drop of two CSV files and a .docx lists the two files with their marks, the last selected', async ({ page, host }) => {
  await openIntakePage(page, host)
  assertEqual((await byId(page, 'file-list-empty').innerText()).split('\n').map((s) => s.trim()).filter(Boolean), ['暂无文件', '点击或拖拽文件到此处'], 'empty list')

  await host.emit('orlune://drag-over', { paths: [fixture('intake-valid.csv')], position: { x: 400, y: 300 } })
  await drop(host, [fixture('intake-valid.csv'), fixture('notes.docx'), fixture('intake-row-errors.csv')])
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="file-row"]').length === 2)
  await byId(page, 'file-list-loading').waitFor({ state: 'detached' })
  assertEqual(
    await listedRows(page),
    [
      { name: 'intake-valid.csv', count: '4 行数据', mark: 'valid', active: 'false' },
      { name: 'intake-row-errors.csv', count: '3 行数据', mark: 'warning', active: 'true' },
    ],
    'listed files',
  )
  assertEqual(await byId(page, 'dialog').count(), 0, 'no message')
  await screenshot(page, 'intake-two-files')

  // the same file again, with one that cannot be read: the duplicate is skipped with a warning
  await drop(host, [fixture('intake-valid.csv'), fixture('missing.csv')])
  await byId(page, 'dialog-message').waitFor()
  const shown = [await byId(page, 'dialog-title').textContent(), await byId(page, 'dialog-message').textContent()]
  // pages without a partial-failure warning go straight to the duplicate warning
  if (PAGE === '/ivpt' || shown[0] === '部分文件读取失败') {
    assertEqual(shown[1], '成功读取 1 个文件,1 个文件读取失败:\nmissing.csv', 'partial failure of a drop')
    await byId(page, 'dialog-confirm').click()
  }
  await page.waitForFunction(() => document.querySelector('[data-testid="dialog-title"]')?.textContent === '文件已存在')
  assertEqual(await byId(page, 'dialog-message').textContent(), '以下文件已存在，已跳过:\nintake-valid.csv', 'duplicate warning')
  await byId(page, 'dialog-confirm').click()
  assertEqual((await listedRows(page)).length, 2, 'files after the duplicate drop')
})

run.test(
  'files added through the open dialog are listed; other dropped types warn; remove and clear',
  async ({ page, host }) => {
    await openIntakePage(page, host)
    await drop(host, [fixture('notes.docx')])
    await byId(page, 'dialog-message').waitFor()
    assertEqual([await byId(page, 'dialog-title').textContent(), await byId(page, 'dialog-message').textContent()], ['文件类型错误', '请拖放 Excel、ODS 或 CSV 文件（.xlsx, .xlsm, .xlam, .xlsb, .xls, .xla, .ods, .csv）'], 'type warning')
    await byId(page, 'dialog-confirm').click()

    await byId(page, 'file-list-add').click()
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="file-row"]').length === 2)
    const open = host.calls.find((c) => c.cmd === 'plugin:dialog|open')
    assertEqual(open.args.options, { multiple: true, filters: [{ name: 'Excel Files', extensions: ['xlsx', 'xlsm', 'xlam', 'xlsb', 'xls', 'xla', 'ods', 'csv'] }] }, 'open dialog options')
    const last = byId(page, 'file-row').nth(1)
    await last.hover()
    await last.locator('[data-testid="file-row-remove"]').click()
    assertEqual(await listedRows(page), [{ name: 'intake-valid.csv', count: '4 行数据', mark: 'valid', active: 'true' }], 'after removing the selected last file')

    await byId(page, 'file-list-clear').click()
    assertEqual(await byId(page, 'dialog-message').textContent(), '确定要清空所有 1 个文件吗?', 'clear question')
    await byId(page, 'dialog-confirm').click()
    await byId(page, 'file-list-empty').waitFor()
  },
  { host: { dialogAnswers: [[fixture('intake-valid.csv'), fixture('intake-row-errors.csv')]] } },
)

// A header text over two columns: the import's rows keyed by header text hold the first column's
// value; the pages that show every column (IVRT, t-test) show both, each with its own values.
const work = await mkdtemp(path.join(tmpdir(), 'orlune-intake-'))
const REPEATED = path.join(work, '重复表头.csv')
await writeFile(REPEATED, 'cell_id,treat,time,release,release\n1,T,0.5,10.5,99.5\n1,T,1,22.3,98.3\n')
const EMPTY_HEADER = path.join(work, '空表头.csv')
await writeFile(EMPTY_HEADER, 'cell_id,treat,,time,release\n1,T,x,0.5,10.5\n1,T,y,1,22.3\n')
// The import's notes, about its keyed rows (the IVPT page and the IVRT long layout read by name).
const REPEATED_NOTE = '提示: 第 4 列和第 5 列的表头都是 "release"（表头重复），只读取了第 4 列；如需读取其他列，请改成不同的表头后重新导入'
const EMPTY_NOTE = '提示: 第 3 列的表头为空，未读取该列；如需读取，请填写表头后重新导入'
// The t-test page's notes, about the columns it shows.
const SHOWN_REPEATED_NOTE =
  '提示: 第 4 列和第 5 列的表头都是 "release"（表头重复），各列都已读取，后面的列按列号区分显示，如 "release（第 5 列）"；如需其他名称，请改成不同的表头后重新导入'
const SHOWN_EMPTY_NOTE = '提示: 第 3 列的表头为空，该列显示为 "列 3"；如需其他名称，请填写表头后重新导入'

/** The column headings of a windowed preview table (their own text, without tags), and its first row. */
const previewTable = (page, id) =>
  byId(page, id).evaluate((table) => ({
    headings: [...table.querySelectorAll('thead th')].map((th) => (th.querySelector('[data-testid="ttest-preview-column"]')?.firstChild ?? th).textContent.trim()),
    first: [...(table.querySelector('tbody tr[data-windowed-row]')?.querySelectorAll('td') ?? [])].map((td) => td.textContent.trim()),
  }))

/** Opens a page and reads the files through its add button. */
async function importOn(page, host, route, paths, addButton) {
  await page.goto(new URL(route, page.url()).href)
  host.dialogAnswers.push(paths)
  await byId(page, addButton).click()
}

run.test('a header text over two columns: the IVPT preview shows the first column, the IVRT and t-test previews both', async ({ page, host }) => {
  await importOn(page, host, '/ivpt', [REPEATED], 'file-list-add')
  await byId(page, 'ivpt-preview-table').waitFor()
  const ivpt = await previewTable(page, 'ivpt-preview-table')
  assertEqual([ivpt.headings, ivpt.first.slice(2)], [['#', '状态', 'cell_id', 'treat', 'time', 'release'], ['1', 'T', '0.5', '10.5']], 'IVPT preview (after the row number and status)')

  await importOn(page, host, '/ivrt', [REPEATED], 'file-list-add')
  await byId(page, 'ivrt-preview-table').waitFor()
  assertEqual(
    await previewTable(page, 'ivrt-preview-table'),
    { headings: ['cell_id', 'treat', 'time', 'release', 'release（第 5 列）'], first: ['1', 'T', '0.5', '10.5', '99.5'] },
    'IVRT preview',
  )

  await importOn(page, host, '/ttest', [REPEATED], 'ttest-add-file')
  await byId(page, 'ttest-preview-table').waitFor()
  assert((await byId(page, 'ttest-file-row').innerText()).includes('2 行数据 · 5 列'), 'the t-test file list counts five columns')
  const ttest = await previewTable(page, 'ttest-preview-table')
  assertEqual(
    [ttest.headings, ttest.first.slice(1)],
    [['行角色', '#', 'cell_id', 'treat', 'time', 'release', 'release（第 5 列）'], ['1', 'cell_id', 'treat', 'time', 'release', 'release']],
    't-test raw grid with the header cells as header row (after the row buttons)',
  )
  // The first data row as header row: every column keeps its own values.
  await byId(page, 'ttest-preview-table').locator('tbody tr[data-windowed-row]').nth(1).getByTitle('设为表头行').click()
  await page.waitForFunction(() => document.querySelector('[data-testid="ttest-preview-column"]')?.firstChild?.textContent?.trim() === '1')
  assertEqual((await previewTable(page, 'ttest-preview-table')).headings, ['行角色', '#', '1', 'T', '0.5', '10.5', '99.5'], 't-test raw grid with a data row as header row')
})

// Each page's notes say what that page reads: the import's notes where the page reads the keyed
// rows (IVPT, the IVRT long layout), the page's own where it shows every column (t-test).
run.test('the notes on a repeated and an empty header agree with what each page reads', async ({ page, host }) => {
  const ivptNotes = () => byId(page, 'ivpt-preview-header-box').locator('li').allInnerTexts()
  await importOn(page, host, '/ivpt', [REPEATED, EMPTY_HEADER], 'file-list-add')
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="file-row"]').length === 2)
  await byId(page, 'ivpt-preview-header-box').waitFor()
  assert((await ivptNotes()).includes(EMPTY_NOTE), `IVPT notes of the empty header: ${await ivptNotes()}`)
  await byId(page, 'file-row').first().click()
  await page.waitForFunction((note) => [...document.querySelectorAll('[data-testid="ivpt-preview-header-box"] li')].some((li) => li.textContent === note), REPEATED_NOTE)

  for (const [route, addButton, row, empty, repeated] of [
    ['/ivrt', 'file-list-add', 'file-row', EMPTY_NOTE, REPEATED_NOTE],
    ['/ttest', 'ttest-add-file', 'ttest-file-row', SHOWN_EMPTY_NOTE, SHOWN_REPEATED_NOTE],
  ]) {
    await importOn(page, host, route, [REPEATED, EMPTY_HEADER], addButton)
    await page.waitForFunction((id) => document.querySelectorAll(`[data-testid="${id}"]`).length === 2, row)
    await byId(page, 'import-notes').waitFor()
    assertEqual(await byId(page, 'import-note').allInnerTexts(), [empty], `${route}: notes of the empty header`)
    await byId(page, row).first().click()
    await page.waitForFunction((note) => document.querySelector('[data-testid="import-note"]')?.textContent === note, repeated)
    assertEqual(await byId(page, 'import-note').allInnerTexts(), [repeated], `${route}: notes of the repeated header`)
  }
})

await run.finish()
await rm(work, { recursive: true, force: true })

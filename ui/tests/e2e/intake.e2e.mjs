// File intake in a real browser: files dropped on the window are read by the real read_excel_files
// (through the test server) and listed in the page's FileList with their validation marks.
// ORLUNE_INTAKE_PATH chooses the page that shows a FileList (default /ivpt).
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { assertEqual, createRunner, screenshot } from './harness.mjs'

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

await run.finish()

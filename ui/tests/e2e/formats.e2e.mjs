// Every format the import reads is reachable from the page: an .ods and an .xlsb workbook chosen in
// the open dialog, and dropped on the window, are read by the real read_excel_files and listed on
// the t-test page; the drag overlay and the wrong-type warning name the same list of formats.
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { assertEqual, createRunner, screenshot } from './harness.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const workbook = (name) => path.resolve(here, '../../../tests/native/import/data', name)
const FORMATS = ['xlsx', 'xlsm', 'xlam', 'xlsb', 'xls', 'xla', 'ods', 'csv']
const LIST = FORMATS.map((f) => `.${f}`).join(', ')

const run = createRunner('formats')
const byId = (page, id) => page.locator(`[data-testid="${id}"]`)

const listedNames = (page) =>
  page.$$eval('[data-testid="ttest-file-row"]', (rows) => rows.map((r) => r.querySelector('.truncate')?.textContent?.trim()))

async function waitForDropListener(host) {
  const deadline = Date.now() + 10_000
  while (![...host.listeners.values()].includes('orlune://drag-drop')) {
    if (Date.now() > deadline) throw new Error('the page never listened to file drops')
    await new Promise((r) => setTimeout(r, 20))
  }
}

run.test(
  'an .ods and an .xlsb workbook chosen in the open dialog are listed',
  async ({ page, host }) => {
    await byId(page, 'ttest-add-file').click()
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="ttest-file-row"]').length === 2)
    assertEqual(await listedNames(page), ['ivpt.ods', 'ivpt.xlsb'], 'listed files')
    const open = host.calls.find((c) => c.cmd === 'plugin:dialog|open')
    assertEqual(open.args.options, { multiple: true, filters: [{ name: 'Excel Files', extensions: FORMATS }] }, 'open dialog filter')
    assertEqual(await byId(page, 'dialog').count(), 0, 'no message')
  },
  { path: '/ttest', host: { dialogAnswers: [[workbook('ivpt.ods'), workbook('ivpt.xlsb')]] } },
)

run.test(
  'an .ods and an .xlsb workbook dropped on the window are listed; a .docx alone is refused by name of the formats',
  async ({ page, host }) => {
    await byId(page, 'ttest-file-panel').waitFor()
    await waitForDropListener(host)

    await host.emit('orlune://drag-over', { paths: [workbook('odd.ods')], position: { x: 400, y: 300 } })
    await byId(page, 'ttest-drop-overlay').waitFor()
    assertEqual((await byId(page, 'ttest-drop-overlay').innerText()).split(/\n+/), ['释放鼠标以上传文件', `支持 ${LIST} 格式文件`], 'overlay')
    await screenshot(page, 'formats-drop-overlay')

    await host.emit('orlune://drag-drop', { paths: [workbook('odd.ods'), workbook('odd.xlsb')], position: { x: 400, y: 300 } })
    await page.waitForFunction(() => document.querySelectorAll('[data-testid="ttest-file-row"]').length === 2)
    assertEqual(await listedNames(page), ['odd.ods', 'odd.xlsb'], 'dropped files')

    await host.emit('orlune://drag-drop', { paths: ['/tmp/notes.docx'], position: { x: 400, y: 300 } })
    await byId(page, 'dialog-message').waitFor()
    assertEqual(
      [await byId(page, 'dialog-title').textContent(), await byId(page, 'dialog-message').textContent()],
      ['文件类型错误', `请拖放 Excel、ODS 或 CSV 文件（${LIST}）`],
      'wrong-type warning',
    )
  },
  { path: '/ttest' },
)

await run.finish()

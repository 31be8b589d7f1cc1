// The page frame in a real browser: navigation, reloads on routes, history persistence, the About
// panel, the start-up placement, and screenshots of the dashboard and the history page.
import { assert, assertEqual, createRunner, screenshot, waitForStart } from './harness.mjs'

const run = createRunner('frame')

const MENU = [
  ['工作台', '/dashboard', 'dashboard-banner'],
  ['IVPT 计算', '/ivpt', null],
  ['IVRT 计算', '/ivrt', null],
  ['PBE 计算', '/pbe', null],
  ['T检验', '/ttest', null],
  ['历史记录', '/history', 'history-total'],
]

const record = (i, over = {}) => ({
  id: `seed${i}`,
  type: ['IVPT', 'IVRT', 'PBE', 'TTest'][i % 4],
  name: `样品数据_${i}.xlsx`,
  status: '已完成',
  fileNames: [`样品数据_${i}.xlsx`],
  filePaths: [`/data/样品数据_${i}.xlsx`],
  resultData: [{}],
  resultCount: 1,
  createdAt: new Date(Date.now() - i * 37 * 60_000).toISOString(),
  ...over,
})

async function seedHistory(page, records) {
  await page.evaluate((text) => localStorage.setItem('calculation-history', text), JSON.stringify(records))
  await page.reload()
  await page.waitForSelector('[data-testid="side-menu"]')
}

const testIds = (page, id) => page.locator(`[data-testid="${id}"]`)

run.test('start: "/" shows the dashboard; the window is sized 1200 x 800, centred, then shown', async ({ page, host }) => {
  assertEqual(new URL(page.url()).pathname, '/dashboard', 'start route')
  await testIds(page, 'dashboard-banner').waitFor()
  assertEqual(host.windowOps().filter((op) => op !== 'available_monitors'), ['set_size', 'center', 'show'], 'first-start placement')
  const setSize = host.calls.find((c) => c.cmd === 'plugin:window|set_size')
  assertEqual(setSize.args.value, { Logical: { width: 1200, height: 800 } }, 'default size')
  assertEqual([host.window.x, host.window.y], [360, 140], 'centred on the 1920 x 1080 monitor')
})

run.test('every menu entry navigates to its page and is the only active one', async ({ page }) => {
  for (const [label, path, marker] of MENU) {
    await page.getByRole('link', { name: label }).click()
    await page.waitForURL((u) => u.pathname === path)
    // the analysis pages belong to their own suites: here they only have to show up
    await page.locator(marker ? `[data-testid="${marker}"]` : '[data-testid="page-area"] > *').first().waitFor()
    const active = await page.locator('[data-active="true"]').allTextContents()
    assertEqual(active.map((t) => t.trim()), [label], `active entry on ${path}`)
  }
})

run.test('a reload on /history shows the history page', async ({ page }) => {
  await page.getByRole('link', { name: '历史记录' }).click()
  await page.waitForURL('**/history')
  await page.reload()
  await testIds(page, 'history-total').waitFor()
  assertEqual((await page.locator('h1').textContent()).trim(), '历史记录', 'heading after reload')
  assertEqual((await testIds(page, 'history-empty').innerText()).split('\n')[0], '暂无历史记录', 'empty history')
})

run.test('history survives a reload, deletions too; the locate button shows only with a path', async ({ page }) => {
  await seedHistory(page, [record(0), record(1, { filePaths: undefined }), record(2)])
  await page.goto(new URL('/history', page.url()).href)
  await testIds(page, 'history-row').first().waitFor()
  assertEqual(await testIds(page, 'history-row').count(), 3, 'rows before')
  assertEqual(await testIds(page, 'row-locate').count(), 2, 'locate buttons (records with a path)')

  const row = testIds(page, 'history-row').filter({ hasText: '样品数据_1.xlsx' })
  await row.hover()
  await row.locator('[data-testid="row-delete"]').click()
  assertEqual(await testIds(page, 'dialog-message').textContent(), '确定要删除"样品数据_1.xlsx"的计算记录吗？删除后无法恢复。', 'question')
  await testIds(page, 'dialog-confirm').click()
  await page.waitForFunction(() => document.querySelectorAll('[data-testid="history-row"]').length === 2)

  await page.reload()
  await testIds(page, 'history-row').first().waitFor()
  const names = await testIds(page, 'history-name').allTextContents()
  assertEqual(names, ['样品数据_0.xlsx', '样品数据_2.xlsx'], 'rows after reload (newest first)')
  assertEqual((await testIds(page, 'history-total').textContent()).trim(), '2 条', 'total')
})

run.test('the About panel shows the host version v0.2.2', async ({ page }) => {
  await testIds(page, 'about-button').click()
  assertEqual((await testIds(page, 'about-version').textContent()).trim(), 'v0.2.2', 'version')
  assert((await testIds(page, 'about-panel').innerText()).includes('Vantrel Orlune'), 'title')
  await testIds(page, 'about-close').click()
  assertEqual(await testIds(page, 'about-panel').count(), 0, 'closed')
})

run.test(
  'a failed version query shows 未知',
  async ({ page }) => {
    await testIds(page, 'about-button').click()
    assertEqual((await testIds(page, 'about-version').textContent()).trim(), '未知', 'version')
  },
  { host: { versionError: 'no version' } },
)

run.test('a stored placement is restored before the window shows; moves and resizes are saved', async ({ page, host }) => {
  await page.evaluate(() =>
    localStorage.setItem('window-state', JSON.stringify({ width: 1000, height: 700, x: 50, y: 40, maximized: false })),
  )
  host.calls.length = 0
  host.window.visible = false
  await page.reload()
  await waitForStart(page, host)
  assertEqual(host.windowOps(), ['available_monitors', 'set_position', 'set_size', 'show'], 'restore order')
  assertEqual([host.window.x, host.window.y, host.window.width, host.window.height], [50, 40, 1000, 700], 'restored bounds')

  Object.assign(host.window, { x: 300, y: 200, width: 1100, height: 720 })
  // Tracking starts once the restore has finished; on a loaded machine the page may subscribe a
  // little after the window shows, so the events are sent again until a save happens.
  for (let attempt = 0; ; attempt++) {
    await host.emit('orlune://move', { x: 300, y: 200 })
    await host.emit('orlune://resize', { width: 1100, height: 720 })
    const saved = await page
      .waitForFunction(() => JSON.parse(localStorage.getItem('window-state')).x === 300, null, { timeout: 2000 })
      .then(() => true, () => false)
    if (saved) break
    if (attempt === 9) throw new Error('moves and resizes were never saved')
  }
  const saved = await page.evaluate(() => JSON.parse(localStorage.getItem('window-state')))
  assertEqual(saved, { width: 1100, height: 720, x: 300, y: 200, maximized: false }, 'saved state')
})

run.test('the copy menu opens on selected text only, copies it, and a click closes it', async ({ page, browser }) => {
  const heading = page.locator('h1').first()
  await heading.click({ button: 'right' })
  assertEqual(await testIds(page, 'context-menu').count(), 0, 'no menu without a selection')
  await heading.selectText()
  await heading.click({ button: 'right', position: { x: 5, y: 5 } })
  await testIds(page, 'context-menu').waitFor()
  await page.mouse.click(5, 790)
  assertEqual(await testIds(page, 'context-menu').count(), 0, 'closed by a click')

  await browser.context.grantPermissions(['clipboard-read', 'clipboard-write'])
  await heading.selectText()
  await heading.click({ button: 'right', position: { x: 5, y: 5 } })
  await page.getByText('复制', { exact: true }).click()
  assertEqual(await testIds(page, 'context-menu').count(), 0, 'closed after copying')
  assertEqual(await page.evaluate(() => navigator.clipboard.readText()), '欢迎回来, 研究员', 'copied text')
})

run.test('the test server relays page messages to the real dispatcher', async ({ page }) => {
  const reply = await page.evaluate(async () => {
    const r = await fetch('/invoke', { method: 'POST', body: '5\nj\n"no_such_command"\n{}' })
    return r.json()
  })
  assertEqual(reply, { id: 5, ok: false, error: 'Command no_such_command not found' }, 'unknown command')
})

run.test('screenshots of the dashboard and the history page', async ({ page }) => {
  await seedHistory(
    page,
    Array.from({ length: 7 }, (_, i) => record(i, { resultCount: i + 1, status: i === 2 ? '已导出' : '已完成' })),
  )
  await page.goto(new URL('/dashboard', page.url()).href)
  await testIds(page, 'recent-list').waitFor()
  assertEqual(await testIds(page, 'history-row').count(), 5, 'dashboard shows the five newest')
  await page.evaluate(() => document.fonts.ready)
  console.log(`  screenshot: ${await screenshot(page, 'dashboard')}`)
  await page.getByRole('link', { name: '历史记录' }).click()
  await testIds(page, 'history-list').waitFor()
  assertEqual(await testIds(page, 'history-row').count(), 7, 'history shows all')
  await page.evaluate(() => document.fonts.ready)
  console.log(`  screenshot: ${await screenshot(page, 'history')}`)
})

await run.finish()

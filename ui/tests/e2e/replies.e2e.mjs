// Command replies reach the page as JSON.parse of their text gives them, whatever their size: a
// CSV with a column headed "__proto__" is imported by the real read_excel_files, once in a reply
// that travels inside its envelope and once in one that the page fetches and assembles in slices,
// and the t-test page shows that column with its cells and offers it for the analysis; a test of
// that column runs, draws its charts and reopens from the history.
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { assert, assertEqual, byTestId, createRunner } from './harness.mjs'

const run = createRunner('replies')

const work = await mkdtemp(path.join(tmpdir(), 'orlune-replies-'))
const values = (n) => Array.from({ length: n }, (_, i) => (i === 1 ? '' : String(1 + (i % 4) * 0.5)))
const cases = [
  { name: 'small.csv', rows: 3, road: 'json', label: 'a small reply, parsed from its envelope' },
  { name: 'large.csv', rows: 60, road: 'fetch', label: 'a large reply, fetched and assembled in slices' },
]
for (const c of cases) {
  c.path = path.join(work, c.name)
  const cells = values(c.rows)
  await writeFile(c.path, ['__proto__,组别', ...cells.map((v, i) => `${v},${i % 2 ? 'A' : 'B'}`)].join('\n') + '\n')
}

for (const c of cases) {
  run.test(
    `${c.label}, keeps the column "__proto__"`,
    async ({ page }) => {
      const invoked = page.waitForResponse((r) => r.url().endsWith('/invoke'))
      await byTestId(page, 'ttest-add-file').click()
      await byTestId(page, 'ttest-file-row').first().waitFor()
      const envelope = await (await invoked).json()
      assert(envelope.ok && c.road in envelope, `the reply came by ${c.road}: ${JSON.stringify(envelope).slice(0, 200)}`)

      const column = byTestId(page, 'ttest-analysis-column').locator('[data-select-button]')
      assertEqual((await column.innerText()).trim(), '__proto__', 'the numeric column offered for the analysis')
      assertEqual(await byTestId(page, 'ttest-preview-column').allInnerTexts(), ['__proto__(分析)', '组别'], 'preview headings')
      const cells = await page.$$eval('[data-testid="ttest-preview-row"]', (rows) =>
        rows.slice(0, 4).map((r) => [...r.querySelectorAll('td')].slice(-2).map((td) => td.textContent.trim())),
      )
      assertEqual(cells, [['__proto__', '组别'], ['1', 'B'], ['', 'A'], ['2', 'B']], 'the first rows of the preview')
    },
    { path: '/ttest', host: { dialogAnswers: [[c.path]] } },
  )
}

// The result view draws the column's name on its chart axes: the run, its charts and the run
// reopened from the history go through with no page error and leave Object.prototype as it was.
async function resultDrawn(page) {
  const view = byTestId(page, 'ttest-result-view')
  await view.waitFor()
  await page.locator('[data-chart] canvas').nth(2).waitFor()
  // a few frames of the charts' animations
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => requestAnimationFrame(done)))))
  assertEqual(await page.evaluate(() => Object.getOwnPropertyNames(Object.prototype).filter((k) => ['next', 'prev', 'key', 'value'].includes(k))), [], 'own names added to Object.prototype')
  return (await view.locator('[data-subtitle]').textContent()).trim()
}

run.test(
  'a one-sample test of the column "__proto__" shows its result and charts, and reopens from the history',
  async ({ page }) => {
    await byTestId(page, 'ttest-add-file').click()
    await byTestId(page, 'ttest-file-row').first().waitFor()
    await byTestId(page, 'ttest-run').click()
    const dialog = byTestId(page, 'dialog')
    await dialog.waitFor()
    assertEqual(await byTestId(page, 'dialog-title').textContent(), '部分数据未参与计算', 'the blank cell is named')
    await byTestId(page, 'dialog-confirm').click()
    assertEqual(await resultDrawn(page), '变量: __proto__ | 检验值 μ₀ = 0 | α = 0.05', 'subtitle of the run')

    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')))
    assertEqual(stored.map((r) => r.resultData[0].variableName), ['__proto__'], 'the stored variable')
    await page.goto(new URL(`/ttest?historyId=${stored[0].id}`, page.url()).href)
    assertEqual(await resultDrawn(page), '变量: __proto__ | 检验值 μ₀ = 0 | α = 0.05', 'subtitle of the reopened run')
  },
  { path: '/ttest', host: { dialogAnswers: [[cases[0].path]] } },
)

await run.finish()
await rm(work, { recursive: true, force: true })

// Command replies reach the page as JSON.parse of their text gives them, whatever their size: a
// CSV with a column headed "__proto__" is imported by the real read_excel_files, once in a reply
// that travels inside its envelope and once in one that the page fetches and assembles in slices,
// and the t-test page shows that column with its cells and offers it for the analysis.
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { assert, assertEqual, createRunner } from './harness.mjs'

const run = createRunner('replies')
const byTestId = (page, id) => page.locator(`[data-testid="${id}"]`)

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

await run.finish()
await rm(work, { recursive: true, force: true })

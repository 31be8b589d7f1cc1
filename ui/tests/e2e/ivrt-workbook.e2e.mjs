// The IVRT page with the downloaded template as a user fills it in, in a real browser at the
// program's default window size (1200 × 800) with the real read_excel_files,
// read_workbook_sheets and calculate_ivrt: a study typed into the long sheet while the wide example
// is left in place is refused, naming both sheets, and gives no result; the same workbook with the
// wide sheet deleted gives the study's numbers (derived independently by
// fixtures/derive-ivrt-study.py). On the way: the example lines of the empty page fit their boxes,
// the preview shows which sheet the import read, and the interval bar's band label is clear of the
// interval drawn over the band.
import { mkdtemp, readFile, rm } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import ExcelJS from 'exceljs'
import { answerDialog, assert, assertEqual, byTestId, createRunner, screenshot } from './harness.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))

const work = await mkdtemp(path.join(tmpdir(), 'orlune-ivrt-workbook-'))
const TEMPLATE = path.join(work, 'ivrt-template.xlsx')
const STUDY = path.join(work, '溶出研究.xlsx')
const expected = JSON.parse(await readFile(path.join(here, 'fixtures', 'ivrt-study-expected.json'), 'utf8'))

/** The lines of the study: cell, label, time, release. */
async function studyLines() {
  const csv = (await readFile(path.join(here, 'fixtures', 'ivrt-study-long.csv'), 'utf8')).trim().split('\n')
  return csv.slice(1).map((line) => line.split(',').map((v, i) => (i === 1 ? v : Number(v))))
}

const closeMessage = (page, button = 'dialog-confirm') => answerDialog(page, button)

const intersects = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height

const run = createRunner('ivrt-workbook')

run.test(
  'the template with the long sheet filled and the wide example left is refused; without the wide sheet it gives the study',
  async ({ page, host }) => {
    await page.setViewportSize({ width: 1200, height: 800 })

    // The empty page: every example line inside its box.
    await byTestId(page, 'ivrt-preview-empty').waitFor()
    const examples = await page.$$eval('[data-testid="ivrt-examples"] pre', (pres) =>
      pres.map((pre) => {
        const box = pre.getBoundingClientRect()
        const outer = pre.parentElement.getBoundingClientRect()
        const preview = document.querySelector('[data-testid="ivrt-preview-empty"]').getBoundingClientRect()
        return {
          scrolls: pre.scrollWidth > pre.clientWidth,
          inside: box.left >= outer.left && box.right <= outer.right && outer.left >= preview.left && outer.right <= preview.right,
        }
      }),
    )
    assertEqual(examples, [{ scrolls: false, inside: true }, { scrolls: false, inside: true }], 'example lines fit their boxes')

    // The downloaded template, its long sheet filled with the study, the wide example left.
    host.dialogAnswers.push(TEMPLATE)
    await byTestId(page, 'IVRT-template').click()
    assertEqual((await closeMessage(page)).title, '下载成功', 'template saved')
    const book = new ExcelJS.Workbook()
    await book.xlsx.load(await readFile(TEMPLATE))
    const long = book.getWorksheet('长格式模板')
    const lines = await studyLines()
    assert(lines.length > long.actualRowCount - 1, 'the study is longer than the example it replaces')
    lines.forEach((line, i) => (long.getRow(i + 2).values = line))
    await book.xlsx.writeFile(STUDY)

    host.dialogAnswers.push([STUDY])
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'ivrt-preview-refusal').waitFor()
    const refusal =
      '文件 溶出研究.xlsx 中有 2 个工作表含有 IVRT 数据：“宽格式模板”、“长格式模板”。程序只读取第一个工作表，无法确定应计算哪一个，因此未计算此文件。' +
      '请删除或清空不使用的工作表，只保留一个含数据的工作表并将它放在最前面，然后从文件列表中移除此文件并重新导入。'
    assert((await byTestId(page, 'ivrt-preview-refusal').innerText()).includes(refusal), 'the preview says why the file will not be calculated')
    assertEqual(
      await byTestId(page, 'import-note').allInnerTexts(),
      ["提示: 此工作簿有 3 个工作表,只读取了第一个工作表 '宽格式模板'; 要导入其他工作表,请将其移到最前面后重新导入"],
      'import notes of the template',
    )

    await byTestId(page, 'IVRT-run').click()
    assertEqual(Object.values(await closeMessage(page)), ['多个数据工作表', refusal], 'run refused')
    await byTestId(page, 'IVRT-empty-results').waitFor()
    assertEqual(await page.evaluate(() => localStorage.getItem('calculation-history')), null, 'no history entry')

    // The user deletes the wide sheet and imports the file again.
    book.removeWorksheet(book.getWorksheet('宽格式模板').id)
    await book.xlsx.writeFile(STUDY)
    await byTestId(page, 'IVRT-tab-input').click()
    await byTestId(page, 'file-row').hover()
    await byTestId(page, 'file-row-remove').click()
    host.dialogAnswers.push([STUDY])
    await byTestId(page, 'file-list-add').click()
    await page.waitForFunction(() => document.querySelector('[data-testid="ivrt-preview-count"]')?.textContent === '78 行数据')
    assertEqual(await byTestId(page, 'ivrt-preview-refusal').count(), 0, 'no refusal with one data sheet')
    assertEqual(
      await byTestId(page, 'import-note').allInnerTexts(),
      ["提示: 此工作簿有 2 个工作表,只读取了第一个工作表 '长格式模板'; 要导入其他工作表,请将其移到最前面后重新导入"],
      'import notes after the wide sheet was deleted',
    )

    await byTestId(page, 'IVRT-run').click()
    const detail = byTestId(page, 'ivrt-result-detail')
    await detail.waitFor()
    const cv = await byTestId(page, 'ivrt-cv').allInnerTexts()
    assertEqual(
      [
        await byTestId(page, 'ivrt-lower-rank').innerText(),
        await byTestId(page, 'ivrt-upper-rank').innerText(),
        (await byTestId(page, 'ivrt-interval').innerText()).trim(),
        (await byTestId(page, 'ivrt-mean-ratio').innerText()).trim(),
        cv.map((t) => t.split('\n')[1]),
        (await byTestId(page, 'ivrt-test-slopes').locator('[data-testid="ivrt-slope-row"]').first().locator('td').allInnerTexts()).map((t) => t.trim()),
        (await byTestId(page, 'ivrt-test-slopes').locator('[data-testid="ivrt-slope-row"]').count()),
        (await byTestId(page, 'ivrt-ref-slopes').locator('[data-testid="ivrt-slope-row"]').count()),
      ],
      [
        `第 ${expected.ranks[0]} 个`,
        `第 ${expected.ranks[1]} 个`,
        expected.interval,
        expected.meanRatio,
        [expected.testCv, expected.refCv],
        expected.firstTestCell,
        ...expected.cells,
      ],
      'the study in detail',
    )

    // The band's label is drawn clear of the interval and its end dots (the interval covers the
    // middle of the band, where the label is).
    const bar = byTestId(page, 'ivrt-interval-bar')
    await bar.scrollIntoViewIfNeeded()
    const label = await byTestId(page, 'ivrt-band-label').boundingBox()
    const drawn = [await byTestId(page, 'ivrt-interval-fill').boundingBox(), ...(await Promise.all((await byTestId(page, 'ivrt-interval-dot').all()).map((d) => d.boundingBox())))]
    assert(intersects(label, { ...drawn[0], y: label.y, height: label.height }), 'the interval lies over the band label (the case this checks)')
    for (const box of drawn) assert(!intersects(label, box), `band label ${JSON.stringify(label)} clear of ${JSON.stringify(box)}`)
    await screenshot(page, 'ivrt-workbook-detail')

    await byTestId(page, 'ivrt-detail-close').click()
    const line = (await byTestId(page, 'ivrt-result-row').first().locator('td').allInnerTexts()).slice(0, 5).map((t) => t.trim())
    assertEqual(line, ['溶出研究.xlsx', ...expected.listMeans, expected.interval, expected.pass ? '通过' : '需复核'], 'list line of the study')
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')))
    assertEqual([stored.length, stored[0].name, stored[0].resultCount], [1, '溶出研究.xlsx', 1], 'one history entry')
  },
  { path: '/ivrt' },
)

await run.finish()
await rm(work, { recursive: true, force: true })

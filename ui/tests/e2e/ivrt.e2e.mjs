// The IVRT page in a real browser with the real read_excel_files, calculate_ivrt and write_file:
// import the 6 × 6 worked example as a long-layout file and the template's example as a wide one,
// run, compare the page with what orlune-invoke calculates for the same cells, open the detail,
// export all four formats as batches, and reopen the run from the history page. A wide file whose
// time "1" heads two columns: both are shown and both are time points, giving the release rates
// derived with numpy (tests/native/ivrt/derive/derive_wide_repeated_time.py). The interval
// bar's value labels, measured in the page for intervals that are narrow, of zero width or at the
// ends of the band and of the track.
// Screenshots: the detail view with its charts, the first page of the PDF report and the interval
// bar of a narrow interval.
import { execFileSync } from 'node:child_process'
import { copyFile, mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import ExcelJS from 'exceljs'
import { answerDialog, artifactsDir, assert, assertEqual, byTestId, createRunner, screenshot } from './harness.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const repoRoot = path.resolve(here, '../../..')

// The fixtures under Chinese names, as a user's files would be named.
const work = await mkdtemp(path.join(tmpdir(), 'orlune-ivrt-'))
const LONG = path.join(work, '六池释放试验.csv')
const WIDE = path.join(work, '模板示例-宽格式.csv')
const REPEATED_TIME = path.join(work, '重复时间点-宽格式.csv')
await copyFile(path.join(here, 'fixtures', 'ivrt-six-by-six-long.csv'), LONG)
await copyFile(path.join(here, 'fixtures', 'ivrt-template-wide.csv'), WIDE)
await copyFile(path.join(here, 'fixtures', 'ivrt-wide-repeated-time.csv'), REPEATED_TIME)
const exportDir = path.join(work, 'out')
await mkdir(exportDir)

/** What the native calculation gives for the cells of the worked example. */
function expectedSixBySix() {
  const server = process.env.ORLUNE_TESTSERVER
  const invoke = server ? path.resolve(path.dirname(server), '..', 'orlune-invoke') : path.join(repoRoot, 'build/tools/orlune-invoke')
  const input = path.join(repoRoot, 'tests/native/ivrt/data/six_by_six.json')
  const reply = JSON.parse(execFileSync(invoke, ['calculate_ivrt', input], { encoding: 'utf8' }))
  assert(reply.ok, `orlune-invoke calculate_ivrt: ${reply.error}`)
  return reply.value
}

const closeDialog = (page) => answerDialog(page, 'dialog-cancel')
const closeDialogOk = (page) => answerDialog(page, 'dialog-confirm')

const run = createRunner('ivrt')

run.test(
  'long and wide files: results as calculated natively, detail, four formats, reopened from history',
  async ({ page, host }) => {
    const expected = expectedSixBySix()
    const pct = (v) => `${v.toFixed(2)}%`
    const interval = `[${pct(expected.stage1.ci90_lower_pct)}, ${pct(expected.stage1.ci90_upper_pct)}]`
    assertEqual([expected.stage1.lower_rank, expected.stage1.upper_rank, interval, expected.final_pass], [8, 29, '[89.86%, 96.76%]', true], 'native result')

    await byTestId(page, 'file-list-add').click()
    await page.locator('[data-testid="file-row"]').nth(1).waitFor()
    assertEqual(await byTestId(page, 'file-row-name').allInnerTexts(), ['六池释放试验.csv', '模板示例-宽格式.csv'], 'listed files')
    await byTestId(page, 'ivrt-preview-table').waitFor()
    assertEqual(await byTestId(page, 'ivrt-preview-count').innerText(), '12 行数据', 'preview of the wide file')
    await screenshot(page, 'ivrt-input')
    await byTestId(page, 'file-row').first().click()
    await page.waitForFunction(() => document.querySelector('[data-testid="ivrt-preview-count"]')?.textContent === '84 行数据')
    const [shown, whole, drawn] = await byTestId(page, 'ivrt-preview-table').evaluate((el) => [el.clientHeight, el.scrollHeight, el.querySelectorAll('tbody tr').length])
    assert(shown < whole && shown < 700 && drawn < 84, `the long preview scrolls in its card with rows drawn as needed (${shown} of ${whole} px, ${drawn} rows)`)

    await byTestId(page, 'IVRT-run').click()
    await byTestId(page, 'ivrt-result-list').waitFor()
    const rows = byTestId(page, 'ivrt-result-row')
    assertEqual(await rows.count(), 2, 'two results')
    const first = await rows.nth(0).locator('td').allInnerTexts()
    assertEqual(first.slice(0, 5).map((t) => t.trim()), ['六池释放试验.csv', '8.9046', '9.5537', interval, '通过'], 'list line of the long file')
    const second = await rows.nth(1).locator('td').allInnerTexts()
    assertEqual(second[0].trim(), '模板示例-宽格式.csv', 'list line of the wide file')

    // The detail of the worked example.
    await rows.nth(0).locator('[data-testid="ivrt-show-detail"]').click()
    const detail = byTestId(page, 'ivrt-result-detail')
    await detail.waitFor()
    assertEqual(
      [
        await byTestId(page, 'ivrt-lower-rank').innerText(),
        await byTestId(page, 'ivrt-upper-rank').innerText(),
        (await byTestId(page, 'ivrt-interval').innerText()).trim(),
        (await byTestId(page, 'ivrt-stage-verdict').innerText()).trim(),
        (await byTestId(page, 'ivrt-final').innerText()).trim(),
      ],
      ['第 8 个', '第 29 个', interval, 'PASS', '等效'],
      'stage verdict as calculated natively',
    )
    const slopes = await byTestId(page, 'ivrt-test-slopes').locator('[data-testid="ivrt-slope-row"]').first().locator('td').allInnerTexts()
    assertEqual(slopes.map((t) => t.trim()), ['TS1', expected.test_slopes[0].slope.toFixed(2), expected.test_slopes[0].intercept.toFixed(2), expected.test_slopes[0].r_squared.toFixed(4)], 'first test cell')
    assertEqual(await page.locator('[data-testid="ivrt-sorted"] [data-rank-end]').count(), 2, 'both interval ends marked among the chips')
    assertEqual(await detail.locator('[data-chart] canvas').count(), 3, 'three charts drawn')
    await page.setViewportSize({ width: 1280, height: 2600 })
    await page.waitForTimeout(400) // the charts redraw after the resize
    await screenshot(page, 'ivrt-detail')
    await page.setViewportSize({ width: 1280, height: 800 })

    // All results into one folder, once per format.
    await byTestId(page, 'ivrt-detail-close').click()
    await byTestId(page, 'ivrt-result-list').waitFor()
    for (const format of ['csv', 'excel', 'pdf', 'word']) {
      host.dialogAnswers.push(exportDir)
      await byTestId(page, 'ivrt-export-all').click()
      await byTestId(page, `ivrt-export-format-${format}`).click()
      await byTestId(page, 'ivrt-export-confirm').click()
      const done = await closeDialog(page)
      assertEqual([done.title, done.message], ['批量导出成功', '成功导出 2 个文件!\n\n是否打开导出文件夹?'], `batch ${format}`)
    }
    const names = (await readdir(exportDir)).sort()
    assertEqual(names.length, 8, `eight reports: ${names}`)
    for (const n of names) assert(/^(六池释放试验|模板示例-宽格式)_IVRT_\d{9}\.(csv|xlsx|pdf|docx)$/.test(n), `report name ${n}`)
    const file = (base, ext) => path.join(exportDir, names.find((n) => n.startsWith(base) && n.endsWith(ext)))

    const csv = (await readFile(file('六池', '.csv'))).subarray(3).toString('utf8').split('\r\n')
    assertEqual(csv.slice(0, 2), ['IVRT 体外释放试验统计分析报告', '文件名,六池释放试验.csv'], 'CSV head')
    assert(csv.includes('8,0.898613,89.86% (90%CI下限)') && csv.includes('90%CI上限,96.76%'), 'CSV interval')

    const book = new ExcelJS.Workbook()
    await book.xlsx.load(await readFile(file('六池', '.xlsx')))
    assertEqual(book.worksheets.map((s) => s.name), ['汇总', '斜率数据', 'TR比值矩阵'], 'workbook sheets')

    const pdf = file('六池', '.pdf')
    const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ')
    for (const t of ['File: 六池释放试验.csv', 'Stage 1 - 90% CI Lower 89.86%', '#29 (CI Upper)']) assert(text.includes(t), `PDF text has "${t}"`)
    const fonts = execFileSync('pdffonts', [pdf], { encoding: 'utf8' })
    assert(/^WqyMicroHei\s/m.test(fonts), `embedded CJK font:\n${fonts}`)
    await mkdir(artifactsDir(), { recursive: true })
    execFileSync('pdftoppm', ['-f', '1', '-l', '1', '-r', '110', '-png', '-singlefile', pdf, path.join(artifactsDir(), 'ivrt-report-page1')])

    // The run reopens from the history page without calculating again.
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')))
    assertEqual(
      [stored.length, stored[0].type, stored[0].name, stored[0].resultCount, stored[0].filePaths],
      [1, 'IVRT', '六池释放试验.csv 等 2 个文件', 2, [LONG, WIDE]],
      'history entry',
    )
    await page.goto(new URL('/history', page.url()).href)
    await byTestId(page, 'history-row').first().locator('[data-testid="row-open"]').click()
    await byTestId(page, 'ivrt-result-list').waitFor()
    assert(page.url().includes(`historyId=${stored[0].id}`), `reopened by id: ${page.url()}`)
    assertEqual((await byTestId(page, 'ivrt-result-interval').allInnerTexts())[0], interval, 'reopened interval')
    assertEqual(
      await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')).length),
      1,
      'reopening adds no entry',
    )
  },
  { path: '/ivrt', host: { dialogAnswers: [[LONG, WIDE]] } },
)

run.test(
  'template download and method description',
  async ({ page, host }) => {
    const target = path.join(work, 'ivrt-template.xlsx')
    host.dialogAnswers.push(target)
    await byTestId(page, 'IVRT-template').click()
    const saved = await closeDialogOk(page)
    assertEqual([saved.title, saved.message], ['下载成功', '模板文件已保存!'], 'template saved')
    const save = host.calls.find((c) => c.cmd === 'plugin:dialog|save')
    assertEqual(save.args.options, { defaultPath: 'ivrt-template.xlsx', filters: [{ name: 'Excel Files', extensions: ['xlsx'] }] }, 'save dialog')
    const book = new ExcelJS.Workbook()
    await book.xlsx.load(await readFile(target))
    assertEqual(book.worksheets.map((s) => s.name), ['宽格式模板', '长格式模板', '填写说明'], 'template sheets')

    await byTestId(page, 'IVRT-help').click()
    const method = byTestId(page, 'ivrt-method')
    await method.waitFor()
    assert((await method.locator('.katex').count()) >= 3, 'formulas rendered by KaTeX')
    assert((await method.innerText()).includes('90% CI 上限 = 第 29 个比值 × 100%'), 'rank rule described')
    await method.getByRole('button', { name: '我知道了' }).click()
    await method.waitFor({ state: 'hidden' })
  },
  { path: '/ivrt' },
)

run.test(
  'wide file with the time "1" over two columns: both shown, both time points, the derived release rates',
  async ({ page }) => {
    const derived = JSON.parse(await readFile(path.join(repoRoot, 'tests/native/ivrt/derive/wide_repeated_time.json'), 'utf8'))
    await byTestId(page, 'file-list-add').click()
    const table = byTestId(page, 'ivrt-preview-table')
    await table.locator('tbody tr[data-windowed-row]').first().waitFor()
    const preview = await table.evaluate((el) => ({
      headings: [...el.querySelectorAll('thead th')].map((th) => th.textContent.trim()),
      first: [...el.querySelector('tbody tr[data-windowed-row]').querySelectorAll('td')].map((td) => td.textContent.trim()),
    }))
    assertEqual(
      preview,
      { headings: ['cell_id', 'treat', '0.5', '1', '1（第 5 列）', '2', '3', '4'], first: ['1', 'T', '6.34', '10.88', '7.86', '13.34', '16.29', '19.13'] },
      'the preview shows both "1" columns with their own values',
    )
    assertEqual(
      await byTestId(page, 'import-note').allInnerTexts(),
      ['提示: 第 4 列和第 5 列的表头都是 "1"（表头重复），各列都已读取，后面的列按列号区分显示，如 "1（第 5 列）"；如需其他名称，请改成不同的表头后重新导入'],
      'the note says both columns are read',
    )

    await byTestId(page, 'IVRT-run').click()
    const detail = byTestId(page, 'ivrt-result-detail')
    await detail.waitFor()
    const pct = (v) => `${v.toFixed(2)}%`
    assertEqual((await byTestId(page, 'ivrt-interval').innerText()).trim(), `[${pct(derived.ci90LowerPct)}, ${pct(derived.ci90UpperPct)}]`, 'interval')
    const slopeRows = async (id) =>
      Promise.all(
        // each cell's number without the mark of a fit below R² 0.97
        (await byTestId(page, id).locator('[data-testid="ivrt-slope-row"]').all()).map(async (row) => (await row.locator('td').allInnerTexts()).map((t) => t.trim().split(/\s/)[0])),
      )
    const cells = [...(await slopeRows('ivrt-test-slopes')), ...(await slopeRows('ivrt-ref-slopes'))]
    assertEqual(
      cells,
      derived.cells.map((c) => [`${c.treat}S${c.cell_id}`, c.slope.toFixed(2), c.intercept.toFixed(2), c.r_squared.toFixed(4)]),
      'every cell fitted on six points, as derived',
    )
    const cv = (await byTestId(page, 'ivrt-cv').allInnerTexts()).map((t) => t.split('\n')[1])
    assertEqual(cv, [pct(derived.testCv), pct(derived.refCv)], 'CVs')
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')))
    const item = stored[0].resultData[0]
    assertEqual([item.fileName, item.testMeanSlope, item.refMeanSlope], ['重复时间点-宽格式.csv', derived.testMeanSlope.toFixed(4), derived.refMeanSlope.toFixed(4)], 'mean release rates')
  },
  { path: '/ivrt', host: { dialogAnswers: [[REPEATED_TIME]] } },
)

// Files whose cells release exactly slope × √t, each with six reference cells of slope 10: the
// sorted ratios are the test slopes ÷ 10, each six times, so the interval (ranks 8 and 29 of 36)
// is the second and the fifth smallest test slope, in per cent.
const TIMES = [0.5, 1, 2, 3, 4, 6]
function exactCellsCsv(testSlopes) {
  const lines = ['cell_id,treat,time,release']
  const cell = (id, treat, slope) => TIMES.forEach((t) => lines.push(`${id},${treat},${t},${slope * Math.sqrt(t)}`))
  testSlopes.forEach((slope, i) => cell(i + 1, 'T', slope))
  for (let i = 1; i <= 6; i++) cell(i, 'R', 10)
  return `${lines.join('\n')}\n`
}
const INTERVALS = [
  ['窄区间.csv', [9.9, 10.0831, 10.2, 10.3, 10.4951, 10.6], '[100.83%, 104.95%]'],
  ['零宽区间.csv', [10.25, 10.25, 10.25, 10.25, 10.25, 10.25], '[102.50%, 102.50%]'],
  ['下限附近.csv', [7.3, 7.4512, 7.5, 7.55, 7.6233, 7.7], '[74.51%, 76.23%]'],
  ['上限附近.csv', [13, 13.2011, 13.25, 13.3, 13.4122, 13.5], '[132.01%, 134.12%]'],
  ['低于刻度.csv', [4, 4.5, 4.6, 4.8, 5.2, 5.3], '[45.00%, 52.00%]'],
  ['高于刻度.csv', [15, 15.5, 16, 16.5, 17, 18], '[155.00%, 170.00%]'],
]
const intervalFiles = []
for (const [name, slopes] of INTERVALS) {
  const file = path.join(work, name)
  await writeFile(file, exactCellsCsv(slopes))
  intervalFiles.push(file)
}

/** The interval bar's value labels, its other texts and its dots, as boxes on the page. */
const barBoxes = (page) =>
  page.evaluate(() => {
    const bar = document.querySelector('[data-testid="ivrt-interval-bar"]')
    const box = (el) => {
      const b = el.getBoundingClientRect()
      return { left: b.left, right: b.right, top: b.top, bottom: b.bottom }
    }
    const values = [...bar.querySelectorAll('[data-testid="ivrt-interval-value"]')]
    const ownText = (el) => [...el.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent.trim() !== '')
    const texts = [...bar.querySelectorAll('*')].filter((el) => !values.includes(el) && ownText(el))
    const dots = [...bar.querySelectorAll('[data-testid="ivrt-interval-dot"]')]
    return {
      card: box(bar),
      values: values.map((el) => ({ text: el.textContent.trim(), ...box(el) })),
      others: [...texts.map((el) => ({ what: el.textContent.trim(), ...box(el) })), ...dots.map((el, i) => ({ what: `dot ${i + 1}`, ...box(el) }))],
      dots: dots.map(box),
    }
  })
const overlap = (a, b) => a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom
const inside = (a, card) => a.left >= card.left && a.right <= card.right && a.top >= card.top && a.bottom <= card.bottom
/** Two frames: the labels are measured and placed again after a change of the window's size. */
const settle = (page) => page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))))

run.test(
  'interval bar from 1200 × 800: the value labels apart and inside the card for narrow, zero-width and end intervals',
  async ({ page }) => {
    await page.setViewportSize({ width: 1200, height: 800 })
    await byTestId(page, 'file-list-add').click()
    await page.locator('[data-testid="file-row"]').nth(INTERVALS.length - 1).waitFor()
    await byTestId(page, 'IVRT-run').click()
    await byTestId(page, 'ivrt-result-list').waitFor()
    assertEqual(await byTestId(page, 'ivrt-result-interval').allInnerTexts(), INTERVALS.map(([, , interval]) => interval), 'the crafted intervals')

    for (const [i, [name, , interval]] of INTERVALS.entries()) {
      await byTestId(page, 'ivrt-result-row').nth(i).locator('[data-testid="ivrt-show-detail"]').click()
      await byTestId(page, 'ivrt-interval-bar').scrollIntoViewIfNeeded()
      await page.evaluate(() => document.fonts.ready)
      for (const width of [1200, 1920]) {
        await page.setViewportSize({ width, height: 800 })
        await settle(page)
        const { card, values, others, dots } = await barBoxes(page)
        const at = `${name} at ${width} px`
        assertEqual(`[${values.map((v) => v.text).join(', ')}]`, interval, `${at}: label texts`)
        const [lower, upper] = values
        if (width === 1200 && i < 2) {
          // the case in question: labels centred over their dots would cover each other
          const centres = dots.map((d) => (d.left + d.right) / 2)
          assert(centres[1] - centres[0] < (lower.right - lower.left + upper.right - upper.left) / 2, `${at}: the dots are closer than the labels are wide`)
        }
        assert(!overlap(lower, upper), `${at}: labels ${JSON.stringify(values)} overlap`)
        assert(lower.right <= upper.left, `${at}: the lower label left of the upper one`)
        for (const v of values) {
          assert(inside(v, card), `${at}: label ${JSON.stringify(v)} outside the card ${JSON.stringify(card)}`)
          for (const o of others) assert(!overlap(v, o), `${at}: label ${JSON.stringify(v)} over ${JSON.stringify(o)}`)
        }
      }
      await page.setViewportSize({ width: 1200, height: 800 })
      if (i === 0) await screenshot(page, 'ivrt-interval-narrow')
      await byTestId(page, 'ivrt-detail-close').click()
      await byTestId(page, 'ivrt-result-list').waitFor()
    }
  },
  { path: '/ivrt', host: { dialogAnswers: [intervalFiles] } },
)

// A lower end of 74.996 % (the second smallest test slope, 7.4996, ÷ 10): it fails, and with 2
// decimals it would read 75.00 % beside FAIL. Every figure that is that end says 74.996 %: the
// list, the interval, the boxed chip, the matrix cells (4 decimals: 0.74996) and the reports.
const NEAR_LIMIT = path.join(work, '下限 74.996.csv')
await writeFile(NEAR_LIMIT, exactCellsCsv([7.3, 7.4996, 7.5, 7.55, 7.6233, 7.7]))

run.test(
  'an interval end just below 75 %: the same digits in the list, the detail and the reports',
  async ({ page, host }) => {
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'IVRT-run').click()
    await byTestId(page, 'ivrt-result-detail').waitFor()
    assertEqual((await byTestId(page, 'ivrt-interval').innerText()).trim(), '[74.996%, 76.23%]', 'interval')
    assertEqual((await byTestId(page, 'ivrt-stage-verdict').innerText()).trim(), 'FAIL', 'verdict')
    const lowerChip = page.locator('[data-testid="ivrt-sorted"] [data-rank-end="8"]')
    assertEqual([(await lowerChip.innerText()).replace(/\s+/g, ' ').trim(), await lowerChip.getAttribute('title')], ['#8 74.996%', '第 8 个: 74.996%'], 'boxed chip')
    const matrixRow = await byTestId(page, 'ivrt-ratio-matrix').locator('tbody tr').nth(1).locator('td').allInnerTexts()
    assertEqual(matrixRow.map((t) => t.trim()), Array(6).fill('0.74996'), 'matrix cells of the lower end')
    await byTestId(page, 'ivrt-ratio-matrix').scrollIntoViewIfNeeded()
    await screenshot(page, 'ivrt-near-limit')

    const target = path.join(work, 'near-limit.csv')
    host.dialogAnswers.push(target)
    await byTestId(page, 'ivrt-export-one').click()
    await byTestId(page, 'ivrt-export-format-csv').click()
    await byTestId(page, 'ivrt-export-confirm').click()
    assertEqual((await closeDialog(page)).title, '导出成功', 'CSV saved')
    const csv = (await readFile(target)).subarray(3).toString('utf8').split('\r\n')
    for (const line of ['8,0.749960,74.996% (90%CI下限)', '90%CI下限,74.996%', `TS2,${Array(6).fill('0.749960').join(',')}`]) assert(csv.includes(line), `CSV line ${line}`)

    await byTestId(page, 'ivrt-detail-close').click()
    assertEqual(await byTestId(page, 'ivrt-result-interval').innerText(), '[74.996%, 76.23%]', 'list')
  },
  { path: '/ivrt', host: { dialogAnswers: [[NEAR_LIMIT]] } },
)

await run.finish()
await rm(work, { recursive: true, force: true })

// The t-test page in a real browser with the real read_excel_files and write_file: import a CSV,
// run a one-sample and an independent test, reopen a run from the history, export all four report
// formats into a folder, and check that the PDF draws its Chinese names as glyphs (not boxes).
// Screenshots: the independent-test result view and the first PDF page.
import { execFileSync } from 'node:child_process'
import { mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { inflateRawSync } from 'node:zlib'
import ExcelJS from 'exceljs'
import { answerDialog, artifactsDir, assert, assertEqual, byTestId, createRunner, screenshot } from './harness.mjs'
import { writeCsvAndXlsx } from './tableFiles.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const FIXTURE = path.join(here, 'fixtures', 'ttest-samples.csv')
const NO_HEADER = path.join(here, 'fixtures', 'ttest-no-header.csv')

const run = createRunner('ttest')

async function choose(page, testId, label) {
  await byTestId(page, testId).locator('[data-select-button]').click()
  await byTestId(page, testId).getByRole('option', { name: label, exact: true }).click()
}

async function addFixture(page) {
  await byTestId(page, 'ttest-add-file').click()
  await byTestId(page, 'ttest-file-row').first().waitFor()
}

async function runAndWaitForView(page) {
  await byTestId(page, 'ttest-run').click()
  await byTestId(page, 'ttest-result-view').waitFor()
}

const closeDialog = (page, button = 'dialog-cancel') => answerDialog(page, button)

/** Acknowledges the message on screen ("确定") and gives its title and text. */
const acknowledge = (page) => closeDialog(page, 'dialog-confirm')

// ---------------------------------------------------------------- file checks

/** The entries of a zip archive (stored or deflated), by name. */
function unzip(bytes) {
  const entries = new Map()
  let end = bytes.length - 22
  while (end >= 0 && bytes.readUInt32LE(end) !== 0x06054b50) end--
  assert(end >= 0, 'not a zip archive')
  const count = bytes.readUInt16LE(end + 10)
  let at = bytes.readUInt32LE(end + 16)
  for (let i = 0; i < count; i++) {
    const method = bytes.readUInt16LE(at + 10)
    const size = bytes.readUInt32LE(at + 20)
    const nameLength = bytes.readUInt16LE(at + 28)
    const extra = bytes.readUInt16LE(at + 30)
    const comment = bytes.readUInt16LE(at + 32)
    const local = bytes.readUInt32LE(at + 42)
    const name = bytes.subarray(at + 46, at + 46 + nameLength).toString('utf8')
    const start = local + 30 + bytes.readUInt16LE(local + 26) + bytes.readUInt16LE(local + 28)
    const data = bytes.subarray(start, start + size)
    entries.set(name, method === 8 ? inflateRawSync(data) : data)
    at += 46 + nameLength + extra + comment
  }
  return entries
}

/** A binary PGM (P5) image: width, height and one grey byte per pixel. */
function readPgm(bytes) {
  const tokens = []
  let at = 0
  while (tokens.length < 4) {
    while (/\s/.test(String.fromCharCode(bytes[at]))) at++
    if (bytes[at] === 0x23) {
      while (bytes[at] !== 0x0a) at++
      continue
    }
    let token = ''
    while (!/\s/.test(String.fromCharCode(bytes[at]))) token += String.fromCharCode(bytes[at++])
    tokens.push(token)
  }
  assertEqual(tokens[0], 'P5', 'PGM magic')
  const [width, height] = [Number(tokens[1]), Number(tokens[2])]
  return { width, height, pixels: bytes.subarray(at + 1, at + 1 + width * height) }
}

/** The words pdftotext finds on page 1, each with its box in PDF points. */
function pdfWords(file) {
  const html = execFileSync('pdftotext', ['-f', '1', '-l', '1', '-bbox', file, '-'], { encoding: 'utf8' })
  const words = []
  for (const m of html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)<\/word>/g)) {
    words.push({ xMin: +m[1], yMin: +m[2], xMax: +m[3], yMax: +m[4], text: m[5] })
  }
  return words
}

/**
 * The ink of each character cell of a word of full-width characters on the rendered page: one bit
 * per pixel (dark or not), the cells split evenly across the word's box.
 */
function characterInk(image, word, dpi) {
  const scale = dpi / 72
  const chars = [...word.text].length
  const x0 = Math.floor(word.xMin * scale)
  const x1 = Math.ceil(word.xMax * scale)
  const y0 = Math.floor(word.yMin * scale)
  const y1 = Math.ceil(word.yMax * scale)
  const cellWidth = Math.floor((x1 - x0) / chars)
  const cells = []
  for (let c = 0; c < chars; c++) {
    const bits = []
    for (let y = y0; y < y1; y++) {
      for (let x = x0 + c * cellWidth; x < x0 + (c + 1) * cellWidth; x++) bits.push(image.pixels[y * image.width + x] < 160 ? 1 : 0)
    }
    cells.push(bits)
  }
  return cells
}

const inkCount = (bits) => bits.reduce((a, b) => a + b, 0)
const difference = (a, b) => a.reduce((n, bit, i) => n + (bit !== b[i] ? 1 : 0), 0)

/**
 * Checks that the PDF's Chinese words are drawn as distinct glyphs: each character cell has ink,
 * and no two characters of a word look the same (missing glyphs all draw the same box or nothing).
 */
function assertChineseDrawn(pdfFile, words, workDir) {
  const dpi = 200
  const prefix = path.join(workDir, 'page1')
  execFileSync('pdftoppm', ['-f', '1', '-l', '1', '-r', String(dpi), '-gray', '-singlefile', pdfFile, prefix])
  return readFile(`${prefix}.pgm`).then((bytes) => {
    const image = readPgm(bytes)
    const found = pdfWords(pdfFile)
    for (const text of words) {
      const word = found.find((w) => w.text === text)
      assert(word, `pdftotext finds "${text}" on page 1 (words: ${found.map((w) => w.text).join(' ')})`)
      const cells = characterInk(image, word, dpi)
      const area = cells[0].length
      cells.forEach((bits, i) => {
        const ink = inkCount(bits)
        assert(ink > area * 0.08 && ink < area * 0.75, `"${[...text][i]}" of "${text}" has glyph ink (${ink} of ${area} pixels)`)
      })
      for (let i = 0; i < cells.length; i++) {
        for (let j = i + 1; j < cells.length; j++) {
          const d = difference(cells[i], cells[j])
          assert(d > area * 0.1, `"${[...text][i]}" and "${[...text][j]}" of "${text}" are drawn differently (${d} pixels differ)`)
        }
      }
    }
  })
}

// ---------------------------------------------------------------- tests

run.test(
  'one-sample run: a blank cell is no value; the run is stored and reopens by historyId',
  async ({ page }) => {
    await addFixture(page)
    const summary = await byTestId(page, 'ttest-file-summary').innerText()
    assert(summary.includes('表头行： 第 1 行'), `header row detected: ${summary}`)
    assert(summary.includes('共 26 行原始数据 · 25 行有效数据'), `row counts: ${summary}`)
    assertEqual(
      (await byTestId(page, 'ttest-analysis-column').locator('[data-select-button]').innerText()).trim(),
      '浓度',
      'first numeric column chosen',
    )
    await byTestId(page, 'ttest-mu0').fill('10')
    await runAndWaitForView(page)
    const leftOut = await acknowledge(page)
    assertEqual(
      [leftOut.title, leftOut.message],
      [
        '部分数据未参与计算',
        '以下单元格为空或不是数值，未参与计算：\n[ttest-samples.csv] 列 "浓度" 第 26 行: 空白\n如需纳入这些数据，请在原始文件中修正后重新导入。',
      ],
      'the run names the blank cell it left out',
    )

    const view = byTestId(page, 'ttest-result-view')
    assertEqual((await view.locator('[data-subtitle]').textContent()).trim(), '变量: 浓度 | 检验值 μ₀ = 10 | α = 0.05', 'subtitle')
    assert((await view.innerText()).includes('共 24 条数据'), 'the blank 浓度 cell is left out (24 values, not 25)')
    const conclusion = await view.locator('[data-conclusion]').textContent()

    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')))
    assertEqual(stored.length, 1, 'one history entry')
    assertEqual(
      [stored[0].type, stored[0].name, stored[0].resultCount, stored[0].fileNames],
      ['TTest', 'ttest-samples.csv', 1, ['ttest-samples.csv']],
      'history entry',
    )
    assertEqual(stored[0].filePaths, [FIXTURE], 'history entry path')

    await page.goto(new URL(`/ttest?historyId=${stored[0].id}`, page.url()).href)
    await byTestId(page, 'ttest-result-view').waitFor()
    assertEqual(await byTestId(page, 'ttest-result-view').locator('[data-conclusion]').textContent(), conclusion, 'reopened conclusion')
    assertEqual(
      await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')).length),
      1,
      'reopening adds no entry',
    )
  },
  { path: '/ttest', host: { dialogAnswers: [[FIXTURE]] } },
)

const exportDir = await mkdtemp(path.join(tmpdir(), 'orlune-ttest-export-'))
const savedPdf = path.join(exportDir, 'single', '对照组_vs_试验组.pdf')

run.test(
  'independent run: result view, all four formats into a folder, Chinese drawn in the PDF',
  async ({ page, host }) => {
    await addFixture(page)
    await choose(page, 'ttest-type', '独立样本 T 检验')
    await choose(page, 'ttest-group-column', '分组')
    assertEqual(
      [
        (await byTestId(page, 'ttest-value-column').locator('[data-select-button]').innerText()).trim(),
        (await byTestId(page, 'ttest-group1').locator('[data-select-button]').innerText()).trim(),
        (await byTestId(page, 'ttest-group2').locator('[data-select-button]').innerText()).trim(),
      ],
      ['浓度', '对照组', '试验组'],
      'value column and the two group values',
    )
    const tags = await byTestId(page, 'ttest-preview-column').allInnerTexts()
    assert(tags.some((t) => t.includes('浓度') && t.includes('(数值)')) && tags.some((t) => t.includes('分组') && t.includes('(分组)')), `column tags: ${tags}`)
    await screenshot(page, 'ttest-input')
    await runAndWaitForView(page)
    assert((await acknowledge(page)).message.includes('列 "浓度" 第 26 行: 空白'), 'the blank 对照组 cell is named')

    const view = byTestId(page, 'ttest-result-view')
    assertEqual((await view.locator('[data-subtitle]').textContent()).trim(), '变量: 浓度 | 对照组 vs 试验组 | α = 0.05', 'subtitle')
    assert((await view.innerText()).includes('对照组 (n=12)'), 'group 1 holds its 12 values')
    await page.setViewportSize({ width: 1280, height: 2300 })
    await page.waitForTimeout(300) // the charts redraw after the resize
    await screenshot(page, 'ttest-independent-result')
    await page.setViewportSize({ width: 1280, height: 800 })

    // One report through the save dialog.
    await mkdir(path.dirname(savedPdf), { recursive: true })
    host.dialogAnswers.push(savedPdf)
    await view.getByRole('button', { name: '导出结果' }).click()
    await page.locator('[data-export-dialog] [data-format="pdf"]').click()
    await page.locator('[data-export-dialog] [data-confirm]').click()
    const saved = await closeDialog(page)
    assertEqual(saved.title, '导出成功', 'single export title')
    assertEqual(saved.message, `成功导出到:\n${savedPdf}\n\n是否在文件夹中显示?`, 'single export message')
    const save = host.calls.find((c) => c.cmd === 'plugin:dialog|save')
    assert(/^对照组_vs_试验组_\d{9}\.pdf$/.test(save.args.options.defaultPath), `default file name ${save.args.options.defaultPath}`)
    assertEqual(save.args.options.filters, [{ name: 'PDF 文件', extensions: ['pdf'] }], 'save filter')

    // Every format into one folder through the batch export of the result list.
    await view.getByTitle('返回').click()
    await byTestId(page, 'ttest-result-list').waitFor()
    const line = await byTestId(page, 'ttest-result-line').first().textContent()
    assert(/^对照组 vs 试验组 \| t = -?\d+\.\d{4} \| P = (< 0\.001|\d\.\d{4})$/.test(line), `result line: ${line}`)
    for (const format of ['csv', 'excel', 'pdf', 'word']) {
      host.dialogAnswers.push(exportDir)
      await byTestId(page, 'ttest-batch-export').click()
      await page.locator(`[data-export-dialog] [data-format="${format}"]`).click()
      const raw = page.locator('[data-export-dialog] [data-raw]')
      if (!(await raw.isChecked())) await raw.check()
      await page.locator('[data-export-dialog] [data-confirm]').click()
      const done = await closeDialog(page)
      assertEqual([done.title, done.message], ['批量导出成功', '成功导出 1 个文件！\n\n是否打开导出文件夹？'], `batch ${format}`)
    }
    const open = host.calls.filter((c) => c.cmd === 'plugin:dialog|open' && c.args.options.directory)
    assertEqual(open[0].args.options, { directory: true, multiple: false, title: '选择导出文件夹' }, 'folder dialog')

    const names = (await readdir(exportDir)).filter((n) => n !== 'single').sort()
    const ext = names.map((n) => path.extname(n))
    assertEqual([...ext].sort(), ['.csv', '.docx', '.pdf', '.xlsx'], `written files ${names}`)
    for (const n of names) assert(/^对照组_vs_试验组_\d{9}\./.test(n), `file name ${n}`)
    const file = (e) => path.join(exportDir, names[ext.indexOf(e)])

    const csv = await readFile(file('.csv'))
    assertEqual([...csv.subarray(0, 3)], [0xef, 0xbb, 0xbf], 'CSV byte-order mark')
    const lines = csv.subarray(3).toString('utf8').split('\n')
    assertEqual(lines.slice(0, 4), ['独立样本 T 检验结果', '变量,浓度', '组1,对照组', '组2,试验组'], 'CSV head')
    assert(lines.includes('样本量 (n),12,12'), 'CSV group sizes')
    assertEqual(lines.at(-1), '12,10.2,11.8', 'last raw row')

    const workbook = new ExcelJS.Workbook()
    await workbook.xlsx.load(await readFile(file('.xlsx')))
    assertEqual(workbook.worksheets.map((s) => s.name), ['独立样本T检验结果', '原始数据'], 'sheets')
    assertEqual(workbook.worksheets[0].getCell('A1').value, '独立样本 T 检验结果', 'workbook title')

    const documentXml = unzip(await readFile(file('.docx'))).get('word/document.xml').toString('utf8')
    for (const t of ['独立样本 T 检验结果报告', '对照组', '试验组', '四、原始数据']) assert(documentXml.includes(t), `docx has ${t}`)

    // The PDF: texts as pdftotext reads them, the embedded CJK font, Chinese words drawn as glyphs.
    for (const pdf of [file('.pdf'), savedPdf]) {
      const text = execFileSync('pdftotext', ['-layout', pdf, '-'], { encoding: 'utf8' })
      for (const t of ['Independent Samples T-Test Result', 'Variable: 浓度', '对照组 vs 试验组']) {
        assert(text.includes(t), `PDF text has "${t}"`)
      }
      assertEqual(text.includes('Raw Data'), pdf !== savedPdf, 'raw data section only when chosen')
      const fonts = execFileSync('pdffonts', [pdf], { encoding: 'utf8' })
      assert(/^WqyMicroHei\s.*Identity-H\s+yes\s/m.test(fonts), `embedded CJK font:\n${fonts}`)
      await assertChineseDrawn(pdf, ['对照组', '试验组', '浓度'], exportDir)
    }
    const pdfShot = path.join(artifactsDir(), 'ttest-report-page1')
    await mkdir(artifactsDir(), { recursive: true })
    execFileSync('pdftoppm', ['-f', '1', '-l', '1', '-r', '110', '-png', '-singlefile', file('.pdf'), pdfShot])
  },
  { path: '/ttest', host: { dialogAnswers: [[FIXTURE]] } },
)


run.test(
  'a file without a header row whose first line repeats a value: every column by its own number and values',
  async ({ page }) => {
    await addFixture(page)
    const summary = await byTestId(page, 'ttest-file-summary').innerText()
    assert(summary.includes('表头行： 无'), `no header row detected: ${summary}`)
    assert(summary.includes('共 4 行原始数据 · 4 行有效数据'), `the first line is data: ${summary}`)
    assert((await byTestId(page, 'ttest-file-row').innerText()).includes('4 行数据 · 4 列'), 'the file list counts four columns')
    const headings = await byTestId(page, 'ttest-preview-column').allInnerTexts()
    assertEqual(headings.map((h) => h.replace(/\(.*\)$/, '').trim()), ['列 1', '列 2', '列 3', '列 4'], 'grid headings')
    assertEqual(await byTestId(page, 'import-note').count(), 0, 'no note about the first row, which is data')

    await choose(page, 'ttest-analysis-column', '列 3')
    await byTestId(page, 'ttest-mu0').fill('0')
    await runAndWaitForView(page)
    // Expected numbers: fixtures/derive-ttest-no-header.py.
    const view = byTestId(page, 'ttest-result-view')
    assertEqual((await view.locator('[data-subtitle]').textContent()).trim(), '变量: 列 3 | 检验值 μ₀ = 0 | α = 0.05', 'subtitle')
    const text = await view.innerText()
    assert(/样本均值\s*3\.6250/.test(text), 'mean of the file\'s column 3')
    assert(/t 统计量\s*7\.7765/.test(text), 't of the file\'s column 3')
    assert(text.includes('共 4 条数据'), 'four values, the first line included')
  },
  { path: '/ttest', host: { dialogAnswers: [[NO_HEADER]] } },
)

// An empty header beside a header that reads like its made-up name (a,,列 2), as CSV and as xlsx:
// the file's own "列 2" keeps its name and values (300, 301, 302), the empty header's column is
// "列 2（空表头）" in both formats.
const clashDir = await mkdtemp(path.join(tmpdir(), 'orlune-ttest-clash-'))
const { csv: CLASH_CSV, xlsx: CLASH_XLSX } = await writeCsvAndXlsx(clashDir, 'clash', [
  ['a', null, '列 2'],
  [1, 20, 300],
  [2, 21, 301],
  [3, 22, 302],
])

for (const [format, file] of [['CSV', CLASH_CSV], ['xlsx', CLASH_XLSX]]) {
  run.test(
    `${format}: a column without a header never takes the name of the file's own column`,
    async ({ page }) => {
      await addFixture(page)
      const headings = await byTestId(page, 'ttest-preview-column').allInnerTexts()
      assertEqual(headings.map((h) => h.replace(/\(.*\)$/, '').trim()), ['a', '列 2（空表头）', '列 2'], 'grid headings')
      await choose(page, 'ttest-analysis-column', '列 2')
      await byTestId(page, 'ttest-mu0').fill('0')
      await runAndWaitForView(page)
      const view = byTestId(page, 'ttest-result-view')
      assertEqual((await view.locator('[data-subtitle]').textContent()).trim(), '变量: 列 2 | 检验值 μ₀ = 0 | α = 0.05', 'subtitle')
      const text = await view.innerText()
      assert(/样本均值\s*301\.0000/.test(text), `mean of the file's own column "列 2": ${text.slice(0, 400)}`)
    },
    { path: '/ttest', host: { dialogAnswers: [[file]] } },
  )
}

// A long file: 20,000 rows, a "<LOQ" and a blank among them.
const longDir = await mkdtemp(path.join(tmpdir(), 'orlune-ttest-long-'))
const LONG = path.join(longDir, 'long.csv')
const LONG_ROWS = 20_000
{
  const lines = ['编号,浓度']
  for (let i = 1; i <= LONG_ROWS; i++) lines.push(`${i},${i === 777 ? '<LOQ' : i === 15_000 ? '' : (10 + ((i * 7919) % 1000) / 500).toFixed(3)}`)
  await writeFile(LONG, lines.join('\n') + '\n')
}

run.test(
  'a 20,000-row file: the preview and the raw-data table draw only the rows in view, with their tooltips',
  async ({ page }) => {
    await addFixture(page)
    const preview = byTestId(page, 'ttest-preview-table')
    const drawn = await byTestId(page, 'ttest-preview-row').count()
    assert(drawn > 5 && drawn < 100, `preview rows drawn: ${drawn}`)
    assertEqual(await preview.locator('thead th').nth(3).getAttribute('title'), '浓度', 'heading tooltip')
    assert((await byTestId(page, 'ttest-file-summary').innerText()).includes(`共 ${LONG_ROWS + 1} 行原始数据 · ${LONG_ROWS} 行有效数据`), 'counts')

    // To the end: the last grid row (the file's line 20,001) is drawn, still only a window of rows.
    await preview.evaluate((el) => (el.scrollTop = el.scrollHeight))
    const last = preview.locator('[data-testid="ttest-preview-row"] td:nth-child(2)', { hasText: String(LONG_ROWS + 1) })
    await last.waitFor()
    assert((await byTestId(page, 'ttest-preview-row').count()) < 100, 'a window of rows at the end too')
    await preview.evaluate((el) => (el.scrollTop = 0))

    await choose(page, 'ttest-analysis-column', '浓度')
    await runAndWaitForView(page)
    const leftOut = await acknowledge(page)
    assert(leftOut.message.includes('[long.csv] 列 "浓度" 第 778 行: "<LOQ"'), `"<LOQ" named: ${leftOut.message}`)
    assert(leftOut.message.includes('[long.csv] 列 "浓度" 第 15001 行: 空白'), `blank named: ${leftOut.message}`)
    const view = byTestId(page, 'ttest-result-view')
    assert((await view.innerText()).includes(`共 ${LONG_ROWS - 2} 条数据`), 'raw-data count')
    const raw = byTestId(page, 'ttest-raw-table')
    const rawRows = await raw.locator('[data-windowed-row]').count()
    assert(rawRows > 5 && rawRows < 100, `raw rows drawn: ${rawRows}`)
  },
  { path: '/ttest', host: { dialogAnswers: [[LONG]] } },
)

run.test(
  'a refused history save shows a notice in the frame until deleting an old entry frees the space',
  async ({ page }) => {
    // Fill the storage with one old entry, as large as the storage takes, then restart the page.
    await page.evaluate(() => {
      const fits = (n) => {
        const old = { id: 'big', type: 'TTest', name: '大记录.csv', status: '已完成', fileNames: ['大记录.csv'], resultData: ['x'.repeat(n)], resultCount: 1, createdAt: new Date().toISOString() }
        try {
          localStorage.setItem('calculation-history', JSON.stringify([old]))
          return true
        } catch {
          return false
        }
      }
      let lo = 0
      let hi = 64 * 1024 * 1024
      while (hi - lo > 256) {
        const mid = Math.floor((lo + hi) / 2)
        if (fits(mid)) lo = mid
        else hi = mid
      }
      fits(lo)
    })
    await page.reload()
    await byTestId(page, 'ttest-add-file').waitFor()
    assertEqual(await byTestId(page, 'history-save-notice').count(), 0, 'no notice before a refused save')

    await addFixture(page)
    await runAndWaitForView(page)
    await acknowledge(page)
    const notice = byTestId(page, 'history-save-notice')
    await notice.waitFor()
    const text = await notice.innerText()
    assert(text.includes('历史记录未能保存') && text.includes('新的计算记录不会被保存') && text.includes('请在“历史记录”页面删除'), `notice: ${text}`)

    // The notice stays on other pages; on the History page the old entry is deleted.
    await byTestId(page, 'history-save-notice-link').click()
    await byTestId(page, 'history-list').waitFor()
    assert(await notice.isVisible(), 'the notice stays while saves are refused')
    const big = byTestId(page, 'history-row').filter({ hasText: '大记录.csv' })
    await big.hover()
    await big.locator('[data-testid="row-delete"]').click()
    await byTestId(page, 'dialog-confirm').click()
    await notice.waitFor({ state: 'hidden' })
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')))
    assertEqual(stored.map((r) => r.name), ['ttest-samples.csv'], 'the new run is saved once there is room')
  },
  { path: '/ttest', host: { dialogAnswers: [[FIXTURE]] } },
)

const bookDir = await mkdtemp(path.join(tmpdir(), 'orlune-ttest-book-'))
const BOOK = path.join(bookDir, '两个工作表.xlsx')

run.test(
  'a workbook of several sheets: the preview names the sheet the import read, without the IVPT column messages',
  async ({ page }) => {
    const book = new ExcelJS.Workbook()
    const data = book.addWorksheet('测量')
    data.addRow(['组别', '浓度'])
    for (const [group, value] of [['A', 1.2], ['B', 1.5], ['A', 1.3]]) data.addRow([group, value])
    book.addWorksheet('备注').addRow(['说明'])
    await book.xlsx.writeFile(BOOK)

    await addFixture(page)
    assertEqual(
      await byTestId(page, 'ttest-preview').locator('[data-testid="import-note"]').allInnerTexts(),
      ["提示: 此工作簿有 2 个工作表,只读取了第一个工作表 '测量'; 要导入其他工作表,请将其移到最前面后重新导入"],
      'import notes in the preview',
    )
  },
  { path: '/ttest', host: { dialogAnswers: [[BOOK]] } },
)

await run.finish()
await rm(bookDir, { recursive: true, force: true })
await rm(exportDir, { recursive: true, force: true })
await rm(longDir, { recursive: true, force: true })
await rm(clashDir, { recursive: true, force: true })

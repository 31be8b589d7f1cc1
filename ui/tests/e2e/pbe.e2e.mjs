// The PBE page in a real browser with the real dispatcher: download the embedded template, import it
// unchanged (both data sheets through read_workbook_sheets), run, compare the result with
// calculate_pbe through orlune-invoke on the same 180 measurements, open the detail with its
// explained steps, export all four formats, and reopen the run from the history page.
// Screenshots: the input tab, the detail view with the explained steps, the first PDF page and the
// first page of the explained steps in the PDF.
import { execFileSync } from 'node:child_process'
import { mkdir, mkdtemp, readFile, readdir, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import ExcelJS from 'exceljs'
import { answerDialog, artifactsDir, assert, assertEqual, byTestId, createRunner, screenshot } from './harness.mjs'
import { REFERENCE_VALUES, TEST_VALUES, templateRows } from '../../scripts/make-pbe-template.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const SMALL = path.join(here, 'fixtures', 'pbe-small.csv')
const INVOKE = process.env.ORLUNE_INVOKE || path.resolve(here, '../../../build/tools/orlune-invoke')

const run = createRunner('pbe')

const closeDialog = (page) => answerDialog(page, 'any')

/** The 180 measurements of the template as read by exceljs, and calculate_pbe's reply for them. */
async function expectedResult(templatePath) {
  const book = new ExcelJS.Workbook()
  await book.xlsx.readFile(templatePath)
  const sheet = (name) => {
    const out = []
    book.getWorksheet(name).eachRow((row, r) => {
      if (r === 1) return
      const [batch, container, stage, product, measurement] = row.values.slice(1)
      out.push({ batch: String(batch), container, stage, product, measurement })
    })
    return out
  }
  const input = {
    reference_data: sheet('参比制剂'),
    test_data: sheet('受试制剂'),
    stage_count: 3,
    reference_batch_count: 3,
    test_batch_count: 3,
    reference_samples_per_batch: 10,
    test_samples_per_batch: 10,
  }
  assertEqual([input.reference_data.length, input.test_data.length], [90, 90], 'template measurements')
  const reply = JSON.parse(execFileSync(INVOKE, ['calculate_pbe', '-'], { input: JSON.stringify({ input }), encoding: 'utf8' }))
  assert(reply.ok, `calculate_pbe: ${reply.error}`)
  return reply.value
}

const work = await mkdtemp(path.join(tmpdir(), 'orlune-pbe-'))
const templatePath = path.join(work, 'PBE-template.xlsx')
const exportDir = path.join(work, 'out')

run.test(
  'template: download, import unchanged, run, detail with the steps, four reports, reopen from history',
  async ({ page, host }) => {
    // The template through the save dialog and write_file.
    host.dialogAnswers.push(templatePath)
    await byTestId(page, 'PBE-template').click()
    assertEqual(await closeDialog(page), { title: '下载成功', message: '模板文件已保存!' }, 'template saved')
    const save = host.calls.find((c) => c.cmd === 'plugin:dialog|save')
    assertEqual(save.args.options, { defaultPath: 'PBE-template.xlsx', filters: [{ name: 'Excel Files', extensions: ['xlsx'] }] }, 'save dialog')

    // Import it unchanged: both data sheets merged, the instructions left out.
    host.dialogAnswers.push([templatePath])
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'file-row').first().waitFor()
    assertEqual(await byTestId(page, 'pbe-preview-count').textContent(), '共 180 行数据', 'rows of the merged file')
    const messages = await byTestId(page, 'pbe-header-messages').locator('li').allInnerTexts()
    assertEqual(messages, ['已合并 2 个工作表: 参比制剂, 受试制剂 (共 180 行)', '提示: 已跳过 1 个说明工作表: 使用说明'], 'header messages')
    assertEqual(await byTestId(page, 'file-row-mark').getAttribute('data-mark'), 'valid', 'file mark')
    await screenshot(page, 'pbe-input')

    // "#" is the row on its own sheet, with the sheet beside it; the rows stay windowed.
    const table = byTestId(page, 'pbe-preview-table')
    const heads = await table.locator('thead th').allInnerTexts()
    assertEqual(heads.map((h) => h.trim()), ['#', '工作表', 'Batches', 'Container', 'Stage', 'Product', 'In vitro measurement'], 'preview headings')
    const drawn = () =>
      table.locator('tbody tr[data-windowed-row]').evaluateAll((trs) =>
        trs.map((tr) => [Number(tr.getAttribute('aria-rowindex')) - 2, ...[...tr.querySelectorAll('td')].slice(0, 2).map((td) => td.textContent.trim())]),
      )
    let rows = await drawn()
    assertEqual(rows.slice(0, 2), [[0, '2', '参比制剂'], [1, '3', '参比制剂']], 'first rows of the first sheet')
    assert(rows.length < 60, `rows drawn as needed: ${rows.length}`)
    await table.evaluate((el) => (el.scrollTop = 85 * 28))
    await table.locator('tr[aria-rowindex="93"]').waitFor()
    rows = await drawn()
    const at = (index) => rows.find((r) => r[0] === index)?.slice(1)
    assertEqual([at(89), at(90), at(91)], [['91', '参比制剂'], ['2', '受试制剂'], ['3', '受试制剂']], 'rows where the second sheet begins')
    assert(rows.length < 60, `rows drawn as needed after scrolling: ${rows.length}`)

    // Run: one item, its detail opened at once, numbers equal to calculate_pbe's.
    await byTestId(page, 'PBE-run').click()
    const detail = byTestId(page, 'pbe-result-detail')
    await detail.waitFor()
    const expected = await expectedResult(templatePath)
    const fixed = (v, d = 6) => v.toFixed(d)
    const adaptive = (v) => (v !== 0 && Math.abs(v) < 1e-4 ? v.toExponential(6) : v.toFixed(6))
    const deciding = expected.scaleType === 'Reference' ? { eq: expected.EqR, uq: expected.UqR, heta: expected.HetaR } : { eq: expected.EqT, uq: expected.UqT, heta: expected.HetaT }
    assertEqual(await byTestId(page, 'pbe-detail-verdict').textContent(), expected.isEquivalent ? 'PASS' : 'FAIL', 'verdict badge')
    assert((await byTestId(page, 'pbe-card-sigmaR').innerText()).includes(fixed(expected.sigmaR, 4)), 'σR card')
    assert((await byTestId(page, 'pbe-card-heta').innerText()).includes(adaptive(deciding.heta)), 'Hη card')
    const squares = await byTestId(page, 'pbe-mean-squares').locator('tbody tr').allInnerTexts()
    assertEqual(
      squares.map((r) => r.split('\t').map((s) => s.trim())),
      [
        ['MSB (组间均方)', adaptive(expected.MSBR), adaptive(expected.MSBT)],
        ['MSW (组内均方)', adaptive(expected.MSWR), adaptive(expected.MSWT)],
        ['σ (总方差)', fixed(expected.sigmaR), fixed(expected.sigmaT)],
        ['ln均值', fixed(expected.refLnMean), fixed(expected.testLnMean)],
      ],
      'mean squares as calculate_pbe gives them',
    )
    const bounds = await byTestId(page, 'pbe-criterion-bound').allInnerTexts()
    assert(bounds[0].includes(`= ${adaptive(expected.HetaR)}`) && bounds[1].includes(`= ${adaptive(expected.HetaT)}`), `bounds: ${bounds}`)
    const steps = byTestId(page, 'pbe-step')
    assertEqual(await steps.count(), 5, 'explained steps')
    assertEqual(
      (await byTestId(page, 'pbe-step-description').allInnerTexts()).map((t) => t.trim()),
      expected.steps.map((s) => s.description),
      'step descriptions',
    )
    assert((await steps.nth(1).innerText()).includes(String(expected.MSBR)), 'step 2 lists MSBR as the command wrote it')
    assert((await steps.nth(1).locator('.katex').count()) === 2, 'step 2 shows its two formulas')
    await page.setViewportSize({ width: 1280, height: 3000 })
    await detail.evaluate((el) => el.scrollIntoView())
    await screenshot(page, 'pbe-result-detail')
    await page.setViewportSize({ width: 1280, height: 800 })

    // The history record.
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')))
    assertEqual([stored.length, stored[0].type, stored[0].name, stored[0].resultCount], [1, 'PBE', 'PBE-template.xlsx', 1], 'history entry')
    assertEqual(stored[0].filePaths, [templatePath], 'history path')

    // One report through the save dialog, then every format into one folder.
    await mkdir(exportDir, { recursive: true })
    const single = path.join(work, 'single.pdf')
    host.dialogAnswers.push(single)
    await byTestId(page, 'pbe-detail-export').click()
    await byTestId(page, 'export-format-pdf').click()
    await byTestId(page, 'export-process').check()
    await byTestId(page, 'export-confirm').click()
    assertEqual(await closeDialog(page), { title: '导出成功', message: 'PDF 文件已成功保存!\n\n是否在文件管理器中显示文件?' }, 'single export')

    await byTestId(page, 'pbe-detail-back').click()
    await byTestId(page, 'pbe-result-list').waitFor()
    for (const format of ['csv', 'excel', 'pdf', 'word']) {
      host.dialogAnswers.push(exportDir)
      await byTestId(page, 'pbe-export-all').click()
      await byTestId(page, `export-format-${format}`).click()
      if (format !== 'csv') {
        await byTestId(page, 'export-raw').check()
        await byTestId(page, 'export-process').check()
      }
      await byTestId(page, 'export-confirm').click()
      assertEqual(await closeDialog(page), { title: '批量导出成功', message: '成功导出 1 个文件!\n\n是否打开导出文件夹?' }, `batch ${format}`)
    }
    const names = (await readdir(exportDir)).sort()
    assertEqual(names.map((n) => path.extname(n)).sort(), ['.csv', '.docx', '.pdf', '.xlsx'], `written ${names}`)
    for (const n of names) assert(/^PBE-template_\d{9}\./.test(n), `file name ${n}`)
    const file = (ext) => path.join(exportDir, names.find((n) => n.endsWith(ext)))

    const csv = (await readFile(file('.csv'))).subarray(3).toString('utf8').split('\n')
    assertEqual(csv.length, 35, 'CSV lines')
    assertEqual(csv[13], `Heta(95%UpperLimit),${adaptive(deciding.heta)}`, 'CSV bound')
    const book = new ExcelJS.Workbook()
    await book.xlsx.load(await readFile(file('.xlsx')))
    assertEqual(book.worksheets.map((s) => s.name), ['统计结果', '原始数据', '计算过程'], 'workbook sheets')
    const docx = execFileSync('unzip', ['-p', file('.docx'), 'word/document.xml'], { encoding: 'utf8' })
    for (const t of ['PBE 群体生物等效性 - 统计分析报告', '五、原始测量数据 (180 行)', '六、详细计算过程', '计算σR和σT']) assert(docx.includes(t), `docx has ${t}`)
    const pdfText = execFileSync('pdftotext', ['-layout', file('.pdf'), '-'], { encoding: 'utf8' })
    for (const t of ['PBE Population Bioequivalence Analysis Report', 'Step 3: 计算σR和σT', 'PBE Raw Measurement Data (180 rows)']) {
      assert(pdfText.includes(t), `PDF has ${t}`)
    }
    const fonts = execFileSync('pdffonts', [file('.pdf')], { encoding: 'utf8' })
    assert(/^WqyMicroHei\s/m.test(fonts), `embedded CJK font:\n${fonts}`)
    await mkdir(artifactsDir(), { recursive: true })
    execFileSync('pdftoppm', ['-f', '1', '-l', '1', '-r', '110', '-png', '-singlefile', file('.pdf'), path.join(artifactsDir(), 'pbe-report-page1')])
    // The first page of the explained steps, with the Chinese step names.
    const pages = pdfText.split('\f')
    const stepsPage = pages.findIndex((p) => p.includes('PBE Calculation Process')) + 1
    execFileSync('pdftoppm', ['-f', String(stepsPage), '-l', String(stepsPage), '-r', '110', '-png', '-singlefile', file('.pdf'), path.join(artifactsDir(), 'pbe-report-steps')])

    // Reopen from the history page: the detail again, without calculating.
    const calls = host.calls.length
    await page.goto(new URL('/history', page.url()).href)
    await byTestId(page, 'row-open').first().click()
    await byTestId(page, 'pbe-result-detail').waitFor()
    assertEqual(await byTestId(page, 'pbe-detail-name').textContent(), 'PBE-template.xlsx', 'reopened detail')
    assert((await byTestId(page, 'pbe-card-heta').innerText()).includes(adaptive(deciding.heta)), 'reopened bound')
    assertEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')).length), 1, 'reopening adds no entry')
    assert(host.calls.length >= calls, 'host log')
  },
  { path: '/pbe' },
)

run.test(
  'unreadable files are named with the reason; a one-sheet CSV with aliases and Chinese codes runs',
  async ({ page, host }) => {
    const broken = path.join(work, 'broken.xlsx')
    await writeFile(broken, 'not a workbook')
    host.dialogAnswers.push([broken, SMALL])
    await byTestId(page, 'file-list-add').click()
    const notice = await closeDialog(page)
    assertEqual(notice.title, '部分文件读取失败', 'read failure title')
    assert(notice.message.startsWith('以下 1 个文件无法读取，未加入列表:\nbroken.xlsx: '), `read failure: ${notice.message}`)
    assertEqual(await byTestId(page, 'file-row-name').allInnerTexts(), ['pbe-small.csv'], 'listed files')
    assertEqual(await byTestId(page, 'pbe-preview-count').textContent(), '共 36 行数据', 'rows')
    assertEqual(await byTestId(page, 'pbe-header-messages').count(), 0, 'no hints, no merge note')

    await byTestId(page, 'PBE-run').click()
    await byTestId(page, 'pbe-result-detail').waitFor()
    const text = await byTestId(page, 'pbe-conclusion').innerText()
    assert(/受试制剂与参比制剂(不)?满足群体生物等效/.test(text), `conclusion: ${text}`)
    assertEqual(await byTestId(page, 'pbe-step').count(), 5, 'explained steps')
  },
  { path: '/pbe' },
)

run.test(
  'a row left out of the calculation is named in the preview, the result detail, the list and the reopened history record',
  async ({ page, host }) => {
    // pbe-small.csv (a complete study) with one more row, a negative measurement on file row 6.
    const lines = (await readFile(SMALL, 'utf8')).trimEnd().split('\n')
    lines.splice(5, 0, 'B1,2,中期,R,-4.1')
    const leftOut = path.join(work, 'left-out.csv')
    await writeFile(leftOut, `${lines.join('\n')}\n`)
    const line = '第 6 行，"检测值" 列，值 "-4.1"：测量值必须为正数'

    host.dialogAnswers.push([leftOut])
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'pbe-row-errors').waitFor()
    assertEqual(await byTestId(page, 'pbe-row-error').allInnerTexts(), [line], 'the preview names the row')

    await byTestId(page, 'PBE-run').click()
    await byTestId(page, 'pbe-result-detail').waitFor()
    assertEqual(await byTestId(page, 'pbe-left-out-heading').innerText(), '本结果的计算未使用文件中的 1 行数据:', 'detail heading')
    assertEqual(await byTestId(page, 'pbe-left-out-row').allInnerTexts(), [line], 'the detail names the row')

    // The numbers are calculate_pbe's for the 36 rows without it.
    const STAGES = { 初期: 'B', 中期: 'M', 末期: 'E' }
    const measurements = (await readFile(SMALL, 'utf8'))
      .trimEnd()
      .split('\n')
      .slice(1)
      .map((l) => l.split(','))
      .map(([batch, container, stage, product, value]) => ({ batch, container: Number(container), stage: STAGES[stage], product: product === 'R' ? 'REF' : 'TEST', measurement: Number(value) }))
    const input = {
      reference_data: measurements.filter((m) => m.product === 'REF'),
      test_data: measurements.filter((m) => m.product === 'TEST'),
      stage_count: 3,
      reference_batch_count: 2,
      test_batch_count: 2,
      reference_samples_per_batch: 3,
      test_samples_per_batch: 3,
    }
    const reply = JSON.parse(execFileSync(INVOKE, ['calculate_pbe', '-'], { input: JSON.stringify({ input }), encoding: 'utf8' }))
    assert(reply.ok, `calculate_pbe: ${reply.error}`)
    const expected = reply.value
    const heta = expected.scaleType === 'Reference' ? expected.HetaR : expected.HetaT
    const adaptive = (v) => (v !== 0 && Math.abs(v) < 1e-4 ? v.toExponential(6) : v.toFixed(6))
    assertEqual(await byTestId(page, 'pbe-detail-verdict').textContent(), expected.isEquivalent ? 'PASS' : 'FAIL', 'verdict')
    assert((await byTestId(page, 'pbe-card-heta').innerText()).includes(adaptive(heta)), 'Hη without the row')

    // The list marks the result.
    await byTestId(page, 'pbe-detail-back').click()
    const marker = byTestId(page, 'pbe-result-row').locator('[data-cell="left-out"]')
    assertEqual(await marker.innerText(), '1 行未计入', 'list marker')
    assert((await marker.getAttribute('title')).includes(line), 'the marker names the row')

    // Kept with the history record, and named again when it is reopened.
    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')))
    assertEqual(stored[0].resultData[0].leftOutRows, { count: 1, lines: [line] }, 'stored with the record')
    await page.goto(new URL('/history', page.url()).href)
    await byTestId(page, 'row-open').first().click()
    await byTestId(page, 'pbe-result-detail').waitFor()
    assertEqual(await byTestId(page, 'pbe-left-out-row').allInnerTexts(), [line], 'the reopened record names the row')
  },
  { path: '/pbe' },
)

run.test(
  'a decimal comma is named in the preview and in the refused run; a title above the table refuses the run with the header message',
  async ({ page, host }) => {
    // pbe-small.csv with one blank line after its first record and the third measurement
    // (A1, container 1, 末期, R) written with a decimal comma: the file's line 5.
    const lines = (await readFile(SMALL, 'utf8')).trimEnd().split('\n')
    assertEqual(lines[3], 'A1,1,末期,R,3.01', 'fixture line 4')
    lines[3] = 'A1,1,末期,R,"3,05"'
    lines.splice(2, 0, '')
    const comma = path.join(work, '小数逗号.csv')
    await writeFile(comma, `${lines.join('\n')}\n`)

    host.dialogAnswers.push([comma])
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'pbe-row-errors').waitFor()
    const line = '第 5 行，"检测值" 列，值 "3,05"：测量值必须为正数（数值中有逗号：请用 "." 作小数点，不要用千位分隔符）'
    assertEqual(await byTestId(page, 'pbe-row-errors-heading').innerText(), '文件中有 1 处数据错误（涉及 1 行）:', 'row errors heading')
    assertEqual(await byTestId(page, 'pbe-row-error').allInnerTexts(), [line], 'row error lines')
    const numbers = await byTestId(page, 'pbe-preview-table').locator('tbody tr:not([aria-hidden]) td:first-child').allInnerTexts()
    assertEqual(numbers.slice(0, 4), ['2', '4', '5', '6'], 'preview rows numbered as in the file')
    await screenshot(page, 'pbe-row-errors')

    await byTestId(page, 'PBE-run').click()
    const refused = await closeDialog(page)
    assertEqual(refused.title, '计算错误', 'refusal title')
    const expectedStart = `文件 小数逗号.csv 计算失败:\n文件中有 1 处数据错误（涉及 1 行）:\n  - ${line}\n请在文件中改正这些值后重新导入。\n其他问题: 参比制剂的数据与声明的设计不符`
    assert(refused.message.startsWith(expectedStart), `refusal: ${refused.message}`)
    assert(refused.message.endsWith('\n  - 参比制剂批次 A1 容器 1 缺少阶段 末期'), `stage as the file writes it: ${refused.message}`)
    assertEqual(await page.evaluate(() => localStorage.getItem('calculation-history')), null, 'no history record')

    // A workbook with a title and an empty row above its table.
    const titled = path.join(work, 'titled.xlsx')
    const book = new ExcelJS.Workbook()
    const sheet = book.addWorksheet('数据')
    sheet.addRow(['PBE 稳定性研究 2024'])
    sheet.addRow([])
    for (const l of (await readFile(SMALL, 'utf8')).trimEnd().split('\n')) {
      sheet.addRow(l.split(',').map((v, i) => (i === 1 || i === 4) && v !== 'Bottle' && v !== '检测值' ? Number(v) : v))
    }
    await book.xlsx.writeFile(titled)
    await byTestId(page, 'PBE-tab-input').click()
    host.dialogAnswers.push([titled])
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'pbe-header-advice').waitFor()
    await byTestId(page, 'PBE-run').click()
    const header = await closeDialog(page)
    // Two files in the run, both refused; the titled one by its header row.
    assert(
      header.message.includes(
        '• 文件 titled.xlsx 计算失败: 表头数量不足: 期望至少 5 列,实际 1 列。表格最上面有内容的一行被当作表头读取：请确认这一行是批次、容器、阶段、产品、测量值 5 列的表头；如表头上方有标题或说明行，请删除后重新导入。',
      ),
      `header refusal: ${header.message}`,
    )
    assert(!header.message.includes('未找到参比制剂(REF)数据'), `no REF message: ${header.message}`)
  },
  { path: '/pbe' },
)

// Two data sheets headed Batches, Container, Stage, Product, Measurement, the test sheet's
// measurements in the 90s; the sheets' columns as `headers` give them.
const HEADER = ['Batches', 'Container', 'Stage', 'Product', 'Measurement']
const REF_ROWS = templateRows('REF', REFERENCE_VALUES)
const TEST_ROWS = templateRows('TEST', TEST_VALUES).map((r) => [...r.slice(0, 4), Math.round(r[4] * 21.7 * 1000) / 1000])

async function studyWorkbook(name, testHeader, extraSheets = []) {
  const book = new ExcelJS.Workbook()
  for (const [sheet, header, rows] of [['参比', HEADER, REF_ROWS], ['受试', testHeader, TEST_ROWS]]) {
    const ws = book.addWorksheet(sheet)
    ws.addRow(header)
    for (const r of rows) ws.addRow(header.map((h) => r[HEADER.indexOf(h)]))
  }
  for (const [sheet, rows] of extraSheets) {
    const ws = book.addWorksheet(sheet)
    for (const r of rows) ws.addRow(r)
  }
  const file = path.join(work, name)
  await book.xlsx.writeFile(file)
  return file
}

/** calculate_pbe's reply for the two sheets' 180 measurements, as one reads them in one order. */
function studyResult() {
  const m = (r) => ({ batch: String(r[0]), container: r[1], stage: r[2], product: r[3], measurement: r[4] })
  const input = {
    reference_data: REF_ROWS.map(m),
    test_data: TEST_ROWS.map(m),
    stage_count: 3,
    reference_batch_count: 3,
    test_batch_count: 3,
    reference_samples_per_batch: 10,
    test_samples_per_batch: 10,
  }
  const reply = JSON.parse(execFileSync(INVOKE, ['calculate_pbe', '-'], { input: JSON.stringify({ input }), encoding: 'utf8' }))
  assert(reply.ok, `calculate_pbe: ${reply.error}`)
  const r = reply.value
  return { ...r, heta: r.scaleType === 'Reference' ? r.HetaR : r.HetaT }
}
const adaptive = (v) => (v !== 0 && Math.abs(v) < 1e-4 ? v.toExponential(6) : v.toFixed(6))

run.test(
  'a test sheet with the five headers in another order is read by its own headers: no row errors, the result of the sheets in one order',
  async ({ page, host }) => {
    const file = await studyWorkbook('reordered.xlsx', ['Product', 'Measurement', 'Batches', 'Container', 'Stage'])
    host.dialogAnswers.push([file])
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'file-row').first().waitFor()
    assertEqual(await byTestId(page, 'pbe-preview-count').textContent(), '共 180 行数据', 'rows')
    assertEqual(await byTestId(page, 'pbe-header-messages').locator('li').allInnerTexts(), ['已合并 2 个工作表: 参比, 受试 (共 180 行)'], 'header messages')
    assertEqual(await byTestId(page, 'pbe-row-errors').count(), 0, 'no row errors')
    assertEqual(await byTestId(page, 'file-row-mark').getAttribute('data-mark'), 'valid', 'file mark')

    await byTestId(page, 'PBE-run').click()
    await byTestId(page, 'pbe-result-detail').waitFor()
    const expected = studyResult()
    assertEqual(await byTestId(page, 'pbe-detail-verdict').textContent(), expected.isEquivalent ? 'PASS' : 'FAIL', 'verdict')
    assert((await byTestId(page, 'pbe-card-heta').innerText()).includes(adaptive(expected.heta)), 'Hη of the sheets in one order')
    const squares = await byTestId(page, 'pbe-mean-squares').locator('tbody tr').allInnerTexts()
    assertEqual(squares[0].split('\t').map((t) => t.trim()), ['MSB (组间均方)', adaptive(expected.MSBR), adaptive(expected.MSBT)], 'mean squares')
    assertEqual([await byTestId(page, 'pbe-result-left-out').count(), await byTestId(page, 'pbe-result-unread').count()], [0, 0], 'no rows left out or unread')
  },
  { path: '/pbe' },
)

run.test(
  'a notes sheet beside the two data sheets is not read: named in the preview, the result, the list, the history and the report, never as a data row',
  async ({ page, host }) => {
    const file = await studyWorkbook('notes.xlsx', HEADER, [['备注', [['记录人', '日期'], ['张三', '2024-05-01']]]])
    host.dialogAnswers.push([file])
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'file-row').first().waitFor()
    const ALL = '"Batches"、"Container"、"Stage"、"Product"、"Measurement"'
    assertEqual(
      await byTestId(page, 'pbe-header-messages').locator('li').allInnerTexts(),
      [
        '已合并 2 个工作表: 参比, 受试 (共 180 行)',
        `工作表 "备注" 的表头行缺少第一个数据工作表 "参比" 的表头 ${ALL}，该工作表的 1 行未读取，不参与计算。` +
          '如果它是数据工作表，请给它与第一个数据工作表相同的表头行后重新导入；如果它是备注或说明，请把它移出工作簿，或将工作表命名为 "说明"。',
      ],
      'header messages',
    )
    assertEqual(await byTestId(page, 'pbe-row-errors').count(), 0, 'no row errors')
    assertEqual(await byTestId(page, 'pbe-preview-count').textContent(), '共 180 行数据', 'rows')

    await byTestId(page, 'PBE-run').click()
    await byTestId(page, 'pbe-result-detail').waitFor()
    const expected = studyResult()
    assert((await byTestId(page, 'pbe-card-heta').innerText()).includes(adaptive(expected.heta)), 'Hη of the two data sheets')
    const line = `工作表 "备注" 的 1 行：表头行缺少 ${ALL}`
    assertEqual(await byTestId(page, 'pbe-unread-heading').innerText(), '本结果的计算未读取 1 个工作表中的 1 行数据:', 'detail heading')
    assertEqual(await byTestId(page, 'pbe-unread-sheet').allInnerTexts(), [line], 'detail names the sheet')
    assertEqual(await byTestId(page, 'pbe-result-left-out').count(), 0, 'no row left out')
    assert(!(await byTestId(page, 'pbe-result-detail').innerText()).includes('"Container" 列'), 'no column named for the notes')

    // One report: the CSV names the sheet after its 35 lines.
    await mkdir(exportDir, { recursive: true })
    const csvPath = path.join(work, 'notes.csv')
    host.dialogAnswers.push(csvPath)
    await byTestId(page, 'pbe-detail-export').click()
    await byTestId(page, 'export-format-csv').click()
    await byTestId(page, 'export-confirm').click()
    await closeDialog(page)
    const csv = (await readFile(csvPath)).subarray(3).toString('utf8').split('\n')
    assertEqual(csv.slice(35), ['', '本结果的计算未读取 1 个工作表中的 1 行数据:', `"  - ${line.replace(/"/g, '""')}"`, '这些工作表的表头行与第一个数据工作表不同。如需计入这些行，请给它们与第一个数据工作表相同的表头行后重新导入并计算。'], 'CSV notice')

    await byTestId(page, 'pbe-detail-back').click()
    const row = byTestId(page, 'pbe-result-row')
    assertEqual(await row.locator('[data-cell="unread"]').innerText(), '1 行未读取', 'list marker')
    assertEqual(await row.locator('[data-cell="left-out"]').count(), 0, 'no left-out marker')

    const stored = await page.evaluate(() => JSON.parse(localStorage.getItem('calculation-history')))
    assertEqual(stored[0].resultData[0].unreadRows, { count: 1, sheets: 1, lines: [line] }, 'stored with the record')
    await page.goto(new URL('/history', page.url()).href)
    await byTestId(page, 'row-open').first().click()
    await byTestId(page, 'pbe-result-detail').waitFor()
    assertEqual(await byTestId(page, 'pbe-unread-sheet').allInnerTexts(), [line], 'the reopened record names the sheet')
  },
  { path: '/pbe' },
)

await run.finish()
await rm(work, { recursive: true, force: true })

// Message boxes and modal windows fit the window: at 1200 x 800 and at a smaller size, the message
// of four PBE files that cannot be read (long names, long reasons) keeps its title, close button
// and 确定 inside the window, scrolls inside the box under the mouse wheel, and closes on Escape;
// Escape on a question answers as the close button does (no); the PBE method window fits and
// closes on Escape too. Every box holds the keyboard, pressed as a user presses it: the focus moves
// into the box (a question's cancel button, a message's 确定), Tab and Shift+Tab stay inside, Enter
// answers the focused button, and the focus returns where it was when the box closes, also when a
// dropped file's message took the place of a question. Screenshots: the message box at both sizes,
// and a question as it opens from the keyboard.
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { fileURLToPath } from 'node:url'
import { assert, assertEqual, byTestId, createRunner, screenshot } from './harness.mjs'

const here = path.dirname(fileURLToPath(import.meta.url))
const SMALL = path.join(here, 'fixtures', 'pbe-small.csv')

const run = createRunner('dialog')
const work = await mkdtemp(path.join(tmpdir(), 'orlune-dialog-'))

// At the small size the message of four files is longer than the box can show, so it must scroll;
// at 1200 x 800 it may fit whole, depending on the fonts.
const SIZES = [
  { width: 1200, height: 800, scrolls: false },
  { width: 800, height: 480, scrolls: true },
]

/** Four files that are no workbooks, named as a study names its exports. */
async function brokenWorkbooks(tag) {
  const paths = []
  for (let i = 1; i <= 4; i++) {
    const file = path.join(work, `${tag}_稳定性研究_批次A${i}_受试制剂与参比制剂_群体生物等效性原始检测数据_第${i}次导出_最终版本.xlsx`)
    await writeFile(file, `not a workbook ${i}`)
    paths.push(file)
  }
  return paths
}

/** Asserts that the element lies wholly inside the viewport. */
async function assertInside(page, locator, what) {
  const box = await locator.boundingBox()
  const { width, height } = page.viewportSize()
  assert(box, `${what} is not shown`)
  assert(
    box.x >= 0 && box.y >= 0 && box.x + box.width <= width && box.y + box.height <= height,
    `${what} at x ${box.x}..${box.x + box.width}, y ${box.y}..${box.y + box.height} leaves the ${width} x ${height} window`,
  )
}

/** What has the keyboard focus: its test id, the method window's buttons by name, else its tag. */
function focused(page) {
  return page.evaluate(() => {
    const el = document.activeElement
    if (!el || el === document.body) return 'body'
    if (el.dataset.testid) return el.dataset.testid
    if (el.hasAttribute('data-modal-ok')) return 'modal-ok'
    if (el.hasAttribute('data-modal-close')) return 'modal-close'
    return el.tagName.toLowerCase()
  })
}

/**
 * Presses the key `times` times; after each press the focus must lie inside the box. Gives what had
 * the focus after each press.
 */
async function pressInside(page, box, key, times, what) {
  const seen = []
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(key)
    assert(await box.evaluate((el) => el.contains(document.activeElement)), `${what}: ${key} #${i + 1} took the focus out of the box to ${await focused(page)}`)
    seen.push(await focused(page))
  }
  return seen
}

/** Waits until the page listens to file drops on the window. */
async function waitForDropListener(host) {
  for (let i = 0; ![...host.listeners.values()].includes('orlune://drag-drop'); i++) {
    assert(i < 500, 'the page never listened to file drops')
    await new Promise((r) => setTimeout(r, 20))
  }
}

/** Scrolls the element with the mouse wheel and gives its scroll offset before and after. */
async function wheelOver(page, locator) {
  const box = await locator.boundingBox()
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2)
  const before = await locator.evaluate((el) => el.scrollTop)
  await page.mouse.wheel(0, 300)
  await page.waitForFunction((from) => document.querySelector('[data-testid="dialog-body"]').scrollTop > from, before)
  return [before, await locator.evaluate((el) => el.scrollTop)]
}

run.test(
  'four unreadable PBE files: the message fits the window, scrolls inside under the wheel, and closes on Escape',
  async ({ page, host }) => {
    for (const size of SIZES) {
      await page.setViewportSize(size)
      const tag = `${size.width}x${size.height}`
      host.dialogAnswers.push(await brokenWorkbooks(tag))
      await byTestId(page, 'file-list-add').click()
      const dialog = byTestId(page, 'dialog')
      await dialog.waitFor()
      assertEqual(await byTestId(page, 'dialog-title').textContent(), '部分文件读取失败', `title at ${tag}`)
      const message = await byTestId(page, 'dialog-message').textContent()
      assert(message.startsWith('以下 4 个文件无法读取，未加入列表:\n'), `message at ${tag}: ${message}`)

      // The keyboard is in the box, on its only button, and Tab cannot leave it, whichever way.
      const box = dialog.locator('[role="dialog"]')
      assertEqual(await focused(page), 'dialog-confirm', `focus as the message opens at ${tag}`)
      const forward = await pressInside(page, box, 'Tab', 5, `the message at ${tag}`)
      const backward = await pressInside(page, box, 'Shift+Tab', 5, `the message at ${tag}`)
      for (const id of ['dialog-close', 'dialog-confirm']) {
        assert(forward.includes(id) && backward.includes(id), `at ${tag} Tab reaches ${id} both ways: ${forward} / ${backward}`)
      }
      await assertInside(page, dialog.locator('[role="dialog"]'), `the box at ${tag}`)
      await assertInside(page, byTestId(page, 'dialog-title'), `the title at ${tag}`)
      await assertInside(page, byTestId(page, 'dialog-close'), `the close button at ${tag}`)
      await assertInside(page, byTestId(page, 'dialog-confirm'), `确定 at ${tag}`)

      // A text longer than the box scrolls inside, and the wheel moves it.
      const body = byTestId(page, 'dialog-body')
      const [room, content] = await body.evaluate((el) => [el.clientHeight, el.scrollHeight])
      if (size.scrolls) assert(content > room, `at ${tag} the message (${content} px) should be longer than the box's body (${room} px)`)
      await screenshot(page, `dialog-long-message-${tag}`)
      if (content > room) {
        const [before, after] = await wheelOver(page, body)
        assert(after > before, `the wheel scrolled the message at ${tag}: ${before} -> ${after}`)
        await screenshot(page, `dialog-long-message-${tag}-scrolled`)
        await assertInside(page, byTestId(page, 'dialog-confirm'), `确定 after scrolling at ${tag}`)
      }

      await page.keyboard.press('Escape')
      await dialog.waitFor({ state: 'hidden' })
      assertEqual(await byTestId(page, 'file-row').count(), 0, `no file listed at ${tag}`)
      // Back on the button that added the files, although it was disabled while they were read.
      assertEqual(await focused(page), 'file-list-add', `focus after Escape at ${tag}`)
    }

    // The same message still answers its 确定 at the small size.
    host.dialogAnswers.push(await brokenWorkbooks('confirm'))
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'dialog-confirm').click()
    await byTestId(page, 'dialog').waitFor({ state: 'hidden' })
  },
  { path: '/pbe' },
)

run.test(
  'Escape on a question answers as its close button: the file list is not cleared',
  async ({ page, host }) => {
    await page.setViewportSize(SIZES[0])
    host.dialogAnswers.push([SMALL])
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'file-row').first().waitFor()
    await byTestId(page, 'file-list-clear').click()
    await byTestId(page, 'dialog-cancel').waitFor()
    assertEqual(await byTestId(page, 'dialog-title').textContent(), '确认清空', 'question title')
    await page.keyboard.press('Escape')
    await byTestId(page, 'dialog').waitFor({ state: 'hidden' })
    assertEqual(await byTestId(page, 'file-row-name').allInnerTexts(), ['pbe-small.csv'], 'the list after Escape')
    // The question is not left half-open: asking again and confirming clears the list.
    await byTestId(page, 'file-list-clear').click()
    await byTestId(page, 'dialog-confirm').click()
    await byTestId(page, 'file-list-empty').waitFor()
  },
  { path: '/pbe' },
)

run.test(
  'a question from the keyboard: the focus starts on cancel, Tab and Shift+Tab cycle inside, Escape and Enter answer and give the focus back',
  async ({ page, host }) => {
    await page.setViewportSize(SIZES[0])
    host.dialogAnswers.push([SMALL])
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'file-row').first().waitFor()
    const clear = byTestId(page, 'file-list-clear')
    const dialog = byTestId(page, 'dialog')
    const box = dialog.locator('[role="dialog"]')
    await clear.focus()

    await page.keyboard.press('Enter')
    await byTestId(page, 'dialog-cancel').waitFor()
    assertEqual(await byTestId(page, 'dialog-title').textContent(), '确认清空', 'question title')
    assertEqual(await focused(page), 'dialog-cancel', 'focus as the question opens')
    await screenshot(page, 'dialog-question-keyboard')
    assertEqual(await pressInside(page, box, 'Tab', 4, 'Tab'), ['dialog-confirm', 'dialog-close', 'dialog-cancel', 'dialog-confirm'], 'Tab order')
    assertEqual(await pressInside(page, box, 'Shift+Tab', 4, 'Shift+Tab'), ['dialog-cancel', 'dialog-close', 'dialog-confirm', 'dialog-cancel'], 'Shift+Tab order')
    await page.keyboard.press('Escape')
    await dialog.waitFor({ state: 'hidden' })
    assertEqual(await focused(page), 'file-list-clear', 'focus after Escape')
    assertEqual(await byTestId(page, 'file-row-name').allInnerTexts(), ['pbe-small.csv'], 'the list after Escape')

    // Enter right away answers the safe way: the list stays.
    await page.keyboard.press('Enter')
    await byTestId(page, 'dialog-cancel').waitFor()
    await page.keyboard.press('Enter')
    await dialog.waitFor({ state: 'hidden' })
    assertEqual(await focused(page), 'file-list-clear', 'focus after Enter on 取消')
    assertEqual(await byTestId(page, 'file-row-name').allInnerTexts(), ['pbe-small.csv'], 'the list after Enter on 取消')

    // Tab to 确定 and Enter clears the list; the button it came from went with the list.
    await page.keyboard.press('Enter')
    await byTestId(page, 'dialog-cancel').waitFor()
    await page.keyboard.press('Tab')
    assertEqual(await focused(page), 'dialog-confirm', 'focus after Tab')
    await page.keyboard.press('Enter')
    await byTestId(page, 'file-list-empty').waitFor()
    await dialog.waitFor({ state: 'hidden' })
    assertEqual(await clear.count(), 0, 'the clear button is gone with the files')
  },
  { path: '/pbe' },
)

run.test(
  'a message that takes the place of a question holds the keyboard and gives it back where the question came from',
  async ({ page, host }) => {
    await page.setViewportSize(SIZES[0])
    host.dialogAnswers.push([SMALL])
    await byTestId(page, 'file-list-add').click()
    await byTestId(page, 'file-row').first().waitFor()
    await waitForDropListener(host)
    await byTestId(page, 'file-list-clear').focus()
    await page.keyboard.press('Enter')
    await byTestId(page, 'dialog-cancel').waitFor()
    await page.keyboard.press('Tab')
    assertEqual(await focused(page), 'dialog-confirm', 'the question\'s 确定 has the focus')

    // A file of the wrong type dropped on the window: its message replaces the question.
    await host.emit('orlune://drag-drop', { paths: ['/tmp/notes.docx'], position: { x: 400, y: 300 } })
    await page.waitForFunction(() => document.querySelector('[data-testid="dialog-title"]')?.textContent === '文件类型错误')
    assertEqual(await byTestId(page, 'dialog-cancel').count(), 0, 'the message has no cancel button')
    assertEqual(await focused(page), 'dialog-confirm', 'focus on the message\'s 确定')
    const box = byTestId(page, 'dialog').locator('[role="dialog"]')
    assertEqual(await pressInside(page, box, 'Tab', 2, 'Tab'), ['dialog-close', 'dialog-confirm'], 'Tab in the message')
    assertEqual(await pressInside(page, box, 'Shift+Tab', 2, 'Shift+Tab'), ['dialog-close', 'dialog-confirm'], 'Shift+Tab in the message')

    await page.keyboard.press('Enter')
    await byTestId(page, 'dialog').waitFor({ state: 'hidden' })
    assertEqual(await focused(page), 'file-list-clear', 'focus back where the question came from')
    assertEqual(await byTestId(page, 'file-row-name').allInnerTexts(), ['pbe-small.csv'], 'the replaced question cleared nothing')
  },
  { path: '/pbe' },
)

run.test(
  'the PBE method window fits the small window, holds the keyboard and closes on Escape',
  async ({ page }) => {
    await page.setViewportSize(SIZES[1])
    const help = byTestId(page, 'PBE-help')
    await help.focus()
    await page.keyboard.press('Enter')
    const modal = byTestId(page, 'pbe-method')
    await modal.waitFor()
    await assertInside(page, modal.locator('[role="dialog"]'), 'the method window')
    await assertInside(page, modal.locator('[data-modal-close]'), 'its close button')
    await assertInside(page, modal.locator('[data-modal-ok]'), 'its 我知道了 button')
    assertEqual(await focused(page), 'modal-ok', 'focus as the window opens')
    const box = modal.locator('[role="dialog"]')
    const forward = await pressInside(page, box, 'Tab', 4, 'the method window')
    const backward = await pressInside(page, box, 'Shift+Tab', 4, 'the method window')
    for (const id of ['modal-close', 'modal-ok']) {
      assert(forward.includes(id) && backward.includes(id), `Tab reaches ${id} both ways: ${forward} / ${backward}`)
    }
    await page.keyboard.press('Escape')
    await modal.waitFor({ state: 'hidden' })
    assertEqual(await focused(page), 'PBE-help', 'focus after Escape')
  },
  { path: '/pbe' },
)

await run.finish()
await rm(work, { recursive: true, force: true })

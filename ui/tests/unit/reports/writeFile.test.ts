// The bytes of a file on their way to `write_file`: the arguments' text is built in slices but is
// the text one JSON.stringify of the plain byte array gives, and the page's bridge sends it as the
// usual call message.
import { afterEach, describe, expect, it } from 'vitest'
import { BYTES_PER_SLICE, writeFileArguments } from '../../../src/reports/exportRoad'
import { writeFile } from '../../../src/reports/native'

const allValues = Uint8Array.from({ length: 256 }, (_, i) => i)
const acrossSlices = Uint8Array.from({ length: 2 * BYTES_PER_SLICE + 3 }, (_, i) => (i * 7919) % 256)

describe('write_file arguments', () => {
  it.each([
    ['no bytes', new Uint8Array(), '/out/r.pdf'],
    ['one byte', new Uint8Array([0]), 'C:\\报告\\"a".xlsx'],
    ['every byte value', allValues, '/out/all'],
    ['bytes across slices', acrossSlices, '/out/large.docx'],
    ['a view into a larger buffer', acrossSlices.subarray(BYTES_PER_SLICE - 5, BYTES_PER_SLICE + 5), '/out/v'],
  ])('%s: the text JSON.stringify gives, a slice per task', async (_, bytes, path) => {
    let pauses = 0
    const text = await writeFileArguments(path, bytes, async () => void pauses++)
    expect(text).toBe(JSON.stringify({ path, contents: Array.from(bytes) }))
    expect(pauses).toBe(Math.max(0, Math.ceil(bytes.length / BYTES_PER_SLICE) - 1))
  })
})

describe('writeFile through the page bridge', () => {
  afterEach(() => {
    delete window.__ORLUNE_TRANSPORT__
  })

  it('sends the usual JSON call and settles with the reply', async () => {
    const sent: string[] = []
    window.__ORLUNE_TRANSPORT__ = { postMessage: (message) => sent.push(message) }
    const bytes = new Uint8Array([37, 80, 68, 70, 0, 255])
    const written = writeFile('/out/r.pdf', bytes)
    await expect.poll(() => sent.length).toBe(1)
    const [id, kind, command, body] = sent[0].split('\n')
    expect([kind, command, body]).toEqual(['j', '"write_file"', '{"path":"/out/r.pdf","contents":[37,80,68,70,0,255]}'])
    window.__ORLUNE_IPC__!.reply({ id: Number(id), ok: true, json: 'null' })
    expect(await written).toBeNull()

    const refused = writeFile('/ro/r.pdf', bytes)
    await expect.poll(() => sent.length).toBe(2)
    window.__ORLUNE_IPC__!.reply({ id: Number(sent[1].split('\n')[0]), ok: false, error: '写入文件失败: Permission denied' })
    await expect(refused).rejects.toBe('写入文件失败: Permission denied')
  })
})

// Writes the benchmark's study file: 128,906 rows (about 5 MB) of a paired design with a group
// column, the same bytes on every run (fixed-seed generator).
//   node bench/ui/make_csv.mjs OUT.csv [ROWS]
import { createWriteStream } from 'node:fs'

const out = process.argv[2]
const rows = Number(process.argv[3] ?? 128_906)
if (!out) {
  console.error('usage: node make_csv.mjs OUT.csv [ROWS]')
  process.exit(2)
}

let state = 20250314
const uniform = () => {
  state = (Math.imul(state, 1664525) + 1013904223) >>> 0
  return (state + 0.5) / 4294967296
}
const normal = (m, s) => m + s * Math.sqrt(-2 * Math.log(uniform())) * Math.cos(2 * Math.PI * uniform())

const stream = createWriteStream(out)
const write = (text) => (stream.write(text) ? Promise.resolve() : new Promise((r) => stream.once('drain', r)))
await write('subject,group,before,after,weight\n')
let chunk = ''
for (let i = 1; i <= rows; i++) {
  const before = normal(50, 5)
  chunk += `${i},${i % 2 ? 'T' : 'R'},${before.toFixed(7)},${(before - normal(0.4, 1)).toFixed(7)},${normal(70, 9).toFixed(4)}\n`
  if (chunk.length > 1 << 16) {
    await write(chunk)
    chunk = ''
  }
}
await write(chunk)
stream.end()
await new Promise((r) => stream.once('finish', r))

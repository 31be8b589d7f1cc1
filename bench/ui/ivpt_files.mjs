// Writes COUNT IVPT study files of 5,000 records each (50 donors x T/R x 50 replicates) into DIR:
//   node bench/ui/ivpt_files.mjs DIR [COUNT]
// Values are pseudo-random but fixed (a linear congruential generator per file).
import { mkdir, writeFile } from 'node:fs/promises'
import path from 'node:path'

const [dir, countText = '20'] = process.argv.slice(2)
if (!dir) {
  console.error('usage: node ivpt_files.mjs DIR [COUNT]')
  process.exit(2)
}
await mkdir(dir, { recursive: true })
for (let f = 1; f <= Number(countText); f++) {
  let seed = 12345 + f
  const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648)
  const lines = ['donor,replicate,treat,AMT,Jmax']
  for (let donor = 1; donor <= 50; donor++) {
    const level = 0.5 + rand()
    for (const treat of ['T', 'R']) {
      for (let rep = 1; rep <= 50; rep++) {
        const amt = level * Math.exp((rand() - 0.5) * 0.6) * (treat === 'T' ? 1.03 : 1)
        const jmax = amt * 0.07 * Math.exp((rand() - 0.5) * 0.4)
        lines.push(`${donor},${rep},${treat},${amt.toFixed(6)},${jmax.toFixed(6)}`)
      }
    }
  }
  await writeFile(path.join(dir, `study-${String(f).padStart(2, '0')}.csv`), `${lines.join('\n')}\n`)
}

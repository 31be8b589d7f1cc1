// Times a JavaScript spreadsheet library (SheetJS) reading each benchmark file into row objects.
// Prints one line per format: "<format> <best seconds of REPEATS>".
const path = require('path');
const XLSX = require(process.argv[2]);
const dir = process.argv[3];
const repeats = Number(process.argv[4]);
for (const fmt of ['csv', 'xlsx', 'xls', 'xlsb', 'ods']) {
  let best = Infinity;
  for (let i = 0; i < repeats; i++) {
    const t0 = process.hrtime.bigint();
    const wb = XLSX.readFile(path.join(dir, 'bench.' + fmt));
    XLSX.utils.sheet_to_json(wb.Sheets[wb.SheetNames[0]]);
    best = Math.min(best, Number(process.hrtime.bigint() - t0) / 1e9);
  }
  console.log(fmt, best);
}

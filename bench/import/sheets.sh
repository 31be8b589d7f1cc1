#!/usr/bin/env bash
# Whole-process benchmark of reading every sheet of a 10-sheet workbook (20,000 rows each):
# `read_workbook_sheets`, `read_excel_files` (first sheet only) and R's readxl reading all sheets,
# side by side. Also `read_excel_files` on the 100,000 x 7 CSV and xlsx against data.table::fread
# and readxl, and, when BASELINE names an orlune-invoke built from an older revision, against it.
#
#   bench/import/sheets.sh [RUNS]        (default 7; works in build-bench-import/)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-7}
work=build-bench-import
mkdir -p "$work/data"

source bench/import/r_peers.sh

cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DORLUNE_BUILD_HOST=OFF -DORLUNE_BUILD_UI=OFF -DORLUNE_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/build" --target orlune-invoke import-bench-inprocess -j4 >/dev/null
inprocess="$PWD/$work/build/bench/import/import-bench-inprocess"
invoke="$PWD/$work/build/tools/orlune-invoke"
data="$PWD/$work/data"
[[ -f "$data/bench.csv" ]] || python3 bench/import/make_inputs.py "$data"
[[ -f "$data/sheets.xlsx" ]] || python3 bench/import/make_inputs.py --sheets "$data"

echo "{\"path\":\"$data/sheets.xlsx\"}" > "$data/sheets-args.json"
echo "{\"filePaths\":[\"$data/sheets.xlsx\"]}" > "$data/sheets-first.json"
for fmt in csv xlsx; do echo "{\"filePaths\":[\"$data/bench.$fmt\"]}" > "$data/args-$fmt.json"; done

echo "== every sheet of a 10 x 20,000-row workbook (whole process)"
python3 bench/import/whole_process.py "$runs" \
  "read_workbook_sheets=$invoke read_workbook_sheets $data/sheets-args.json" \
  "read_excel_files (first sheet)=$invoke read_excel_files $data/sheets-first.json" \
  "readxl all sheets=Rscript -e 'suppressMessages(library(readxl)); f <- \"$data/sheets.xlsx\"; for (s in excel_sheets(f)) invisible(read_excel(f, sheet = s))'"

for fmt in csv xlsx; do
  echo "== read_excel_files on the 100,000 x 7 $fmt (whole process)"
  peers=()
  [[ -n "${BASELINE:-}" ]] && peers+=("baseline ($BASELINE)=$BASELINE read_excel_files $data/args-$fmt.json")
  if [[ $fmt == csv ]]; then
    peers+=("fread=Rscript -e 'suppressMessages(library(data.table)); invisible(fread(\"$data/bench.csv\", showProgress = FALSE))'")
  else
    peers+=("readxl=Rscript -e 'suppressMessages(library(readxl)); invisible(read_excel(\"$data/bench.xlsx\"))'")
  fi
  python3 bench/import/whole_process.py "$runs" "read_excel_files=$invoke read_excel_files $data/args-$fmt.json" "${peers[@]}"
done

echo "== in process (best of $runs; ours without process start, R in a started session)"
"$inprocess" "$runs" read_excel_files "$data/bench.csv"
"$inprocess" "$runs" read_excel_files "$data/bench.xlsx"
"$inprocess" "$runs" read_workbook_sheets "$data/sheets.xlsx"
Rscript -e "suppressMessages({library(data.table); library(readxl)}); b <- function(f) min(sapply(1:$runs, function(i) system.time(f())[['elapsed']]));
cat('fread csv', b(function() fread('$data/bench.csv', showProgress = FALSE)), '\n');
cat('readxl xlsx', b(function() read_excel('$data/bench.xlsx')), '\n');
cat('readxl all sheets', b(function() for (s in excel_sheets('$data/sheets.xlsx')) read_excel('$data/sheets.xlsx', sheet = s)), '\n')"

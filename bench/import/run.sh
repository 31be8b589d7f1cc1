#!/usr/bin/env bash
# Benchmark of `read_excel_files` on a 100,000 x 7 table, side by side in one run:
#
# 1. whole process, csv and xlsx: our command through orlune-invoke (process start, reading,
#    validation and the JSON reply), the same command built from an earlier revision (BASELINE_REV,
#    default 34b4a2e), and R (data.table::fread for csv, readxl for xlsx) started for the one read;
#    the commands run in turn, and wall and processor seconds are reported with the load average;
# 2. in process: our reading and reply without process start, against fread and readxl timed
#    inside an already-started R session;
# 3. every format (csv, xlsx, xls, xlsb, ods) against R and SheetJS in node.
#
#   bench/import/run.sh [RUNS]        (default 7; works in build-bench-import/)
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-7}
rev=${BASELINE_REV:-34b4a2e}
work=build-bench-import
mkdir -p "$work"

source bench/import/r_peers.sh
if [[ ! -d "$work/node/node_modules/xlsx" ]]; then
  npm install --silent --no-audit --no-fund --prefix "$work/node" xlsx@0.18.5
fi

options=(-DCMAKE_BUILD_TYPE=Release -DORLUNE_BUILD_HOST=OFF -DORLUNE_BUILD_UI=OFF -DORLUNE_BUILD_TESTS=OFF)
cmake -S . -B "$work/build" "${options[@]}" >/dev/null
cmake --build "$work/build" --target orlune-invoke import-bench-inprocess -j4 >/dev/null
invoke="$PWD/$work/build/tools/orlune-invoke"
inprocess="$PWD/$work/build/bench/import/import-bench-inprocess"

# The baseline, from the revision's own files (no checkout of this tree is touched).
base="$work/baseline-$rev"
if [[ ! -x "$base/build/tools/orlune-invoke" ]]; then
  rm -rf "$base/src" && mkdir -p "$base/src"
  git archive "$rev" | tar -x -C "$base/src"
  { cmake -S "$base/src" -B "$base/build" "${options[@]}" && cmake --build "$base/build" --target orlune-invoke -j4; } \
    > "$base/build.log" 2>&1 || { tail -40 "$base/build.log"; exit 1; }
fi
baseline="$PWD/$base/build/tools/orlune-invoke"

data="$PWD/$work/data"
[[ -f "$data/bench.ods" ]] || python3 bench/import/make_inputs.py "$data"
for fmt in csv xlsx xls xlsb ods; do echo "{\"filePaths\":[\"$data/bench.$fmt\"]}" > "$data/args-$fmt.json"; done
# Whether both builds give the same reply. Since 34b4a2e numbers below 1e-4 are written without
# an exponent and a workbook of several sheets gets a note naming the sheet read, so its replies
# differ in those texts; the values are the same.
for fmt in csv xlsx; do
  cmp -s <("$invoke" read_excel_files "$data/args-$fmt.json") <("$baseline" read_excel_files "$data/args-$fmt.json") ||
    echo "note: the $fmt reply differs from $rev's"
done

for fmt in csv xlsx; do
  echo "== read_excel_files on the 100,000 x 7 $fmt, whole process (median of $runs)"
  if [[ $fmt == csv ]]; then
    peer="fread=Rscript -e 'suppressMessages(library(data.table)); invisible(fread(\"$data/bench.csv\", showProgress = FALSE))'"
  else
    peer="readxl=Rscript -e 'suppressMessages(library(readxl)); invisible(read_excel(\"$data/bench.xlsx\"))'"
  fi
  python3 bench/import/whole_process.py "$runs" "read_excel_files=$invoke read_excel_files $data/args-$fmt.json" \
    "baseline $rev=$baseline read_excel_files $data/args-$fmt.json" "$peer"
done

echo "== in process (best of $runs; ours without process start, R in a started session)"
"$inprocess" "$runs" read_excel_files "$data/bench.csv"
"$inprocess" "$runs" read_excel_files "$data/bench.xlsx"
Rscript -e "suppressMessages({library(data.table); library(readxl)}); b <- function(f) min(sapply(1:$runs, function(i) system.time(f())[['elapsed']]));
cat('fread csv', b(function() fread('$data/bench.csv', showProgress = FALSE)), 's\n');
cat('readxl xlsx', b(function() read_excel('$data/bench.xlsx')), 's\n')"

echo "== every format (best of $runs): ours whole process, R and SheetJS in started runtimes"
python3 - "$invoke" "$data" "$runs" <<'PY'
import json, os, subprocess, sys, time
invoke, data, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
ours = {}
for fmt in ["csv", "xlsx", "xls", "xlsb", "ods"]:
    best = float("inf")
    for _ in range(runs):
        t0 = time.perf_counter()
        out = subprocess.run([invoke, "read_excel_files", os.path.join(data, f"args-{fmt}.json")], capture_output=True, check=True).stdout
        best = min(best, time.perf_counter() - t0)
    reply = json.loads(out)
    assert reply["ok"], reply
    ours[fmt] = (best, len(reply["value"][0]["data"]))
json.dump(ours, open(os.path.join(data, "ours.json"), "w"))
PY
Rscript bench/import/peer_r.R "$data" "$runs" > "$data/r.txt"
node bench/import/peer_sheetjs.js "$PWD/$work/node/node_modules/xlsx" "$data" "$runs" > "$data/sheetjs.txt"
python3 - "$data" <<'PY'
import json, os, sys
d = sys.argv[1]
ours = json.load(open(os.path.join(d, "ours.json")))
def peer(name):
    return {l.split()[0]: float(l.split()[1]) for l in open(os.path.join(d, name)) if l.strip()}
r, js = peer("r.txt"), peer("sheetjs.txt")
print(f"{'format':6} {'rows':>7} {'ours s':>8} {'R s':>8} {'ours/R':>7} {'SheetJS s':>10} {'SheetJS/ours':>13}")
for fmt in ["csv", "xlsx", "xls", "xlsb", "ods"]:
    t, rows = ours[fmt]
    rt = r.get(fmt)
    print(f"{fmt:6} {rows:7d} {t:8.3f} {rt if rt else float('nan'):8.3f} {t / rt if rt else float('nan'):7.2f} "
          f"{js[fmt]:10.3f} {js[fmt] / t:13.1f}")
PY
echo "targets: csv at least 3 x faster than $rev and xlsx at least 2 x (whole process), xlsx ahead of readxl whole process"

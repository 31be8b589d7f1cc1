#!/usr/bin/env bash
# Benchmark of `read_excel_files` on a 100,000 x 7 table in every format, side by side with R
# (data.table::fread for csv, readxl for xls/xlsx) and SheetJS in node (all five formats).
# Our figure is the whole command through orlune-invoke (process start, reading, validation and
# the JSON reply); the peers are timed inside their already-started runtimes.
#
#   bench/import/run.sh [REPEATS]        (default 3; works in build-bench-import/)
set -euo pipefail
cd "$(dirname "$0")/../.."
repeats=${1:-3}
work=build-bench-import
mkdir -p "$work"

need=()
dpkg -s r-cran-readxl >/dev/null 2>&1 || need+=(r-cran-readxl)
dpkg -s r-cran-data.table >/dev/null 2>&1 || need+=(r-cran-data.table)
if ((${#need[@]})); then
  SUDO=$([[ $(id -u) -eq 0 ]] || echo sudo)
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y "${need[@]}"
fi
if [[ ! -d "$work/node/node_modules/xlsx" ]]; then
  npm install --silent --no-audit --no-fund --prefix "$work/node" xlsx@0.18.5
fi

cmake -S . -B "$work/build" -DCMAKE_BUILD_TYPE=Release -DORLUNE_BUILD_HOST=OFF -DORLUNE_BUILD_UI=OFF -DORLUNE_BUILD_TESTS=OFF >/dev/null
cmake --build "$work/build" --target orlune-invoke -j4 >/dev/null
invoke="$work/build/tools/orlune-invoke"

[[ -f "$work/data/bench.ods" ]] || python3 bench/import/make_inputs.py "$work/data"

python3 - "$invoke" "$work/data" "$repeats" <<'PY'
import json, os, subprocess, sys, time
invoke, data, repeats = sys.argv[1], os.path.abspath(sys.argv[2]), int(sys.argv[3])
ours = {}
for fmt in ["csv", "xlsx", "xls", "xlsb", "ods"]:
    args = json.dumps({"filePaths": [os.path.join(data, "bench." + fmt)]}).encode()
    best = float("inf")
    for _ in range(repeats):
        t0 = time.perf_counter()
        out = subprocess.run([invoke, "read_excel_files"], input=args, capture_output=True, check=True).stdout
        best = min(best, time.perf_counter() - t0)
    reply = json.loads(out)
    assert reply["ok"], reply
    ours[fmt] = (best, len(reply["value"][0]["data"]))
print(json.dumps(ours), file=open(os.path.join(data, "ours.json"), "w"))
PY
Rscript bench/import/peer_r.R "$work/data" "$repeats" > "$work/data/r.txt"
node bench/import/peer_sheetjs.js "$PWD/$work/node/node_modules/xlsx" "$work/data" "$repeats" > "$work/data/sheetjs.txt"

python3 - "$work/data" <<'PY'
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
print("targets: ours/R <= 1 on xlsx and xls, <= 2 on csv (fread); SheetJS/ours >= 10 on ods and xlsb")
PY

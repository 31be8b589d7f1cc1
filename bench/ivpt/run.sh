#!/usr/bin/env bash
# calculate_ivpt on 100,000 records over 1,000 donors (unbalanced design) against R fitting the
# same model on the same data: lm() and a sparse Cholesky fit with the Matrix package.
#   bench/ivpt/run.sh [BUILD_DIR]        (default: build; IVPT_BENCH_SKIP_LM=1 skips lm())
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-$root/build}
records=${IVPT_BENCH_RECORDS:-100000}
donors=${IVPT_BENCH_DONORS:-1000}

if ! command -v Rscript >/dev/null || ! Rscript -e 'library(Matrix)' >/dev/null 2>&1; then
  apt-get -o DPkg::Lock::Timeout=600 install -y --no-install-recommends r-base-core r-cran-matrix
fi
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DORLUNE_BUILD_HOST=OFF -DORLUNE_BUILD_UI=OFF >/dev/null
fi
cmake --build "$build" --target orlune-invoke ivpt-bench-stages -j4 >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_data.py" "$records" "$donors" "$work"

# Best of three runs of the whole command in a fresh process: parsing, both endpoints, writing.
best=$(python3 - "$build/tools/orlune-invoke" "$work" <<'PY'
import subprocess, sys, time
invoke, work = sys.argv[1], sys.argv[2]
best = None
for _ in range(3):
    with open(f"{work}/reply.json", "wb") as out:
        t0 = time.perf_counter()
        subprocess.run([invoke, "calculate_ivpt", f"{work}/args.json"], stdout=out, check=True)
        t = time.perf_counter() - t0
    best = t if best is None else min(best, t)
print(best)
PY
)
python3 - "$work/reply.json" "$best" <<'PY'
import json, sys
reply = json.load(open(sys.argv[1]))
assert reply["ok"], reply
for r in reply["value"]:
    print(f"ours {r['endpoint']}: {r['data_type']}  ihat {r['ihat']!r}  se {r['se']!r}  "
          f"({r['n_total']} records, {r['n_donors']} donors)")
print(f"ours, whole command (both endpoints, JSON in and out): {float(sys.argv[2]):.3f} s")
PY
"$build/bench/ivpt/ivpt-bench-stages" "$work/args.json" | tee "$work/ours.txt"
Rscript "$here/fit.R" "$work/data.csv" | tee "$work/r.txt"

python3 - "$best" "$work/ours.txt" "$work/r.txt" <<'PY'
import re, sys
command = float(sys.argv[1])
fit = float(re.search(r"ours fit amt: ([\d.]+) s", open(sys.argv[2]).read()).group(1))
text = open(sys.argv[3]).read()
sparse = float(re.search(r"R sparse amt: ([\d.]+) s", text).group(1))
print("ratios (R time / our time; above 1 means we are faster):")
print(f"  R sparse Cholesky fit (AMT) / our fit (AMT):        {sparse / fit:8.1f}")
print(f"  R sparse Cholesky fit (AMT) / our whole command:    {sparse / command:8.2f}")
lm = re.search(r"R lm amt: ([\d.]+) s", text)
if lm:
    lm = float(lm.group(1))
    print(f"  R lm() (AMT) / our fit (AMT):                       {lm / fit:8.0f}")
    print(f"  R lm() (AMT) / our whole command:                   {lm / command:8.1f}")
PY

#!/usr/bin/env bash
# calculate_ivpt on 100,000 records over 1,000 donors (unbalanced design) against R fitting the
# same model on the same data: lm() and a sparse Cholesky fit with the Matrix package.
#   bench/ivpt/run.sh [BUILD_DIR]        (default: build; IVPT_BENCH_SKIP_LM=1 skips lm())
# IVPT_BENCH_BASELINE=/path/to/an/older/orlune-invoke times that build's whole command side by side
# (same data, runs interleaved) and prints the speed-up.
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

# Best of five runs of the whole command in a fresh process: reading the arguments, both
# endpoints, writing the reply. With a baseline build, its runs are interleaved with ours.
# The processor time (user + system) of each run is kept too: on a busy machine it varies less
# than the elapsed time.
best=$(python3 - "$build/tools/orlune-invoke" "$work" "${IVPT_BENCH_BASELINE:-}" "${IVPT_BENCH_RUNS:-5}" <<'PY'
import os, subprocess, sys, time
invoke, work, baseline, runs_wanted = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
runs = {"ours": invoke}
if baseline:
    runs["baseline"] = baseline
best, cpu = {}, {}
for _ in range(runs_wanted):
    for name, exe in runs.items():
        with open(f"{work}/{name}.json", "wb") as out:
            t0 = time.perf_counter()
            p = subprocess.Popen([exe, "calculate_ivpt", f"{work}/args.json"], stdout=out)
            _, status, usage = os.wait4(p.pid, 0)
            t = time.perf_counter() - t0
        assert status == 0, name
        best[name] = min(best.get(name, t), t)
        cpu[name] = min(cpu.get(name, 1e9), usage.ru_utime + usage.ru_stime)
if baseline:
    print(f"baseline, whole command: {best['baseline']:.3f} s elapsed, {cpu['baseline']:.3f} s processor; "
          f"ours {best['ours']:.3f} s, {cpu['ours']:.3f} s; speed-up {best['baseline'] / best['ours']:.2f}x "
          f"elapsed, {cpu['baseline'] / cpu['ours']:.2f}x processor", file=sys.stderr)
print(best["ours"])
PY
)
cp "$work/ours.json" "$work/reply.json"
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

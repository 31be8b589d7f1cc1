#!/usr/bin/env python3
"""Benchmark of calculate_ivrt: our command through orlune-invoke against peer.py, side by side.

    python3 bench/ivrt/run.py [path/to/orlune-invoke]      (default: build/tools/orlune-invoke)

Both sides run as one process per call (start-up, reading the JSON, the calculation, writing the
result). Prints the median wall time of each side per data set, their ratio, and checks that the
two agree on the ranks, the interval and the verdict.
"""
import json
import math
import os
import random
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

# (name, test cells, reference cells, time points, repetitions)
SETS = [
    ("6x6, 8 points", 6, 6, 8, 30),
    ("18x18, 12 points", 18, 18, 12, 30),
    ("300x300, 30 points", 300, 300, 30, 5),
]


def make_rows(n_test, n_ref, n_points, rng):
    times = [0.25 * (i + 1) ** 1.5 for i in range(n_points)]
    rows = []
    for k in range(n_test + n_ref):
        treat = "T" if k < n_test else "R"
        rate = rng.uniform(8.5, 10.0)
        rows.append({"cell_id": k + 1, "treat": treat, "time_points": times,
                     "cumulative_release": [round(rate * math.sqrt(t) + rng.gauss(0, 0.4), 4) for t in times],
                     "area": 1.767})
    return rows


def timed(cmd, reps):
    times, out = [], None
    for _ in range(reps):
        start = time.perf_counter()
        out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
        times.append(time.perf_counter() - start)
    return statistics.median(times), out


def main():
    invoke = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "tools", "orlune-invoke")
    if not os.access(invoke, os.X_OK):
        sys.exit(f"no orlune-invoke at {invoke}: build the target orlune-invoke first")
    rng = random.Random(7)
    print(f"{'data set':<22}{'orlune (ms)':>12}{'peer (ms)':>12}{'peer/orlune':>13}  agree")
    with tempfile.TemporaryDirectory() as tmp:
        for name, nt, nr, npts, reps in SETS:
            path = os.path.join(tmp, "args.json")
            with open(path, "w") as f:
                json.dump({"data": make_rows(nt, nr, npts, rng)}, f)
            ours_t, ours_out = timed([invoke, "calculate_ivrt", path], reps)
            peer_t, peer_out = timed([sys.executable, os.path.join(HERE, "peer.py"), path], reps)
            ours = json.loads(ours_out)
            if not ours.get("ok"):
                sys.exit(f"{name}: orlune failed: {ours.get('error')}")
            a, b = ours["value"]["stage1"], json.loads(peer_out)["stage1"]
            agree = (a["lower_rank"], a["upper_rank"], a["pass"]) == (b["lower_rank"], b["upper_rank"], b["pass"]) \
                and math.isclose(a["ci90_lower"], b["ci90_lower"], rel_tol=1e-9) \
                and math.isclose(a["ci90_upper"], b["ci90_upper"], rel_tol=1e-9)
            print(f"{name:<22}{ours_t * 1e3:>12.2f}{peer_t * 1e3:>12.2f}{peer_t / ours_t:>13.1f}  {'yes' if agree else 'NO'}")


if __name__ == "__main__":
    main()

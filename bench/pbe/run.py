#!/usr/bin/env python3
"""Benchmark of calculate_pbe: our command through orlune-invoke against peer.R, side by side.

    python3 bench/pbe/run.py [path/to/orlune-invoke]      (default: build/tools/orlune-invoke)

Both sides run as one process per call (start-up, reading the JSON, the calculation, writing the
result). Prints the median wall time of each side per data set, their ratio, and checks that the
two agree on the scale, the verdict and the two upper bounds. Installs R and jsonlite when missing.
"""
import json
import math
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

# (name, stages, batches per product, containers per batch, repetitions)
SETS = [
    ("3 stages x 3 batches x 10 containers", 3, 3, 10, 20),
    ("3 stages x 10 batches x 100 containers", 3, 10, 100, 10),
    ("3 stages x 20 batches x 1000 containers", 3, 20, 1000, 3),
]


def ensure_peer():
    have_r = shutil.which("Rscript") is not None
    if have_r and subprocess.run(["Rscript", "-e", "library(jsonlite)"], capture_output=True).returncode == 0:
        return
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", "--no-install-recommends",
                           "r-base-core", "r-cran-jsonlite"], check=True)


def product(rng, name, prefix, stages, batches, containers, centre, spread):
    rows = []
    codes = "BME"
    for b in range(batches):
        bs = rng.gauss(0, spread)
        for c in range(1, containers + 1):
            cs = rng.gauss(0, spread)
            for s in range(stages):
                y = math.log(centre) + bs + cs + rng.gauss(0, spread)
                rows.append({"batch": f"{prefix}{b + 1}", "container": c, "stage": codes[s % 3], "product": name,
                             "measurement": round(math.exp(y), 4)})
    return rows


def make_input(rng, stages, batches, containers):
    return {"input": {
        "reference_data": product(rng, "REF", "R", stages, batches, containers, 100.0, 0.09),
        "test_data": product(rng, "TEST", "T", stages, batches, containers, 101.0, 0.08),
        "stage_count": stages, "reference_batch_count": batches, "test_batch_count": batches,
        "reference_samples_per_batch": containers, "test_samples_per_batch": containers}}


def timed(cmd):
    start = time.perf_counter()
    out = subprocess.run(cmd, capture_output=True, text=True, check=True).stdout
    return time.perf_counter() - start, out


def main():
    invoke = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "tools", "orlune-invoke")
    ensure_peer()
    rng = random.Random(11)
    print(f"{'data set':42} {'ours ms':>9} {'peer ms':>9} {'peer/ours':>9}  agree")
    with tempfile.TemporaryDirectory() as tmp:
        for name, stages, batches, containers, reps in SETS:
            path = os.path.join(tmp, "args.json")
            with open(path, "w") as f:
                json.dump(make_input(rng, stages, batches, containers), f)
            ours, peer = [], []
            for _ in range(reps):
                t, out_ours = timed([invoke, "calculate_pbe", path])
                ours.append(t)
                t, out_peer = timed(["Rscript", os.path.join(HERE, "peer.R"), path])
                peer.append(t)
            a = json.loads(out_ours)["value"]
            b = json.loads(out_peer)
            agree = (a["scaleType"] == b["scaleType"] and a["isEquivalent"] == b["isEquivalent"]
                     and all(math.isclose(a[k], b[k], rel_tol=1e-9, abs_tol=1e-12) for k in ("HetaR", "HetaT")))
            mo, mp = statistics.median(ours) * 1e3, statistics.median(peer) * 1e3
            print(f"{name:42} {mo:9.1f} {mp:9.1f} {mp / mo:9.1f}  {'yes' if agree else 'NO'}")


if __name__ == "__main__":
    main()

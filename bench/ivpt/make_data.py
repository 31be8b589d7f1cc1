#!/usr/bin/env python3
"""Writes an unbalanced IVPT data set for the benchmark: the command's arguments as JSON and the
same records as CSV for R.  usage: make_data.py RECORDS DONORS OUT_DIR"""
import json
import os
import random
import sys

n, g, out = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3]
rng = random.Random(20261213)
rows = []
reps = {}
for i in range(n):
    donor = i % g + 1 if i < 4 * g else rng.randint(1, g)
    treat = "T" if (i < 4 * g and (i // g) % 2 == 0) or (i >= 4 * g and rng.random() < 0.5) else "R"
    reps[(donor, treat)] = reps.get((donor, treat), 0) + 1
    level = 2.0 + 0.001 * donor + (0.05 if treat == "T" else 0.0)
    amt = round(rng.lognormvariate(level, 0.3), 6)
    jmax = round(rng.lognormvariate(level - 1.5, 0.25), 6)
    rows.append([donor, reps[(donor, treat)], treat, amt, jmax])

with open(os.path.join(out, "args.json"), "w") as f:
    json.dump({"dataList": [{"donor": d, "replicate": r, "treat": t, "amt": a, "jmax": j}
                            for d, r, t, a, j in rows]}, f, separators=(",", ":"))
with open(os.path.join(out, "data.csv"), "w") as f:
    f.write("donor,replicate,treat,amt,jmax\n")
    for d, r, t, a, j in rows:
        f.write(f"{d},{r},{t},{a!r},{j!r}\n")

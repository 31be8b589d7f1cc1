#!/usr/bin/python3
"""Release rates of the wide IVRT file with a repeated time, derived independently of the program.

The file ui/tests/e2e/fixtures/ivrt-wide-repeated-time.csv has the header
cell_id,treat,0.5,1,1,2,3,4: two samples were taken at 1 h and each has a column of its own. Every
column after the label is a time point, so each cell is fitted on six points (0.5, 1, 1, 2, 3, 4
hours), the two 1-hour samples both among them.

Here the file is read by column position with the csv module (no header lookup by name), each
cell's release (no area column: area 1) is fitted against sqrt(time) by least squares with
numpy.linalg.lstsq, the CVs are numpy's sample standard deviation over the mean, and the 90%
interval is the 8th and 29th of the 36 sorted test/reference ratios (6 x 6 cells). None of it
shares code or summation order with the program.

Run with the system Python and its numpy (Debian's python3-numpy, 1.24 here):

    /usr/bin/python3 tests/native/ivrt/derive/derive_wide_repeated_time.py

It prints the slopes and writes wide_repeated_time.json beside this script, which the page's
tests read (ui/tests/contract/ivrt-mapping.test.ts, ui/tests/e2e/ivrt.e2e.mjs).
"""
import csv
import json
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", "..", "..", ".."))
FIXTURE = "ui/tests/e2e/fixtures/ivrt-wide-repeated-time.csv"
OUT = os.path.join(HERE, "wide_repeated_time.json")


def read_cells():
    with open(os.path.join(REPO, FIXTURE), newline="") as f:
        rows = list(csv.reader(f))
    times = [float(h) for h in rows[0][2:]]
    cells = []
    for row in rows[1:]:
        cells.append({"cell_id": int(row[0]), "treat": row[1].upper(), "release": [float(v) for v in row[2:]]})
    return times, cells


def fit(times, release):
    x = np.sqrt(np.array(times))
    y = np.array(release)
    design = np.column_stack([x, np.ones_like(x)])
    (slope, intercept), *_ = np.linalg.lstsq(design, y, rcond=None)
    residual = y - (slope * x + intercept)
    r_squared = 1 - np.sum(residual**2) / np.sum((y - y.mean()) ** 2)
    return float(slope), float(intercept), float(r_squared)


def main():
    times, cells = read_cells()
    fits = []
    for c in cells:
        slope, intercept, r_squared = fit(times, c["release"])
        fits.append({"cell_id": c["cell_id"], "treat": c["treat"], "slope": slope, "intercept": intercept,
                     "r_squared": r_squared, "n_points": len(times)})
    test = np.array([f["slope"] for f in fits if f["treat"] == "T"])
    ref = np.array([f["slope"] for f in fits if f["treat"] == "R"])
    ratios = np.sort(np.divide.outer(test, ref).ravel())  # every test slope over every reference slope
    lower, upper = ratios[8 - 1], ratios[29 - 1]
    out = {
        "source": FIXTURE,
        "derivedBy": "tests/native/ivrt/derive/derive_wide_repeated_time.py (numpy " + np.__version__ + ")",
        "timePoints": times,
        "cells": fits,
        "testMeanSlope": float(test.mean()),
        "refMeanSlope": float(ref.mean()),
        "testCv": float(test.std(ddof=1) / test.mean() * 100),
        "refCv": float(ref.std(ddof=1) / ref.mean() * 100),
        "ci90LowerPct": float(lower * 100),
        "ci90UpperPct": float(upper * 100),
        "pass": bool(75 <= lower * 100 and upper * 100 <= 133.33),
    }
    with open(OUT, "w") as f:
        json.dump(out, f, indent=1)
        f.write("\n")
    for c in fits:
        print(f"{c['treat']}{c['cell_id']}: slope {c['slope']!r}, intercept {c['intercept']!r}, "
              f"r_squared {c['r_squared']!r}, {c['n_points']} points")
    for k in ("testMeanSlope", "refMeanSlope", "testCv", "refCv", "ci90LowerPct", "ci90UpperPct", "pass"):
        print(f"{k}: {out[k]!r}")


if __name__ == "__main__":
    main()

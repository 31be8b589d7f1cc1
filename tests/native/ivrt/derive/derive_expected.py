#!/usr/bin/env python3
"""Writes the IVRT fixtures in ../data and prints the values the tests expect.

Standard library only. The release rates come from statistics.linear_regression (least squares
on sqrt(time), release per area), the CVs from statistics.stdev, and the interval from a plain
sort of every test/reference ratio with the tabulated ranks, so none of it shares code or
summation order with the program.

    python3 tests/native/ivrt/derive/derive_expected.py
"""
import json
import math
import os
import random
import statistics

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")

TIMES = [0.5, 1, 2, 3, 4, 5, 6]
AREA = 1.767

RANK_TABLE = {
    (6, 6): (8, 29), (6, 7): (9, 34), (6, 8): (10, 39), (6, 9): (11, 44), (6, 10): (12, 49),
    (6, 12): (14, 59), (7, 7): (11, 39), (7, 8): (12, 45), (8, 8): (14, 51), (9, 9): (18, 64),
    (10, 10): (22, 79), (12, 12): (31, 113), (18, 18): (110, 215),
}


def ranks(nt, nr):
    if (nt, nr) in RANK_TABLE:
        return RANK_TABLE[(nt, nr)]
    if (nr, nt) in RANK_TABLE:
        return RANK_TABLE[(nr, nt)]
    n = nt * nr
    x = 0.5 * n - 1.645 * math.sqrt((nt + nr + 1) * n / 12)
    lower = max(0, int(math.floor(x + 0.5)))  # x >= 0 here: halves away from zero
    if lower == 0:
        return None
    return lower, n - lower + 1


def cell(rng, cell_id, treat, rate, area):
    # Release grows with sqrt(t), with a small lag and noise; rounded as a lab sheet would be.
    release = [round(area * (rate * math.sqrt(t) - 0.8) + rng.gauss(0, 0.6), 3) for t in TIMES]
    return {"cell_id": cell_id, "treat": treat, "time_points": TIMES, "cumulative_release": release,
            "area": area}


def fit(row):
    a = row.get("area")
    a = 1.0 if a is None else a
    x = [math.sqrt(t) for t in row["time_points"]]
    y = [v / a for v in row["cumulative_release"]]
    slope, intercept = statistics.linear_regression(x, y)
    my = statistics.fmean(y)
    ss_tot = sum((v - my) ** 2 for v in y)
    ss_res = sum((v - (slope * xi + intercept)) ** 2 for xi, v in zip(x, y))
    r2 = 1 - ss_res / ss_tot if ss_tot > 0 else 0.0
    return slope, intercept, r2


def evaluate(rows):
    t = [fit(r) for r in rows if r["treat"].upper() == "T"]
    r = [fit(x) for x in rows if x["treat"].upper() == "R"]
    ts = [s for s, _, _ in t]
    rs = [s for s, _, _ in r]
    out = {
        "test": t, "ref": r,
        "test_mean": statistics.fmean(ts), "ref_mean": statistics.fmean(rs),
        "test_cv": statistics.stdev(ts) / statistics.fmean(ts) * 100 if len(ts) > 1 else None,
        "ref_cv": statistics.stdev(rs) / statistics.fmean(rs) * 100 if len(rs) > 1 else None,
    }
    ratios = sorted(a / b for a in ts for b in rs)
    lo, hi = ranks(len(ts), len(rs))
    out.update(ranks=(lo, hi), lower=ratios[lo - 1], upper=ratios[hi - 1], n=len(ratios),
               min=ratios[0], max=ratios[-1])
    out["pass"] = 75 <= out["lower"] * 100 and out["upper"] * 100 <= 133.33
    return out


def write(name, rows):
    with open(os.path.join(DATA, name), "w") as f:
        json.dump({"data": rows}, f, indent=1)
        f.write("\n")


def show(title, res):
    print(f"// {title}")
    for label, fits in (("test", res["test"]), ("ref", res["ref"])):
        for s, i, r2 in fits:
            print(f"  {label}: slope {s!r}, intercept {i!r}, r_squared {r2!r}")
    for k in ("test_mean", "ref_mean", "test_cv", "ref_cv", "ranks", "n", "lower", "upper", "pass"):
        print(f"  {k}: {res[k]!r}")
    print(f"  lower_pct: {res['lower'] * 100!r}, upper_pct: {res['upper'] * 100!r}")


def main():
    rng = random.Random(20240611)
    # 6 x 6: similar products, the interval lies inside 75-133.33%.
    six = [cell(rng, i + 1, "T", 9.0 + rng.uniform(-0.6, 0.6), AREA) for i in range(6)]
    six += [cell(rng, i + 7, "R", 9.4 + rng.uniform(-0.6, 0.6), AREA) for i in range(6)]
    # 7 x 6 with lower-case labels and rows that take no part; the test product releases
    # faster, so the interval ends above 133.33%.
    seven = [cell(rng, i + 1, "t", 13.0 + rng.uniform(-1, 1), AREA) for i in range(7)]
    seven.insert(3, cell(rng, 90, " T", 1.0, AREA))
    seven += [cell(rng, i + 11, "r", 9.0 + rng.uniform(-1, 1), AREA) for i in range(6)]
    seven.append(cell(rng, 91, "X", 50.0, AREA))
    write("six_by_six.json", six)
    write("seven_by_six.json", seven)
    show("six_by_six.json", evaluate(six))
    show("seven_by_six.json", evaluate(seven))


if __name__ == "__main__":
    main()

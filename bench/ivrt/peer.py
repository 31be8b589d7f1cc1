#!/usr/bin/env python3
"""Reference IVRT evaluation in plain Python, used as the benchmark's peer.

    python3 peer.py ARGS.json     ARGS.json holds {"data": [rows...]}; prints the result as JSON
"""
import json
import math
import statistics
import sys

TABLE = {
    (6, 6): (8, 29), (6, 7): (9, 34), (6, 8): (10, 39), (6, 9): (11, 44), (6, 10): (12, 49),
    (6, 12): (14, 59), (7, 7): (11, 39), (7, 8): (12, 45), (8, 8): (14, 51), (9, 9): (18, 64),
    (10, 10): (22, 79), (12, 12): (31, 113), (18, 18): (110, 215),
}


def fit(row):
    area = row.get("area")
    area = 1.0 if area is None else area
    x = [math.sqrt(t) for t in row["time_points"]]
    y = [q / area for q in row["cumulative_release"]]
    slope, intercept = statistics.linear_regression(x, y)
    my = statistics.fmean(y)
    ss_tot = sum((v - my) ** 2 for v in y)
    ss_res = sum((v - (slope * a + intercept)) ** 2 for a, v in zip(x, y))
    return {"cell_id": row["cell_id"], "treat": row["treat"].upper(), "slope": slope,
            "intercept": intercept, "r_squared": 1 - ss_res / ss_tot if ss_tot > 0 else 0.0,
            "n_points": len(x)}


def ranks(nt, nr):
    if (nt, nr) in TABLE:
        return TABLE[(nt, nr)]
    if (nr, nt) in TABLE:
        return TABLE[(nr, nt)]
    n = nt * nr
    lower = max(0, math.floor(0.5 * n - 1.645 * math.sqrt((nt + nr + 1) * n / 12) + 0.5))
    return (lower, n - lower + 1) if lower else None


def evaluate(rows):
    test = [fit(r) for r in rows if r["treat"].upper() == "T"]
    ref = [fit(r) for r in rows if r["treat"].upper() == "R"]
    ts = [f["slope"] for f in test]
    rs = [f["slope"] for f in ref]
    pairs = [{"test_cell": t["cell_id"], "ref_cell": r["cell_id"], "test_slope": t["slope"],
              "ref_slope": r["slope"], "ratio": t["slope"] / r["slope"]} for t in test for r in ref]
    ordered = sorted(p["ratio"] for p in pairs)
    lo, hi = ranks(len(ts), len(rs))
    lower, upper = ordered[lo - 1], ordered[hi - 1]
    passed = 75 <= lower * 100 and upper * 100 <= 133.33
    return {
        "test_slopes": test, "ref_slopes": ref,
        "test_mean_slope": statistics.fmean(ts), "ref_mean_slope": statistics.fmean(rs),
        "test_cv": statistics.stdev(ts) / statistics.fmean(ts) * 100,
        "ref_cv": statistics.stdev(rs) / statistics.fmean(rs) * 100,
        "slope_ratios": pairs, "sorted_ratios": ordered,
        "stage1": {"stage": 1, "n_test": len(ts), "n_ref": len(rs), "n_ratios": len(ordered),
                   "ci90_lower": lower, "ci90_upper": upper, "ci90_lower_pct": lower * 100,
                   "ci90_upper_pct": upper * 100, "lower_rank": lo, "upper_rank": hi, "pass": passed},
        "stage2": None, "final_pass": passed, "method": "Mann-Whitney U",
    }


if __name__ == "__main__":
    with open(sys.argv[1]) as f:
        print(json.dumps(evaluate(json.load(f)["data"])))

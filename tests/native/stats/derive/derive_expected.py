#!/usr/bin/env python3
"""Writes data/quantiles.json: Student t and chi-squared quantiles at the probabilities the
calculations use, computed independently of Boost with mpmath at 60 significant digits (the
distribution functions through the regularised incomplete beta and gamma functions, inverted by
bisection), then rounded once to the nearest double.

    python3 tests/native/stats/derive/derive_expected.py
"""
import json
import os

import mpmath as mp

mp.mp.dps = 60


def t_cdf(x, df):
    # P(T <= x) for Student t with df degrees of freedom.
    tail = mp.betainc(df / 2, mp.mpf(1) / 2, 0, df / (df + x * x), regularized=True) / 2
    return 1 - tail if x > 0 else tail


def chi2_cdf(x, df):
    return mp.gammainc(df / 2, 0, x / 2, regularized=True)


def invert(cdf, p, lo, hi):
    while cdf(lo) > p:
        lo = lo * 2 if lo < 0 else lo / 2 - 1
    while cdf(hi) < p:
        hi *= 2
    for _ in range(400):
        mid = (lo + hi) / 2
        if cdf(mid) < p:
            lo = mid
        else:
            hi = mid
    return (lo + hi) / 2


def main():
    rows = []
    for p in (0.05, 0.025, 0.95):
        for df in (1, 2, 2.5, 7, 10, 30, 120):
            q = invert(lambda x: t_cdf(x, mp.mpf(df)), mp.mpf(p), mp.mpf(-1), mp.mpf(1))
            rows.append({"dist": "t", "p": p, "df": df, "q": float(q)})
    for p in (0.05, 1 - 0.95, 0.95):
        for df in (1, 2, 3.5, 10, 50):
            q = invert(lambda x: chi2_cdf(x, mp.mpf(df)), mp.mpf(p), mp.mpf(0), mp.mpf(1))
            rows.append({"dist": "chi2", "p": p, "df": df, "q": float(q)})
    out = {"derived_by": "tests/native/stats/derive/derive_expected.py (mpmath " + mp.__version__ + ")", "rows": rows}
    path = os.path.join(os.path.dirname(__file__), "..", "data", "quantiles.json")
    with open(path, "w") as f:
        json.dump(out, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Expected figures of the IVPT cases on the ratio limits 0.8 and 1.25 (ivpt_calculation_test.cpp,
IvptLimits), derived without the program.

Three donors with two replicates of each product; every test value is its reference value times a
decimal factor, both written as decimal texts, as a data file holds them (decimal module).

- exact: each test/reference pair has the ratio `factor` exactly, so in real arithmetic every
  donor difference of mean logs is ln(factor): the point estimate is the factor, se is 0 and the
  90% interval is [factor, factor]. sWR (which chooses the method) and the bound ub, with se = 0,
  come from mpmath at 50 digits and scipy's chi-squared quantile.
- double: the same figures in float64 in the program's order of operations (means per donor in
  replicate order, donors ascending), with scipy's t quantile, to show on which side of the limit
  rounding puts the figure the program compares.

Run with Debian's python3 (python3-scipy, python3-mpmath):
    /usr/bin/python3 tests/native/ivpt/derive/derive_limits.py
"""
import math
from decimal import Decimal

import mpmath
from scipy import stats

mpmath.mp.dps = 50
THETA = (math.log(1.25) / 0.25) ** 2

# name, reference values (donor 1 replicates 1 and 2, donor 2 ..., donor 3 ...), factor
CASES = [
    ("ABE, interval at 0.8", ["52.5", "48", "55", "46", "49", "52.5"], "0.8"),
    ("ABE, interval at 0.7999", ["52.5", "48", "55", "46", "49", "52.5"], "0.7999"),
    ("ABE, interval at 1.25", ["49", "53.5", "46", "47", "51.5", "54.5"], "1.25"),
    ("ABE, interval at 1.2501", ["49", "53.5", "46", "47", "51.5", "54.5"], "1.2501"),
    ("SABE, point estimate 0.8", ["56", "20.5", "38", "47.5", "77.5", "58.5"], "0.8"),
    ("SABE, point estimate 0.7999", ["56", "20.5", "38", "47.5", "77.5", "58.5"], "0.7999"),
    ("SABE, point estimate 1.25", ["54.5", "44", "78.5", "23", "71.5", "37.5"], "1.25"),
    ("SABE, point estimate 1.2501", ["54.5", "44", "78.5", "23", "71.5", "37.5"], "1.2501"),
]
DONORS, K = 3, 2


def exact(ref, factor):
    logs = [mpmath.log(mpmath.mpf(r)) for r in ref]
    ss = mpmath.mpf(0)
    for d in range(DONORS):
        vals = logs[d * K:(d + 1) * K]
        m = sum(vals) / K
        ss += sum((v - m) ** 2 for v in vals)
    swr2 = ss / (DONORS * (K - 1))
    ihat = mpmath.log(mpmath.mpf(factor))
    df_chi = (K - 1) * DONORS
    chi = mpmath.mpf(stats.chi2.ppf(0.95, df_chi))
    x = ihat ** 2  # se = 0
    y = -THETA * swr2
    dy = df_chi * (-THETA) * swr2 / chi - y  # X'b - X is 0
    ub = abs(dy) * mpmath.sign(dy) + (y + x)
    pe = float(factor)
    swr = float(mpmath.sqrt(swr2))
    sabe = swr >= 0.294
    be = (ub <= 0 and 0.8 <= pe <= 1.25) if sabe else (0.8 <= pe <= 1.25)
    return dict(swr=swr, sabe=sabe, ub=float(ub), pe=pe, be=be)


def double(ref, test):
    lr = [math.log(float(v)) for v in ref]
    lt = [math.log(float(v)) for v in test]
    diffs = []
    for d in range(DONORS):
        mr = (lr[d * K] + lr[d * K + 1]) / K
        mt = (lt[d * K] + lt[d * K + 1]) / K
        diffs.append(mt - mr)
    ihat = sum(diffs) / DONORS
    var = sum((v - ihat) ** 2 for v in diffs) / (DONORS - 1) / DONORS
    t90 = -stats.t.ppf(0.05, DONORS - 1)
    se = math.sqrt(var)
    return math.exp(ihat), math.exp(ihat - se * t90), math.exp(ihat + se * t90)


def main():
    for name, ref, factor in CASES:
        test = ["{:f}".format((Decimal(r) * Decimal(factor)).normalize()) for r in ref]
        e = exact(ref, factor)
        pe, lo, hi = double(ref, test)
        print(f"// {name}: swr {e['swr']:.6g} ({'SABE' if e['sabe'] else 'ABE'}), ub {e['ub']:.6g}, "
              f"exact point estimate and interval {factor}, be {e['be']}")
        print(f"//   double: point estimate {pe!r}, interval [{lo!r}, {hi!r}]")
        print(f'    {{"{name}", {{{", ".join(ref)}}}, {{{", ".join(test)}}}, {e["sabe"] and "true" or "false"}, '
              f'{factor}, {str(e["be"]).lower()}}},')


if __name__ == "__main__":
    main()

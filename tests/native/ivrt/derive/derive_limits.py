#!/usr/bin/env python3
"""Expected figures of the IVRT cases on the 75 % and 133.33 % limits (calculator_test.cpp,
IvrtLimits), derived without the program.

Every cell releases exactly slope x sqrt(t) at t = 0.5, 1, 2, 4 and 6 h; the program receives each
release as the double nearest slope * sqrt(t) (both operations correctly rounded, as in C++).

- exact: in real arithmetic a least-squares line through points on y = k x has slope k, so each
  interval end is a quotient of the decimal slopes (fractions.Fraction). The interval of the
  issue's six-by-six case is exactly [75, 133] %.
- inputs: the same interval from the double inputs, fitted with mpmath at 60 digits; it differs
  from the exact one only by the rounding of the inputs (about 1e-16, relative).
- double: the same fit in float64 in the program's order of operations (sums left to right,
  D = n*Sxx - Sx^2, slope = (n*Sxy - Sx*Sy) / D), to show on which side of the limit rounding
  puts the figure the program compares.

    python3 tests/native/ivrt/derive/derive_limits.py
"""
import math
from fractions import Fraction

import mpmath

mpmath.mp.dps = 60
TIMES = [0.5, 1, 2, 4, 6]
LIMITS = (75.0, 133.33)
TOLERANCE = 1e-12  # relative, as in src/stats/acceptance_limits.hpp

RANK_TABLE = {(6, 6): (8, 29)}

CASES = [
    # name, test slopes, reference slopes (decimal texts)
    ("six by six, the interval is exactly [75, 133] %",
     ["6", "7.5", "9", "11", "13.3", "14"], ["10"] * 6),
    ("three by three, lower end exactly 75 %", ["7.5", "9", "11"], ["10"] * 3),
    ("three by three, upper end exactly 133.33 %", ["5", "6.5", "8.66645"], ["6.5"] * 3),
    ("three by three, lower end 74.99 %", ["7.499", "9", "11"], ["10"] * 3),
    ("three by three, upper end 133.331 %", ["5", "6.5", "8.666515"], ["6.5"] * 3),
]


def ranks(nt, nr):
    if (nt, nr) in RANK_TABLE:
        return RANK_TABLE[(nt, nr)]
    n = nt * nr
    lower = math.floor(0.5 * n - 1.645 * math.sqrt((nt + nr + 1) * n / 12) + 0.5)
    return lower, n - lower + 1


def release(slope):
    return [float(slope) * math.sqrt(t) for t in TIMES]


def fit_mp(q):
    x = [mpmath.sqrt(mpmath.mpf(t)) for t in TIMES]
    y = [mpmath.mpf(v) for v in q]
    n = len(x)
    mx, my = sum(x) / n, sum(y) / n
    return sum((a - mx) * (b - my) for a, b in zip(x, y)) / sum((a - mx) ** 2 for a in x)


def fit_double(q):
    x = [math.sqrt(t) for t in TIMES]
    sx = sy = sxy = sxx = 0.0
    for a, b in zip(x, q):
        sx += a
        sy += b
        sxy += a * b
        sxx += a * a
    n = float(len(x))
    return (n * sxy - sx * sy) / (n * sxx - sx * sx)


def interval(test, ref, ratio):
    values = sorted(ratio(a, b) for a in test for b in ref)
    lo, hi = ranks(len(test), len(ref))
    return values[lo - 1] * 100, values[hi - 1] * 100


def main():
    for name, test, ref in CASES:
        exact = interval([Fraction(s) for s in test], [Fraction(s) for s in ref], lambda a, b: a / b)
        inputs = interval([fit_mp(release(s)) for s in test], [fit_mp(release(s)) for s in ref], lambda a, b: a / b)
        double = interval([fit_double(release(s)) for s in test], [fit_double(release(s)) for s in ref],
                          lambda a, b: a / b)
        lo_ok = exact[0] >= LIMITS[0]
        hi_ok = exact[1] <= LIMITS[1]
        print(f"// {name}: ranks {ranks(len(test), len(ref))}")
        print(f"//   exact  [{float(exact[0])!r}, {float(exact[1])!r}] %, pass {lo_ok and hi_ok}")
        print(f"//   inputs [{mpmath.nstr(inputs[0], 20)}, {mpmath.nstr(inputs[1], 20)}] %")
        print(f"//   double [{double[0]!r}, {double[1]!r}] %")
        for v, lim in zip(double, LIMITS):
            rel = abs(v - lim) / lim
            if v != lim and rel <= TOLERANCE:
                print(f"//   {v!r} is {rel:.2g} from {lim} (relative): on the limit by rounding only")


if __name__ == "__main__":
    main()

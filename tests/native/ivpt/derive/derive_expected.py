#!/usr/bin/env python3
"""Expected IVPT results for the fixtures in ../data, computed independently of the program
from the textbook formulas: numpy for the least-squares fit (dense design matrix, explicit
inverse of X'X), scipy.stats for the t and chi-squared quantiles.

Run with Debian's python3 (python3-numpy, python3-scipy):  python3 derive_expected.py
Prints the C++ table used in ivpt_calculation_test.cpp.
"""
import json
import math
import os

import numpy as np
from scipy import stats

DATA = os.path.join(os.path.dirname(__file__), "..", "data")
THETA = (math.log(1.25) / 0.25) ** 2


def prepare(rows):
    out = []
    for r in rows:
        logs = []
        for v, lk in (("amt", "lamt"), ("jmax", "ljmax")):
            lv = r.get(lk)
            if lv is None or not math.isfinite(lv):
                lv = math.log(r[v]) if r[v] > 0 else None
            logs.append(lv)
        if any(l is None or not math.isfinite(l) for l in logs):
            continue
        out.append(dict(r, treat=r["treat"].upper(), L={"amt": logs[0], "jmax": logs[1]}))
    return out


def endpoint(u, ep):
    T = [r for r in u if r["treat"] == "T"]
    R = [r for r in u if r["treat"] == "R"]
    donors = sorted({r["donor"] for r in u})
    counts = set()
    for d in donors:
        for grp in (T, R):
            c = sum(1 for r in grp if r["donor"] == d)
            if c:
                counts.add(c)
    balanced = len(counts) == 1
    ref_donors = sorted({r["donor"] for r in R})
    ss = 0.0
    for d in ref_donors:
        vals = [r["L"][ep] for r in R if r["donor"] == d]
        m = sum(vals) / len(vals)
        ss += sum((v - m) ** 2 for v in vals)
    if balanced:
        k = next(iter(counts))
        df_w = len(ref_donors) * (len(R) // len(ref_donors) - 1)
    else:
        df_w = len(R) - len(donors)
    swr2 = ss / df_w
    swr = math.sqrt(swr2)
    if balanced:
        mu_t = {d: np.mean([r["L"][ep] for r in T if r["donor"] == d]) for d in sorted({r["donor"] for r in T})}
        mu_r = {d: np.mean([r["L"][ep] for r in R if r["donor"] == d]) for d in ref_donors}
        I = [mu_t[d] - mu_r[d] for d in mu_t if d in mu_r]
        m = len(I)
        ihat = float(np.mean(I))
        var = float(np.var(I, ddof=1)) / m
        se = math.sqrt(var)
        df = m - 1
        test_mean = math.exp(np.mean(list(mu_t.values())))
        ref_mean = math.exp(np.mean(list(mu_r.values())))
        df_chi = (k - 1) * m
        x = ihat ** 2 - var
        replicates = k
    else:
        g = len(donors)
        X = np.zeros((len(u), g + 1))
        y = np.array([r["L"][ep] for r in u])
        for i, r in enumerate(u):
            X[i, 0] = 1
            j = donors.index(r["donor"])
            if j < g - 1:
                X[i, 1 + j] = 1
            X[i, g] = 1 if r["treat"] == "T" else 0
        M = np.linalg.inv(X.T @ X)
        beta = M @ (X.T @ y)
        sse = float(np.sum((y - X @ beta) ** 2))
        df = len(u) - (g + 1)
        ihat = float(beta[g])
        se = math.sqrt(sse / df * M[g, g])
        c = float(np.sum(beta[1:g])) / g + beta[0]
        ref_mean, test_mean = math.exp(c), math.exp(ihat + c)
        df_chi = len(R) - g
        x = ihat ** 2 - se ** 2
        replicates = 0
    t90 = stats.t.ppf(0.95, df)
    t95 = stats.t.ppf(0.975, df)
    chi = stats.chi2.ppf(0.95, df_chi)
    y_ = -THETA * swr2
    xb = (abs(ihat) + se * t90) ** 2
    yb = df_chi * (-THETA) * swr2 / chi
    v = math.copysign(1, xb - x) * (xb - x) ** 2 + math.copysign(1, yb - y_) * (yb - y_) ** 2
    ub = math.copysign(1, v) * math.sqrt(abs(v)) + (y_ + x)
    pe = math.exp(ihat)
    lo90, hi90 = math.exp(ihat - se * t90), math.exp(ihat + se * t90)
    if swr >= 0.294:
        be = ub <= 0 and 0.8 <= pe <= 1.25
    else:
        be = lo90 >= 0.8 and hi90 <= 1.25
    return dict(swr=swr, swr2=swr2, ihat=ihat, test_mean=test_mean, ref_mean=ref_mean, point_est=pe,
                ub=ub, ci90_lower=lo90, ci90_upper=hi90, ci95_lower=math.exp(ihat - se * t95),
                ci95_upper=math.exp(ihat + se * t95), df=float(df), se=se, t_value_90=t90, t_value_95=t95,
                be=be, balanced=balanced, replicates=replicates, n_total=len(u), n_test=len(T), n_ref=len(R),
                n_donors=len(donors))


FIELDS = ["swr", "swr2", "ihat", "test_mean", "ref_mean", "point_est", "ub", "ci90_lower", "ci90_upper",
          "ci95_lower", "ci95_upper", "df", "se", "t_value_90", "t_value_95"]

for name in ("worked", "unbalanced", "scaled", "many_donors"):
    u = prepare(json.load(open(os.path.join(DATA, name + ".json"))))
    for ep, label in (("amt", "AMT"), ("jmax", "Jmax")):
        e = endpoint(u, ep)
        nums = ", ".join(repr(float(e[f])) for f in FIELDS)
        print(f'    {{"{name}.json", "{label}", "{"Balanced" if e["balanced"] else "Unbalanced"}", '
              f'{{{nums}}}, {str(e["be"]).lower()}, {{{e["n_total"]}, {e["n_test"]}, {e["n_ref"]}, '
              f'{e["n_donors"]}, {e["replicates"]}}}}},')

#!/usr/bin/python3
"""Derives the expected PBE results used by the native tests, independently of the program.

Implements the linearised population-bioequivalence criterion straight from its formulas in plain
Python floats, with R's qt and qchisq for the quantiles (SciPy 1.10's Student t quantile is off in
the ninth digit), and writes

  ../data/worked_cases.json   input records and the full expected result of each case
  ../data/quantiles.json      a table of the quantiles the criterion uses

Needs Debian's r-base-core; run: python3 derive_expected.py
Not run by CI; the JSON files it writes are committed.
"""
import json
import math
import os
import random
import subprocess
from functools import lru_cache

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")

SIGMA_T0 = 0.1
THETA_P = 2.0891
M_ONE_PLUS_THETA = -(1 + THETA_P)
THETA_SIGMA_SQ = THETA_P * (SIGMA_T0 * SIGMA_T0)
P_T = 0.05
P_LOW = 1 - 0.95
P_HIGH = 0.95
NAN = float("nan")


# The probabilities as R expressions that give the same doubles.
R_TEXT = {P_T: "0.05", P_LOW: "1 - 0.95", P_HIGH: "0.95"}


@lru_cache(maxsize=None)
def r_eval(expr):
    out = subprocess.run(["Rscript", "-e", f"cat(sprintf('%.17g', {expr}))"], check=True,
                         capture_output=True, text=True).stdout
    return float(out)


def t_quantile(p, df):
    return r_eval(f"qt({R_TEXT[p]}, {df!r})")


def chi2_quantile(p, df):
    return r_eval(f"qchisq({R_TEXT[p]}, {df!r})")


def groups_of(rows, ln):
    groups = {}
    for row, y in zip(rows, ln):
        groups.setdefault(f"{row['batch']}_{row['container']}", []).append(y)
    return list(groups.values())


def mean(xs):
    total = 0.0
    for x in xs:
        total += x
    return total / len(xs)


def msb(rows, ln, S, n, l):
    grand = mean(ln)
    acc = 0.0
    for g in groups_of(rows, ln):
        acc += (mean(g) - grand) ** 2
    if n * l == 1:
        return 0.0
    return (acc * S) / (n * l - 1)


def msw(rows, ln, S, n, l):
    if S < 2:
        return 0.0
    acc = 0.0
    for g in groups_of(rows, ln):
        m = mean(g)
        for y in g:
            acc += (y - m) ** 2
    div = (S - 1) * l * n
    return 0.0 if div == 0 else acc / div


def fin(x):
    return x if math.isfinite(x) else None


def fixed6(x):
    return "NaN" if math.isnan(x) else f"{x:.6f}"


def pbe(inp):
    ref, test = inp["reference_data"], inp["test_data"]
    Si = inp["stage_count"]
    S = float(Si)
    lR, nR_ = inp["reference_batch_count"], inp["reference_samples_per_batch"]
    lT, nT_ = inp["test_batch_count"], inp["test_samples_per_batch"]
    yr = [math.log(r["measurement"]) for r in ref]
    yt = [math.log(r["measurement"]) for r in test]
    ref_orig = mean([r["measurement"] for r in ref])
    test_orig = mean([r["measurement"] for r in test])
    ref_ln, test_ln = mean(yr), mean(yt)
    MSBR, MSWR = msb(ref, yr, Si, nR_, lR), msw(ref, yr, Si, nR_, lR)
    MSBT, MSWT = msb(test, yt, Si, nT_, lT), msw(test, yt, Si, nT_, lT)
    sigR = math.sqrt(MSBR / S + (S - 1) * MSWR / S)
    sigT = math.sqrt(MSBT / S + (S - 1) * MSWT / S)
    reference = sigR > SIGMA_T0
    scale = "Reference" if reference else "Constant"
    multi = Si >= 2
    delta = test_ln - ref_ln
    ED = delta * delta
    E1 = MSBT / S
    E2 = ((S - 1) * MSWT) / S if multi else 0.0
    E3s = (MSBR * M_ONE_PLUS_THETA) / S
    E4s = ((M_ONE_PLUS_THETA * (S - 1)) * MSWR) / S if multi else 0.0
    E3c = (-MSBR) / S
    E4c = ((-(S - 1)) * MSWR) / S if multi else 0.0
    nR, nT = float(lR * nR_), float(lT * nT_)
    dft = float(lR * nR_ + lT * nT_) - 2
    df1, df2, df3, df4 = nT - 1, nT * (S - 1), nR - 1, nR * (S - 1)
    t = -t_quantile(P_T, dft) if dft > 0 else NAN
    q1 = chi2_quantile(P_LOW, df1) if df1 > 0 else 0.0
    q2 = chi2_quantile(P_LOW, df2) if df2 > 0 else 0.0
    q3 = chi2_quantile(P_HIGH, df3) if df3 > 0 else 0.0
    q4 = chi2_quantile(P_HIGH, df4) if df4 > 0 else 0.0
    se = math.sqrt(MSBR / nR / S + MSBT / nT / S)
    HD = (abs(delta) + t * se) ** 2

    def H(df, e, q):
        return (df * e) / q if df > 0 and q > 0 else 0.0

    H1, H2 = H(df1, E1, q1), H(df2, E2, q2)
    H3s, H3c = H(df3, E3s, q3), H(df3, E3c, q3)
    H4s, H4c = H(df4, E4s, q4), H(df4, E4c, q4)
    UD, U1, U2 = (HD - ED) ** 2, (H1 - E1) ** 2, (H2 - E2) ** 2
    U3s, U4s, U3c, U4c = (H3s - E3s) ** 2, (H4s - E4s) ** 2, (H3c - E3c) ** 2, (H4c - E4c) ** 2
    EqR = ED + E1 + E2 + E3s + E4s
    UqR = UD + U1 + U2 + U3s + U4s
    HetaR = EqR + math.sqrt(UqR) if not math.isnan(UqR) else NAN
    EqT = ED + E1 + E2 + E3c + E4c - THETA_SIGMA_SQ
    UqT = UD + U1 + U2 + U3c + U4c
    HetaT = EqT + math.sqrt(UqT) if not math.isnan(UqT) else NAN
    Eq, Heta = (EqR, HetaR) if reference else (EqT, HetaT)
    equivalent = Heta <= 0

    def inter(s, c):
        names = ["delta", "ED", "E1", "E2", "E3s", "E4s", "E3c", "E4c", "HD", "H1", "H2", "H3s", "H4s",
                 "H3c", "H4c", "UD", "U1", "U2", "U3s", "U4s", "U3c", "U4c"]
        vals = [delta, ED, E1, E2, E3s if s else 0.0, E4s if s else 0.0, E3c if c else 0.0, E4c if c else 0.0,
                HD, H1, H2, H3s if s else 0.0, H4s if s else 0.0, H3c if c else 0.0, H4c if c else 0.0,
                UD, U1, U2, U3s if s else 0.0, U4s if s else 0.0, U3c if c else 0.0, U4c if c else 0.0]
        return {k: fin(v) for k, v in zip(names, vals)}

    steps = [
        {"stepNumber": 1, "name": "数据预处理", "description": "对原始测量值进行ln对数转换",
         "results": {"参比制剂原始均值": fin(ref_orig), "参比制剂ln均值": fin(ref_ln),
                     "受试制剂原始均值": fin(test_orig), "受试制剂ln均值": fin(test_ln)}},
        {"stepNumber": 2, "name": "计算MSB和MSW", "description": "基于ln转换后数据计算组间和组内均方",
         "results": {"MSBR": fin(MSBR), "MSWR": fin(MSWR), "MSBT": fin(MSBT), "MSWT": fin(MSWT)}},
        {"stepNumber": 3, "name": "计算σR和σT",
         "description": f"σR = {fixed6(sigR)} {'>' if reference else '≤'} 0.1",
         "results": {"sigmaR": fin(sigR), "sigmaT": fin(sigT), "标度类型": scale}},
        {"stepNumber": 4, "name": "计算线性点估计和置信区间",
         "description": "计算Reference-scaled和Constant-scaled两种标度下的结果",
         "results": {"Delta": fin(delta), "EqR (Reference-scaled)": fin(EqR), "UqR": fin(UqR),
                     "HetaR": fin(HetaR), "EqT (Constant-scaled)": fin(EqT), "UqT": fin(UqT),
                     "HetaT": fin(HetaT), "θP×σT0²": THETA_SIGMA_SQ}},
        {"stepNumber": 5, "name": "等效性判定",
         "description": f"使用{scale}标度, Hη = {fixed6(Heta)} {'≤' if Heta <= 0 else '>'} 0",
         "results": {"判定结果": "生物等效" if equivalent else "不满足生物等效"}},
    ]
    return {
        "MSBR": fin(MSBR), "MSWR": fin(MSWR), "MSBT": fin(MSBT), "MSWT": fin(MSWT),
        "sigmaR": fin(sigR), "sigmaT": fin(sigT), "scaleType": scale, "Eq": fin(Eq),
        "EqR": fin(EqR), "EqT": fin(EqT), "HetaR": fin(HetaR), "HetaT": fin(HetaT),
        "isEquivalent": equivalent, "intermediateRef": inter(True, False),
        "intermediateCon": inter(False, True), "refLnMean": fin(ref_ln), "testLnMean": fin(test_ln),
        "refOrigMean": fin(ref_orig), "testOrigMean": fin(test_orig), "UqR": fin(UqR), "UqT": fin(UqT),
        "steps": steps,
    }


STAGE_CODES = "BME"


def design(rng, product, prefix, batches, containers, stages, centre, batch_sd, container_sd, stage_sd):
    rows = []
    for b in range(batches):
        bshift = rng.gauss(0, batch_sd)
        for c in range(1, containers + 1):
            cshift = rng.gauss(0, container_sd)
            for s in range(stages):
                y = math.log(centre) + bshift + cshift + rng.gauss(0, stage_sd)
                rows.append({"batch": f"{prefix}{b + 1}", "container": c, "stage": STAGE_CODES[s % 3],
                             "product": product, "measurement": round(math.exp(y), 3)})
    return rows


def case(name, ref, test, S, lR, nR, lT, nT):
    inp = {"reference_data": ref, "test_data": test, "stage_count": S, "reference_batch_count": lR,
           "test_batch_count": lT, "reference_samples_per_batch": nR, "test_samples_per_batch": nT}
    return {"name": name, "input": inp, "expected": pbe(inp)}


def main():
    rng = random.Random(20260417)
    cases = []
    # Reference-scaled: a widely spread reference, three stages, unequal designs.
    cases.append(case("reference_scaled",
                      design(rng, "REF", "R", 4, 5, 3, 100.0, 0.15, 0.12, 0.10),
                      design(rng, "TEST", "T", 4, 4, 3, 100.5, 0.03, 0.03, 0.03), 3, 4, 5, 4, 4))
    # Reference-scaled but not equivalent: test far from the reference.
    cases.append(case("reference_scaled_not_equivalent",
                      design(rng, "REF", "R", 3, 3, 3, 100.0, 0.15, 0.10, 0.08),
                      design(rng, "TEST", "T", 3, 3, 3, 160.0, 0.20, 0.10, 0.08), 3, 3, 3, 3, 3))
    # Constant-scaled: a tight reference, two stages.
    cases.append(case("constant_scaled",
                      design(rng, "REF", "R", 3, 2, 2, 10.0, 0.02, 0.02, 0.02),
                      design(rng, "TEST", "T", 3, 2, 2, 10.1, 0.02, 0.02, 0.02), 2, 3, 2, 3, 2))
    # Constant-scaled and not equivalent.
    cases.append(case("constant_scaled_not_equivalent",
                      design(rng, "REF", "R", 2, 3, 2, 10.0, 0.02, 0.02, 0.02),
                      design(rng, "TEST", "T", 2, 3, 2, 12.5, 0.02, 0.02, 0.02), 2, 2, 3, 2, 3))
    # One stage: no within-container terms.
    cases.append(case("single_stage",
                      design(rng, "REF", "R", 2, 3, 1, 50.0, 0.1, 0.1, 0.0),
                      design(rng, "TEST", "T", 2, 3, 1, 51.0, 0.1, 0.1, 0.0), 1, 2, 3, 2, 3))
    # One test container: MSBT is 0 and df_1 is 0.
    cases.append(case("one_test_container",
                      design(rng, "REF", "R", 2, 2, 2, 20.0, 0.05, 0.05, 0.05),
                      design(rng, "TEST", "T", 1, 1, 2, 20.5, 0.0, 0.0, 0.05), 2, 2, 2, 1, 1))
    # One container per product: df_t is 0, the bounds are not numbers.
    cases.append(case("no_degrees_of_freedom",
                      [{"batch": "R1", "container": 1, "stage": "B", "product": "REF", "measurement": 5.0}],
                      [{"batch": "T1", "container": 1, "stage": "B", "product": "TEST", "measurement": 6.0}],
                      1, 1, 1, 1, 1))
    with open(os.path.join(DATA, "worked_cases.json"), "w", encoding="utf-8") as f:
        json.dump({"derived_by": "tests/native/pbe/derive/derive_expected.py", "cases": cases}, f,
                  ensure_ascii=False, indent=1)
        f.write("\n")

    dfs = [1, 2, 3, 4, 5, 7, 10, 17, 30, 58, 100, 250, 1000]
    table = [{"df": k, "t": -t_quantile(P_T, k), "chi2_lower": chi2_quantile(P_LOW, k),
              "chi2_upper": chi2_quantile(P_HIGH, k)} for k in dfs]
    with open(os.path.join(DATA, "quantiles.json"), "w", encoding="utf-8") as f:
        json.dump({"derived_by": "tests/native/pbe/derive/derive_expected.py", "rows": table}, f, indent=1)
        f.write("\n")
    for c in cases:
        e = c["expected"]
        print(f"{c['name']}: {e['scaleType']} sigmaR={e['sigmaR']} HetaR={e['HetaR']} HetaT={e['HetaT']} "
              f"equivalent={e['isEquivalent']}")


if __name__ == "__main__":
    main()

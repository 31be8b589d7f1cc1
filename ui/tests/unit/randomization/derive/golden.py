#!/usr/bin/env python3
"""Independent re-implementation of the seeded randomisation, written from the algorithm
description with explicit 32-bit arithmetic, to produce the golden allocations used by
randomization.test.ts. Subject ids are chosen so that code-point order equals the collator's order
(same prefix, equal-width digits), except where natural order is asked for explicitly."""
import json, re

M = 0xFFFFFFFF

def imul(a, b):
    return (a * b) & M

def hash_seed(s):
    units = s.encode('utf-16-le')
    codes = [units[i] | (units[i + 1] << 8) for i in range(0, len(units), 2)]
    h = (0x6A09E667 ^ len(codes)) & M
    for c in codes:
        h = imul(h ^ c, 0xCC9E2D51)
        h = ((h << 13) | (h >> 19)) & M
    return h or 1

def mulberry(seed):
    a = hash_seed(seed)
    def nxt():
        nonlocal a
        a = (a + 0x6D2B79F5) & M
        t = a
        t = imul(t ^ (t >> 15), t | 1)
        t ^= (t + imul(t ^ (t >> 7), t | 61)) & M
        return ((t ^ (t >> 14)) & M) / 4294967296
    return nxt

def balanced(groups, n):
    k = len(groups); q, r = divmod(n, k)
    out = []
    for i, g in enumerate(groups):
        out += [g] * (q + (1 if i < r else 0))
    return out

def simple(ids, groups, nxt, offset=0, block=None):
    draws = [(nxt(), i) for i in ids]
    order = sorted(draws, key=lambda d: (d[0], d[1]))
    alloc = balanced(groups, len(ids))
    return {i: (g, offset + p + 1, d, block) for p, ((d, i), g) in enumerate(zip(order, alloc))}

def blocked(ids, groups, seed, sizes, offset=0):
    nxt = mulberry(seed); out = {}; m = 0; b = 1; notices = 0
    while m < len(ids):
        cand = [s for s in sorted(sizes) if s <= len(ids) - m]
        if not cand:
            notices += 1
            out.update(simple(ids[m:], groups, nxt, offset)); break
        size = cand[int(nxt() * len(cand))]
        out.update(simple(ids[m:m + size], groups, nxt, offset, (b, size)))
        m += size; offset += size; b += 1
    return out, notices

def natural_key(s):
    return [int(p) if p.isdigit() else p.lower() for p in re.split(r'(\d+)', s)]

def alternating(strata, groups, seed):
    nxt = mulberry(seed); out = {}; offset = 0
    for label in sorted(strata, key=natural_key):
        r = nxt(); first = r < 0.5
        for j, i in enumerate(sorted(strata[label], key=natural_key)):
            g = groups[0] if (first and j % 2 == 0) or (not first and j % 2 == 1) else groups[1]
            out[(label, i)] = (g, offset + j + 1, r)
        offset += len(strata[label])
    return out

ids = ['S%02d' % k for k in range(1, 13)]
res = {}
n = mulberry('abc')
res['abc'] = [hash_seed('abc'), n(), n(), n()]
res['hash_empty'] = hash_seed('')
res['simple'] = {i: v[0] for i, v in simple(ids[:10], ['A', 'B'], mulberry('seed-1')).items()}
bl, notes = blocked(ids[:10], ['A', 'B'], 'seed-2', [4])
res['blocked'] = {i: [v[0], v[1], v[3][0] if v[3] else None] for i, v in bl.items()}
res['blocked_notices'] = notes
bl6, _ = blocked(ids, ['A', 'B', 'C'], 'seed-3', [3, 6])
res['blocked3'] = {i: [v[0], v[3][1] if v[3] else None] for i, v in bl6.items()}
# stratified (simple within strata) by donor 1,1,1,2,2,2 over S01..S06
strat = {'1': ids[0:3], '2': ids[3:6]}
st = {}; off = 0
for label in sorted(strat):
    st.update({i: [v[0], v[1]] for i, v in simple(strat[label], ['A', 'B'], mulberry('seed-4:' + label), off).items()})
    off += len(strat[label])
res['stratified'] = st
alt = alternating({'D1': ['S1', 'S2', 'S10'], 'D2': ['S1', 'S2', 'S3', 'S4']}, ['受试制剂(T)', '参比制剂(R)'], 'seed-5')
res['alternating'] = {'%s/%s' % k: [v[0], v[1]] for k, v in alt.items()}
print(json.dumps(res, ensure_ascii=False, indent=1))

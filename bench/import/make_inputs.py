#!/usr/bin/env python3
"""Writes the benchmark table (IVPT columns plus two, 100,000 data rows; 65,535 in xls, whose
format holds at most 65,536 rows) as csv, xlsx, xlsb, xls and ods into OUT_DIR.

    make_inputs.py OUT_DIR [ROWS]
"""
import os
import random
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "native", "import", "derive"))
import make_fixtures as mf  # noqa: E402  (the fixture writers)

HEADERS = ["donor", "replicate", "treat", "AMT", "Jmax", "time", "note"]


def table(rows):
    rnd = random.Random(20240101)
    cells = {}
    for c, h in enumerate(HEADERS):
        cells[(0, c)] = ("str", h)
    lines = [",".join(HEADERS)]
    for r in range(1, rows + 1):
        donor, rep = (r - 1) // 12 + 1, (r - 1) % 6 + 1
        treat = "T" if (r - 1) % 12 < 6 else "R"
        amt, jmax, time = round(rnd.uniform(0, 500), 6), round(rnd.uniform(0, 20), 6), round(rnd.uniform(0, 48), 3)
        note = f"n{r % 97}"
        row = [("int", donor), ("int", rep), ("str", treat), ("num", amt), ("num", jmax), ("num", time), ("str", note)]
        for c, cell in enumerate(row):
            cells[(r, c)] = cell
        lines.append(f"{donor},{rep},{treat},{amt!r},{jmax!r},{time!r},{note}")
    return cells, "\n".join(lines) + "\n"


def sheets_book(out, sheets=10, rows=20_000):
    """A PBE-like workbook of `sheets` sheets of `rows` data rows each (xlsx)."""
    rnd = random.Random(20240102)
    book = []
    for k in range(sheets):
        cells = {(0, c): ("str", h) for c, h in enumerate(["Batches", "Container", "Stage", "Product", "Measurement"])}
        for r in range(1, rows + 1):
            cells[(r, 0)] = ("str", f"B{(r - 1) // 200 + 1}")
            cells[(r, 1)] = ("int", (r - 1) % 200 + 1)
            cells[(r, 2)] = ("str", "BME"[r % 3])
            cells[(r, 3)] = ("str", "REF" if k % 2 == 0 else "TEST")
            cells[(r, 4)] = ("num", round(rnd.uniform(50, 150), 4))
        book.append((f"Sheet{k + 1}", cells))
    mf.write_xlsx_book(os.path.join(out, "sheets.xlsx"), book, False)


def main():
    out = sys.argv[1]
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 100_000
    os.makedirs(out, exist_ok=True)
    cells, csv = table(rows)
    with open(os.path.join(out, "bench.csv"), "w", newline="") as f:
        f.write(csv)
    mf.write_xlsx(os.path.join(out, "bench.xlsx"), cells, False)
    mf.write_xlsb(os.path.join(out, "bench.xlsb"), cells, False)
    mf.write_ods(os.path.join(out, "bench.ods"), cells, False)
    xls_rows = min(rows, 65_535)
    mf.write_xls(os.path.join(out, "bench.xls"), {k: v for k, v in cells.items() if k[0] <= xls_rows}, False)


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--sheets":
        sheets_book(sys.argv[2])
    else:
        main()

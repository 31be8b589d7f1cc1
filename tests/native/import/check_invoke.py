#!/usr/bin/env python3
"""Runs `orlune-invoke read_excel_files` on the committed fixtures and compares the reply and the
standard-error text with the expected results (written by derive/make_fixtures.py).

    check_invoke.py ORLUNE_INVOKE DATA_DIR
"""
import json
import os
import subprocess
import sys


def strict(v):
    """A form in which 1 and 1.0 and True differ, and row key order does not matter."""
    if isinstance(v, bool):
        return ("bool", v)
    if isinstance(v, int):
        return ("int", v)
    if isinstance(v, float):
        return ("float", v)
    if isinstance(v, list):
        return ("list", tuple(strict(x) for x in v))
    if isinstance(v, dict):
        return ("dict", tuple(sorted((k, strict(x)) for k, x in v.items())))
    return (type(v).__name__, v)


def invoke(tool, paths, command="read_excel_files"):
    args = {"filePaths": paths} if command == "read_excel_files" else {"path": paths}
    p = subprocess.run([tool, command], input=json.dumps(args).encode(), capture_output=True, check=True)
    return json.loads(p.stdout), p.stderr.decode()


def main():
    tool, data = sys.argv[1], sys.argv[2]
    names = ["ivpt.xlsx", "ivpt.xlsb", "ivpt.xls", "ivpt.ods", "ivpt.csv",
             "odd.xlsx", "odd.xlsb", "odd.xls", "odd.ods"]
    failures = 0
    paths = [os.path.join(data, n) for n in names]
    reply, err = invoke(tool, paths)
    expected = [json.load(open(os.path.join(data, "expected", n + ".json"), encoding="utf-8")) for n in names]
    if not reply.get("ok") or len(reply["value"]) != len(expected):
        print("unexpected reply:", json.dumps(reply, ensure_ascii=False)[:2000])
        return 1
    for n, got, want in zip(names, reply["value"], expected):
        # "columns" only where the keyed rows cannot give every column, always last.
        if list(got.keys()) != ["name", "data", "headers", "validation"] + (["columns"] if "columns" in want else []):
            print(n, "keys out of order:", list(got.keys()))
            failures += 1
        if strict(got) != strict(want):
            failures += 1
            print("MISMATCH", n)
            for k in want:
                if strict(got.get(k)) != strict(want[k]):
                    print("  ", k, "\n   got: ", json.dumps(got.get(k), ensure_ascii=False), "\n   want:", json.dumps(want[k], ensure_ascii=False))
    if err:
        print("unexpected standard error:", err)
        failures += 1

    # An empty workbook between two good files: two results and the exact standard-error text.
    for fmt in ["xlsx", "xlsb", "xls", "ods"]:
        mid = os.path.join(data, "empty." + fmt)
        reply, err = invoke(tool, [paths[0], mid, paths[4]])
        want_err = (f"读取文件失败 {mid}: 文件 empty.{fmt} 工作表为空\n"
                    f"部分文件读取失败:\n文件 empty.{fmt} 工作表为空\n")
        got_names = [r["name"] for r in reply.get("value", [])]
        if got_names != ["ivpt.xlsx", "ivpt.csv"] or err != want_err:
            print("partial failure", fmt, got_names, repr(err))
            failures += 1
    # Every sheet of a workbook: the sheets in order, rows of raw values.
    for n in ["sheets.xlsx", "sheets.xlsb", "sheets.xls", "sheets.ods", "ivpt.csv"]:
        reply, err = invoke(tool, os.path.join(data, n), "read_workbook_sheets")
        want = json.load(open(os.path.join(data, "expected", n + ".sheets.json"), encoding="utf-8"))
        if not reply.get("ok") or reply["value"] != want or err:
            print("read_workbook_sheets", n, json.dumps(reply, ensure_ascii=False)[:1000], err)
            failures += 1
    print("ok" if not failures else f"{failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

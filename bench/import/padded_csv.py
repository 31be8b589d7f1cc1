#!/usr/bin/env python3
"""The reply of `read_excel_files` to the 100,000 x 7 benchmark table saved as CSV with every line
padded by commas (as spreadsheet programs save it), beside the same table without padding, for one
build or several side by side: whether the file is answered, the reply's bytes, whether it lists
the columns, the peak memory and the processor seconds of the whole process (one run each; the
bytes and the memory are the figures that matter here).

    padded_csv.py [--rows N] BUILD [BUILD ...]      (a build folder with tools/orlune-invoke)

Writes its files into build-bench-import/padded/. This process stays small while the command runs
(it writes the files in a child and reads the reply in pieces), since a child's peak memory counts
its parent's memory at the moment it was started.
"""
import argparse
import hashlib
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PADDING = [0, 10, 100]

WRITER = """
import sys
sys.path.insert(0, sys.argv[1])
from make_inputs import table
_, text = table(int(sys.argv[2]))
for path, commas in zip(sys.argv[3::2], sys.argv[4::2]):
    pad = "," * int(commas)
    with open(path, "w", newline="") as f:
        f.write("".join(line + pad + "\\n" for line in text.splitlines()))
"""


def write_inputs(folder, rows):
    os.makedirs(folder, exist_ok=True)
    # One name in folders of their own, so that the replies may be equal byte for byte.
    paths = [(commas, os.path.join(folder, f"{rows}-pad{commas}", "ivpt.csv")) for commas in PADDING]
    for _, path in paths:
        os.makedirs(os.path.dirname(path), exist_ok=True)
    missing = [a for commas, path in paths if not os.path.exists(path) for a in (path, str(commas))]
    if missing:
        subprocess.run([sys.executable, "-c", WRITER, HERE, str(rows), *missing], check=True)
    return paths


def run(invoke, path):
    """(head of the reply, its value's bytes, its digest, whether it lists columns, peak MB, processor s)."""
    proc = subprocess.Popen([invoke, "read_excel_files", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    proc.stdin.write(json.dumps({"filePaths": [path]}).encode())
    proc.stdin.close()
    head, size, tail, listed = b"", 0, b"", False
    digest = hashlib.sha256()
    while chunk := proc.stdout.read(1 << 20):
        if len(head) < 4096:
            head += chunk[: 4096 - len(head)]
        joined = tail + chunk
        listed = listed or b',"columns":[' in joined
        tail = joined[-16:]
        size += len(chunk)
        digest.update(chunk)
    _, _, usage = os.wait4(proc.pid, 0)
    # The value as the command wrote it: the reply line less {"ok":true,"value": and }, and its line end.
    value = size - len(b'{"ok":true,"value":') - 2
    return head, value, digest.hexdigest(), listed, usage.ru_maxrss / 1024, usage.ru_utime + usage.ru_stime


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--rows", type=int, default=100_000)
    ap.add_argument("builds", nargs="+")
    args = ap.parse_args()
    inputs = write_inputs(os.path.join(os.getcwd(), "build-bench-import", "padded"), args.rows)
    print(f"read_excel_files on a {args.rows:,} x 7 IVPT table saved as CSV, each line padded by N commas")
    print("(same: the reply equals that of the file without padding, byte for byte)")
    print(f"{'build':<32} {'N':>4} {'file MB':>8} {'reply bytes':>12} {'same':>5} {'columns':>8} {'peak MB':>8} {'cpu s':>6}")
    for build in args.builds:
        invoke = os.path.join(build, "tools", "orlune-invoke")
        plain = None
        for commas, path in inputs:
            head, value, digest, listed, peak, cpu = run(invoke, path)
            plain = plain or digest
            ok = head.startswith(b'{"ok":true')
            shown = f"{value:>12,}" if ok else f"{'refused':>12}"
            print(f"{build[-32:]:<32} {commas:>4} {os.path.getsize(path) / 1e6:>8.1f} {shown} {'yes' if digest == plain else 'no':>5} {('yes' if listed else 'no') if ok else '-':>8} "
                  f"{peak:>8.0f} {cpu:>6.2f}")
            if not ok:
                print(f"    {json.loads(head)['error'][:160]}")


if __name__ == "__main__":
    main()

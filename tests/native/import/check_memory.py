#!/usr/bin/env python3
"""Hostile and merely huge inputs through `orlune-invoke`, each in a child process whose peak
memory (ru_maxrss) is measured: every one must end with a readable failure (or a result) within
its memory bound, and never hang.

    check_memory.py ORLUNE_INVOKE FIXTURE_GENERATOR WORK_DIR

- text amplification (written by the fixture generator): a text repeated by reference over many
  cells, in ods paragraphs, an ods string-value attribute and an xlsx shared string; refused by
  both import commands within 256 MB;
- a CSV of 25 million ",\\n" records: memory a small multiple of the file;
- one request listing the same large CSV eight times: the request's share is bounded;
- a FIFO and a path with a NUL are refused at once.
"""
import json
import os
import subprocess
import sys
import time

MB = 1024 * 1024


def peak_of(tool, command, args, timeout=300):
    """(reply, peak RSS in bytes, seconds) of one command in a child of its own."""
    r, w = os.pipe()
    out_r, out_w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.dup2(r, 0)
        os.dup2(out_w, 1)
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, 2)
        os.close(w)
        os.close(out_r)
        os.execv(tool, [tool, command])
    os.close(r)
    os.close(out_w)
    os.write(w, json.dumps(args).encode())
    os.close(w)
    start = time.monotonic()
    chunks = []
    while True:
        b = os.read(out_r, 1 << 20)
        if not b:
            break
        chunks.append(b)
    os.close(out_r)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.monotonic() - start
    if seconds > timeout:
        raise RuntimeError(f"{command} took {seconds:.0f} s")
    return json.loads(b"".join(chunks)), usage.ru_maxrss * 1024, seconds


def main():
    tool, generator, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    failures = 0

    def check(what, ok, detail):
        nonlocal failures
        print(("ok   " if ok else "FAIL ") + what + ": " + detail)
        failures += 0 if ok else 1

    amp = os.path.join(work, "amplifying")
    if not os.path.exists(os.path.join(amp, "shared-string.xlsx")):
        subprocess.run([sys.executable, generator, "--amplifying", amp], check=True)
    for name in ["repeated-text.ods", "string-value.ods", "shared-string.xlsx"]:
        path = os.path.join(amp, name)
        for command, args in [("read_excel_files", {"filePaths": [path]}), ("read_workbook_sheets", {"path": path})]:
            reply, peak, seconds = peak_of(tool, command, args)
            refused = not reply["ok"] and "超过 256 MiB" in reply["error"]
            check(f"{command} {name}", refused and peak <= 256 * MB,
                  f"peak {peak / MB:.0f} MB, {seconds:.1f} s, {json.dumps(reply, ensure_ascii=False)[:160]}")

    # 25 million empty records under a header: 50 MB of ",\n".
    csv = os.path.join(work, "commas.csv")
    if not os.path.exists(csv):
        with open(csv, "wb") as f:
            f.write(b"a,b\n")
            f.write(b",\n" * 25_000_000)
    size = os.path.getsize(csv)
    for command, args in [("read_excel_files", {"filePaths": [csv]}), ("read_workbook_sheets", {"path": csv})]:
        reply, peak, seconds = peak_of(tool, command, args)
        check(f"{command} commas.csv", peak <= 3 * size + 64 * MB,
              f"peak {peak / MB:.0f} MB for a {size / MB:.0f} MB file, {seconds:.1f} s, ok={reply['ok']}")

    # The same large file eight times in one request.
    big = os.path.join(work, "big.csv")
    if not os.path.exists(big):
        with open(big, "w") as f:
            f.write("donor,replicate,treat,AMT,Jmax\n")
            f.write("".join(f"{i % 1000 + 1},{i % 6},T,{i % 997}.25,{i % 89}.5\n" for i in range(700_000)))
    reply, peak, seconds = peak_of(tool, "read_excel_files", {"filePaths": [big] * 8})
    read = len(reply.get("value", [])) if reply["ok"] else 0
    check("read_excel_files big.csv x 8", reply["ok"] and 1 <= read < 8 and peak <= 1024 * MB,
          f"{read} of 8 read, peak {peak / MB:.0f} MB, {seconds:.1f} s")

    # A FIFO without a writer and a path with a NUL: refused at once.
    fifo = os.path.join(work, "pipe.csv")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    for command, args in [("read_excel_files", {"filePaths": [fifo]}), ("read_workbook_sheets", {"path": fifo}),
                          ("read_excel_files", {"filePaths": [os.path.join(work, "nul.csv") + "\u0000.xlsx"]})]:
        reply, peak, seconds = peak_of(tool, command, args, timeout=20)
        check(f"{command} {json.dumps(list(args.values())[0])[-24:]}", not reply["ok"] and seconds < 20,
              json.dumps(reply, ensure_ascii=False)[:160])

    print("ok" if not failures else f"{failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

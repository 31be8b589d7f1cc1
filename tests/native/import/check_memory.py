#!/usr/bin/env python3
"""Hostile and merely huge inputs through `orlune-invoke`, each in a child process whose peak
memory (ru_maxrss) is measured: every one must end with a readable failure (or a result) within
its memory bound, and never hang.

    check_memory.py ORLUNE_INVOKE FIXTURE_GENERATOR WORK_DIR

- text amplification (written by the fixture generator): a text repeated by reference over many
  cells, in ods paragraphs, an ods string-value attribute and an xlsx shared string; refused by
  both import commands within 256 MB;
- a CSV of 25 million ",\\n" records: memory a small multiple of the file (it took 1.3 GB);
- one request listing the same large CSV eight times: the request's share is bounded;
- a FIFO and a path with a NUL are refused at once.
"""
import json
import os
import subprocess
import sys
import time

MB = 1024 * 1024


class Reply:
    """What a command answered, without building the (possibly huge) value in this process: the
    child's peak memory counts this process's own memory at the moment it was started."""

    def __init__(self):
        self.head = b""
        self.size = 0
        self.names = 0  # results of read_excel_files: '{"name":' right after '[' or '},'
        self._tail = b""

    def feed(self, b):
        if len(self.head) < 1 << 16:
            self.head += b[: (1 << 16) - len(self.head)]
        joined = self._tail + b
        self.names += joined.count(b'[{"name":') + joined.count(b'}},{"name":')
        self._tail = joined[-16:]
        self.size += len(b)

    @property
    def ok(self):
        return self.head.startswith(b'{"ok":true')

    @property
    def error(self):
        return "" if self.ok else json.loads(self.head)["error"]

    def text(self):
        return self.head[:160].decode(errors="replace")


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
    reply = Reply()
    while True:
        b = os.read(out_r, 1 << 20)
        if not b:
            break
        reply.feed(b)
    os.close(out_r)
    _, status, usage = os.wait4(pid, 0)
    seconds = time.monotonic() - start
    if seconds > timeout:
        raise RuntimeError(f"{command} took {seconds:.0f} s")
    return reply, usage.ru_maxrss * 1024, seconds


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
            refused = not reply.ok and "超过 256 MiB" in reply.error
            check(f"{command} {name}", refused and peak <= 256 * MB, f"peak {peak / MB:.0f} MB, {seconds:.1f} s, {reply.text()}")

    # 25 million empty records under a header: 50 MB of ",\n".
    csv = os.path.join(work, "commas.csv")
    if not os.path.exists(csv):
        with open(csv, "wb") as f:
            f.write(b"a,b\n")
            for _ in range(25):
                f.write(b",\n" * 1_000_000)
    size = os.path.getsize(csv)
    # read_excel_files refuses it (its reply would pass 256 MiB); the sheets reply is 1.5 times the
    # file, written once, and copied once more by the tool.
    for command, args, bound in [("read_excel_files", {"filePaths": [csv]}, 2 * size + 64 * MB),
                                 ("read_workbook_sheets", {"path": csv}, 5 * size + 64 * MB)]:
        reply, peak, seconds = peak_of(tool, command, args)
        check(f"{command} commas.csv", peak <= bound,
              f"peak {peak / MB:.0f} MB for a {size / MB:.0f} MB file, {seconds:.1f} s, {reply.size / MB:.0f} MB reply, ok={reply.ok}")

    # The same large file eight times in one request.
    big = os.path.join(work, "big.csv")
    if not os.path.exists(big):
        with open(big, "w") as f:
            f.write("donor,replicate,treat,AMT,Jmax\n")
            for i in range(700_000):
                f.write(f"{i % 1000 + 1},{i % 6},T,{i % 997}.25,{i % 89}.5\n")
    reply, peak, seconds = peak_of(tool, "read_excel_files", {"filePaths": [big] * 8})
    check("read_excel_files big.csv x 8", reply.ok and 1 <= reply.names < 8 and peak <= 1024 * MB,
          f"{reply.names} of 8 read, peak {peak / MB:.0f} MB, {seconds:.1f} s")

    # A FIFO without a writer and a path with a NUL: refused at once.
    fifo = os.path.join(work, "pipe.csv")
    if not os.path.exists(fifo):
        os.mkfifo(fifo)
    for command, args in [("read_excel_files", {"filePaths": [fifo]}), ("read_workbook_sheets", {"path": fifo}),
                          ("read_excel_files", {"filePaths": [os.path.join(work, "nul.csv") + "\u0000.xlsx"]})]:
        reply, peak, seconds = peak_of(tool, command, args, timeout=20)
        check(f"{command} {json.dumps(list(args.values())[0])[-24:]}", not reply.ok and seconds < 20, reply.error)

    print("ok" if not failures else f"{failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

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
- a FIFO and a path with a NUL are refused at once;
- whole requests (check_whole_requests): sheets that share one part or substream, parts that
  decompress to more than a workbook may, texts that grow when escaped, a CSV with more cells than a
  file may have; each through both commands, killed when it takes too long.
"""
import json
import os
import signal
import struct
import subprocess
import sys
import threading
import time
import zlib
from itertools import chain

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


# ---- whole requests ---------------------------------------------------------------------------
# Workbooks of a few hundred kilobytes whose sheets all lead to one part (or one substream), or to
# parts that decompress to gigabytes; texts of control characters that grow six-fold when escaped;
# a CSV just past the cells a file may have. Each goes through both commands in a child that is
# killed when it outlasts a generous time limit.

XLSX_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
XLSX_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def deflated(chunks):
    """(raw deflate data, CRC-32, size) of the bytes in `chunks`."""
    c = zlib.compressobj(9, zlib.DEFLATED, -15)
    out, crc, size = [], 0, 0
    for chunk in chunks:
        crc = zlib.crc32(chunk, crc)
        size += len(chunk)
        out.append(c.compress(chunk))
    out.append(c.flush())
    return b"".join(out), crc, size


def raw_zip(entries):
    """A zip archive of (name, deflated) entries; one deflated part may stand under many names."""
    body, central = bytearray(), bytearray()
    for name, (data, crc, size) in entries:
        n = name.encode()
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, 0, 8, 0, 0, crc, len(data), size, len(n), 0, 0, 0, 0, 0,
                               len(body)) + n
        body += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, 0, 8, 0, 0, crc, len(data), size, len(n), 0) + n + data
    return bytes(body) + bytes(central) + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central),
                                                      len(body), 0)


def xlsx(sheet_targets, parts, shared_strings=None):
    """A workbook with one sheet per target (relative to xl/) and the given parts."""
    book = (f'<workbook xmlns="{XLSX_NS}" xmlns:r="{XLSX_REL}"><sheets>' +
            "".join(f'<sheet name="S{i}" sheetId="{i + 1}" r:id="r{i}"/>' for i in range(len(sheet_targets))) + "</sheets></workbook>")
    rels = "".join(f'<Relationship Id="r{i}" Type="{XLSX_REL}/worksheet" Target="{t}"/>' for i, t in enumerate(sheet_targets))
    if shared_strings:
        rels += f'<Relationship Id="t" Type="{XLSX_REL}/sharedStrings" Target="strings.xml"/>'
        parts = dict(parts, **{"xl/strings.xml": shared_strings})
    root = f'<Relationships><Relationship Id="a" Type="{XLSX_REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>'
    return raw_zip([("_rels/.rels", deflated([root.encode()])), ("xl/workbook.xml", deflated([book.encode()])),
                    ("xl/_rels/workbook.xml.rels", deflated([f"<Relationships>{rels}</Relationships>".encode()]))] + list(parts.items()))


def repeated(byte, size):
    """`size` bytes `byte`, in pieces of a megabyte."""
    for left in range(size, 0, -(1 << 20)):
        yield byte * min(left, 1 << 20)


def blank_padded_sheet(size):
    """A worksheet of one cell and `size` blanks: 250 MiB deflate to about 250 KB."""
    return deflated(chain([f'<worksheet xmlns="{XLSX_NS}"><sheetData><row r="1"><c r="A1"><v>1</v></c></row>'.encode()],
                          repeated(b" ", size), [b"</sheetData></worksheet>"]))


def compound_file(stream):
    """An OLE2 compound file whose Workbook stream is `stream` (512-byte sectors, no mini stream)."""
    stream += b"\0" * max(4096 - len(stream), -len(stream) % 512)
    sectors = len(stream) // 512
    fat_sectors = 1
    while fat_sectors * 128 < sectors + fat_sectors + 1:
        fat_sectors += 1
    assert fat_sectors <= 109
    fat = list(range(1, sectors)) + [0xFFFFFFFE] + [0xFFFFFFFD] * fat_sectors + [0xFFFFFFFE]
    fat += [0xFFFFFFFF] * (fat_sectors * 128 - len(fat))
    header = bytearray(512)
    header[0:8] = bytes.fromhex("D0CF11E0A1B11AE1")
    struct.pack_into("<HHHHH", header, 0x18, 0x3E, 3, 0xFFFE, 9, 6)
    struct.pack_into("<IIIIIIII", header, 0x2C, fat_sectors, sectors + fat_sectors, 0, 4096, 0xFFFFFFFE, 0, 0xFFFFFFFE, 0)
    struct.pack_into("<109I", header, 0x4C, *([sectors + k for k in range(fat_sectors)] + [0xFFFFFFFF] * (109 - fat_sectors)))

    def entry(name, kind, child, start, size):
        e = bytearray(128)
        n = name.encode("utf-16-le")
        e[0:len(n)] = n
        struct.pack_into("<HBB", e, 0x40, len(n) + 2, kind, 1)
        struct.pack_into("<III", e, 0x44, 0xFFFFFFFF, 0xFFFFFFFF, child)
        struct.pack_into("<II", e, 0x74, start, size)
        return bytes(e)
    directory = entry("Root Entry", 5, 1, 0xFFFFFFFE, 0) + entry("Workbook", 2, 0xFFFFFFFF, 0, len(stream)) + bytes(256)
    return bytes(header) + stream + struct.pack(f"<{len(fat)}I", *fat) + directory


def biff(kind, body=b""):
    return struct.pack("<HH", kind, len(body)) + body


def xls_one_substream(sheets, fillers, nested):
    """An xls whose worksheets all lead into one substream of one cell and `fillers` empty records:
    from one position, or (`nested`) each from its own BOF record, one after the other."""
    book_bof = biff(0x0809, struct.pack("<HHHHII", 0x0600, 0x0005, 0, 0, 0, 0))
    sheet_bof = biff(0x0809, struct.pack("<HHHHII", 0x0600, 0x0010, 0, 0, 0, 0))
    names = [f"S{i}".encode() for i in range(sheets)]
    start = len(book_bof) + sum(4 + 8 + len(n) for n in names) + 4
    out = bytearray(book_bof)
    for i, n in enumerate(names):
        out += biff(0x0085, struct.pack("<IBBBB", start + (i * len(sheet_bof) if nested else 0), 0, 0, len(n), 0) + n)
    out += biff(0x000A)
    out += sheet_bof * (sheets if nested else 1) + biff(0x0203, struct.pack("<HHHd", 0, 0, 0, 1.0)) + biff(0) * fillers + biff(0x000A)
    return compound_file(bytes(out))


def control_string_xlsx(size):
    """One shared string of `size` bytes 0x01 under a header cell: six times as long escaped."""
    strings = deflated(chain([f'<sst xmlns="{XLSX_NS}"><si><t>'.encode()], repeated(b"\x01", size), [b"</t></si></sst>"]))
    sheet = (f'<worksheet xmlns="{XLSX_NS}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>'
             '<row r="2"><c r="A2" t="s"><v>0</v></c></row></sheetData></worksheet>')
    return [xlsx(["worksheets/s.xml"], {"xl/worksheets/s.xml": deflated([sheet.encode()])}, strings)]


def run_bounded(tool, command, args, seconds):
    """(reply, or None when it was killed after `seconds`; peak RSS in bytes; seconds) of one
    command in a child of its own."""
    r, w = os.pipe()
    out_r, out_w = os.pipe()
    pid = os.fork()
    if pid == 0:
        os.dup2(r, 0)
        os.dup2(out_w, 1)
        os.dup2(os.open(os.devnull, os.O_WRONLY), 2)
        os.close(w)
        os.close(out_r)
        os.execv(tool, [tool, command])
    os.close(r)
    os.close(out_w)
    os.write(w, json.dumps(args).encode())
    os.close(w)
    start = time.monotonic()
    timer = threading.Timer(seconds, os.kill, (pid, signal.SIGKILL))
    timer.start()
    reply = Reply()
    while b := os.read(out_r, 1 << 20):
        reply.feed(b)
    os.close(out_r)
    _, status, usage = os.wait4(pid, 0)
    timer.cancel()
    killed = os.WIFSIGNALED(status) and os.WTERMSIG(status) == signal.SIGKILL
    return (None if killed else reply), usage.ru_maxrss * 1024, time.monotonic() - start


def check_whole_requests(tool, work, check):
    work = os.path.join(work, "whole-requests")
    os.makedirs(work, exist_ok=True)
    padded = []  # the deflated 250 MiB worksheet, made once

    def parts(targets):
        if not padded:
            padded.append(blank_padded_sheet(250 << 20))
        return [xlsx(targets, {"xl/" + t: padded[0] for t in targets})]

    makers = {  # name: the file's content, in pieces made as they are written
        "shared-part-40.xlsx": lambda: parts(["worksheets/s.xml"] * 40),
        "shared-part-10000.xlsx": lambda: parts(["worksheets/s.xml"] * 10_000),
        "eight-parts.xlsx": lambda: parts([f"worksheets/s{i}.xml" for i in range(8)]),
        "shared-substream.xls": lambda: [xls_one_substream(10_000, 1_000_000, nested=False)],
        "nested-substreams.xls": lambda: [xls_one_substream(10_000, 1_000_000, nested=True)],
        "control-string.xlsx": lambda: control_string_xlsx(250_000_000),
        "control-field.csv": lambda: chain([b"a\n"], repeated(b"\x01", 100_000_000), [b"\n"]),
        "long-text.csv": lambda: chain([b"a,b\n"], repeated(b"x", 80_000_000), [b",1\n"]),
        "wide.csv": lambda: chain([b"a,b,c,d,e\n"], [b"1,2,3,4,5\n" * 100_000] * 9),  # 900,001 rows of 5
    }
    for name, make in makers.items():
        path = os.path.join(work, name)
        if not os.path.exists(path):
            with open(path + ".part", "wb") as f:
                f.writelines(make())
            os.rename(path + ".part", path)

    same_part, one_substream = "指向同一个部件", "指向同一段数据"
    too_large, too_many_cells = "超过 256 MiB", "表格超过 4000000 个单元格"
    # (file, the answer of read_workbook_sheets, of read_excel_files, peak bound): a text the
    # failure holds, "ok", or None for any answer (read_excel_files reads the first sheet only). No
    # bound: the file is held whole, so the file, the reply and the tool's copy of the reply.
    cases = [
        ("shared-part-40.xlsx", same_part, None, 320 * MB),
        ("shared-part-10000.xlsx", same_part, None, 320 * MB),
        ("eight-parts.xlsx", "解压后合计大于 1024 MiB", None, 320 * MB),
        ("shared-substream.xls", one_substream, None, 320 * MB),
        ("nested-substreams.xls", "开始之前结束", "开始之前结束", 320 * MB),
        ("control-string.xlsx", too_large, too_large, 320 * MB),
        ("control-field.csv", too_large, too_large, None),
        ("long-text.csv", "ok", "ok", None),
        ("wide.csv", too_many_cells, too_many_cells, 160 * MB),
    ]
    for name, sheets_answer, first_answer, bound in cases:
        path = os.path.join(work, name)
        size = os.path.getsize(path)
        limit = bound or 3 * size + 64 * MB
        for command, args, answer in [("read_workbook_sheets", {"path": path}, sheets_answer),
                                      ("read_excel_files", {"filePaths": [path]}, first_answer)]:
            reply, peak, seconds = run_bounded(tool, command, args, 120)
            if reply is None:
                check(f"{command} {name}", False, f"still running after {seconds:.0f} s")
                continue
            answered = reply.ok if answer == "ok" else answer is None or (not reply.ok and answer in reply.error)
            check(f"{command} {name}", answered and peak <= limit,
                  f"peak {peak / MB:.0f} MB (bound {limit / MB:.0f}) for a {size / MB:.1f} MB file, {seconds:.1f} s, {reply.text().rstrip()}")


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
    # Both commands refuse it (50 million cells); the bounds leave room for a reply of 1.5 times
    # the file, written once, and copied once more by the tool.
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

    check_whole_requests(tool, work, check)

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

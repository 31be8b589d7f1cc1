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
- markup that is slow to decode or expands (made here, a few KB each): read or refused by both
  import commands within a bound on memory and on processor time.
"""
import json
import os
import resource
import struct
import subprocess
import sys
import time
import zipfile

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


# ---- markup that is slow to decode or expands -----------------------------------------------------
# Files of a few kilobytes (deflated), made here: an '&' that no ';' closes, millions of times, in
# each place where text is decoded; elements and encodings that make more text than their bytes;
# repeats that make more cells. Each goes through both import commands in a child limited to a
# generous amount of processor time (a loaded machine keeps to it; a decoder that looks at the
# rest of the text again for every '&' takes minutes), with a bound on its peak memory.
HEADERS = ["donor", "replicate", "treat", "AMT", "Jmax"]
CPU_SECONDS = 60


def zip_parts(path, parts):
    """Writes a zip of deflated parts; a part is bytes or an iterable of byte chunks, written one by one
    so that this process stays small (its memory counts in the children's peaks)."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        for name, data in parts:
            info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            with z.open(info, "w") as f:
                for chunk in pieces(data):
                    f.write(chunk)


def repeated(unit, times):
    """`unit` written `times` times, in chunks of about 1 MB, made as they are written."""
    per = max(1, (1 << 20) // len(unit))
    for done in range(0, times, per):
        yield unit * min(per, times - done)


def pieces(*parts):
    """Bytes and chunk generators joined lazily, in order."""
    for p in parts:
        yield from ([p] if isinstance(p, bytes) else p)


OPC_REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
XLSX_NS = b'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'


def xlsx_parts(sheet, shared=None):
    """A workbook of one sheet (xl/s.xml) and, if given, shared strings (xl/t.xml)."""
    rels = f'<Relationship Id="s" Type="{OPC_REL}/worksheet" Target="s.xml"/>'
    if shared is not None:
        rels += f'<Relationship Id="t" Type="{OPC_REL}/sharedStrings" Target="t.xml"/>'
    parts = [("_rels/.rels", f'<Relationships><Relationship Id="a" Type="{OPC_REL}/officeDocument" '
                             'Target="xl/workbook.xml"/></Relationships>'.encode()),
             ("xl/workbook.xml", f'<workbook xmlns:r="{OPC_REL}"><sheets><sheet name="S" sheetId="1" r:id="s"/>'
                                 '</sheets></workbook>'.encode()),
             ("xl/_rels/workbook.xml.rels", f"<Relationships>{rels}</Relationships>".encode()),
             ("xl/s.xml", sheet)]
    if shared is not None:
        parts.append(("xl/t.xml", shared))
    return parts


def xlsx_sheet(*treat):
    """The header row and one data row whose treat cell (C2) is `treat`, bytes and chunks."""
    head = b"".join(f'<c r="{chr(65 + c)}1" t="inlineStr"><is><t>{h}</t></is></c>'.encode() for c, h in enumerate(HEADERS))
    return pieces(b"<worksheet " + XLSX_NS + b'><sheetData><row r="1">' + head +
                  b'</row><row r="2"><c r="A2"><v>1</v></c><c r="B2"><v>1</v></c>', *treat,
                  b'<c r="D2"><v>1.5</v></c><c r="E2"><v>2.5</v></c></row></sheetData></worksheet>')


def xlsx_shared(*text):
    return pieces(b"<sst " + XLSX_NS + b"><si><t>", *text, b"</t></si></sst>")


def ods_parts(*treat, more_rows=b""):
    """A table of the header row and one data row whose treat cell is `treat`, then `more_rows`."""
    number = lambda v: b'<table:table-cell office:value-type="float" office:value="' + v + b'"/>'
    head = b"".join(b'<table:table-cell office:value-type="string"><text:p>' + h.encode() + b"</text:p></table:table-cell>"
                    for h in HEADERS)
    content = pieces(b'<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                     b'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                     b'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>'
                     b'<table:table table:name="S"><table:table-row>' + head + b"</table:table-row><table:table-row>" +
                     number(b"1") + number(b"1"), *treat,
                     number(b"1.5") + number(b"2.5") + b"</table:table-row>" + more_rows +
                     b"</table:table></office:spreadsheet></office:body></office:document-content>")
    return [("mimetype", b"application/vnd.oasis.opendocument.spreadsheet"), ("content.xml", content)]


def ods_text_cell(*text):
    return pieces(b'<table:table-cell office:value-type="string"><text:p>', *text, b"</text:p></table:table-cell>")


def xlsb_parts(chars, *text):
    """An xlsb whose first cell is its one shared string: `chars` UTF-16 characters given as chunks."""
    def varint(n):
        out = bytearray()
        while True:
            b, n = n & 0x7F, n >> 7
            out.append(b | (0x80 if n else 0))
            if not n:
                return bytes(out)

    rec = lambda t, body: varint(t) + varint(len(body)) + body
    wide = lambda s: struct.pack("<I", len(s)) + s.encode("utf-16-le")
    row = lambda r: rec(0x00, struct.pack("<IIHHBBI", r, 0, 300, 0, 0, 0, 0))
    sheet = row(0) + rec(0x07, struct.pack("<III", 0, 0, 0)) + row(1) + rec(0x05, struct.pack("<IId", 0, 0, 1.0))
    # BrtSSTItem: flags, character count, characters (the record's header written by hand).
    shared = pieces(varint(0x13) + varint(5 + 2 * chars) + b"\x00" + struct.pack("<I", chars), *text)
    rels = (f'<Relationships><Relationship Id="s" Type="{OPC_REL}/worksheet" Target="s.bin"/>'
            f'<Relationship Id="t" Type="{OPC_REL}/sharedStrings" Target="t.bin"/></Relationships>')
    return [("_rels/.rels", f'<Relationships><Relationship Id="a" Type="{OPC_REL}/officeDocument" '
                            'Target="xl/workbook.bin"/></Relationships>'.encode()),
            ("xl/workbook.bin", rec(0x9C, struct.pack("<II", 0, 1) + wide("s") + wide("S"))),
            ("xl/_rels/workbook.bin.rels", rels.encode()), ("xl/s.bin", sheet), ("xl/t.bin", shared)]


def expanding_markup_cases():
    """(file name, parts, expected: "ok" or a text the refusal holds, bound of the peak in MB)."""
    amps = 8_000_000  # '&' that nothing closes: decoded, they stay text of their own size
    cjk = 90_000_000  # characters of 2 bytes in UTF-16 and 3 in UTF-8: 180 MB that make 270 MB
    return [
        ("amp-inline.xlsx", xlsx_parts(xlsx_sheet(b'<c r="C2" t="inlineStr"><is><t>', repeated(b"&", amps), b"</t></is></c>")),
         "ok", 128),
        ("amp-shared.xlsx", xlsx_parts(xlsx_sheet(b'<c r="C2" t="s"><v>0</v></c>'), xlsx_shared(repeated(b"&", amps))), "ok", 128),
        ("amp-paragraph.ods", ods_parts(ods_text_cell(repeated(b"&", amps))), "ok", 128),
        ("amp-string-value.ods", ods_parts(b'<table:table-cell office:value-type="string" office:string-value="',
                                           repeated(b"&", amps), b'"/>'), "ok", 128),
        # 2,000,000 x 1024 spaces (2 GB) from 44 MB of markup in one cell: refused at the cell's 8 MiB.
        ("spaces.ods", ods_parts(ods_text_cell(repeated(b'<text:s text:c="1024"/>', 2_000_000))), "8 MiB", 128),
        # 8,000 x 1024 spaces, then tabs, line breaks and paragraphs that take the cell past 8 MiB.
        ("tabs.ods", ods_parts(ods_text_cell(repeated(b'<text:s text:c="1024"/>', 8_000),
                                             repeated(b"<text:tab/><text:line-break/></text:p><text:p>", 100_000))), "8 MiB", 64),
        # A row of 16,384 values repeated over the rows of a sheet: counted before it is expanded.
        ("repeats.ods", ods_parts(ods_text_cell(b"T"), more_rows=b'<table:table-row table:number-rows-repeated="1048000">'
                                  b'<table:table-cell table:number-columns-repeated="16384" office:value-type="float" '
                                  b'office:value="1"/></table:table-row>'), "4000000", 64),
        # 100 MB of bytes that are no UTF-8 in a shared string: each becomes U+FFFD, 300 MB of text.
        ("not-utf8.xlsx", xlsx_parts(xlsx_sheet(b'<c r="C2" t="s"><v>0</v></c>'), xlsx_shared(repeated(b"\xff", 100_000_000))),
         "256 MiB", 128),
        # A shared string of xlsb and a whole xlsx sheet written in UTF-16: refused before their
        # UTF-8 forms are made.
        ("utf16-shared.xlsb", xlsb_parts(cjk, repeated("中".encode("utf-16-le"), cjk)), "256 MiB", 224),
        ("utf16-sheet.xlsx", xlsx_parts(pieces("\ufeff<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>".encode("utf-16-le"),
                                               repeated("中".encode("utf-16-le"), cjk),
                                               "</t></is></c></row></sheetData></worksheet>".encode("utf-16-le"))), "256 MiB", 224),
    ]


def run_bounded(tool, command, args, cpu_seconds):
    """(reply, peak RSS in bytes, processor seconds, signal that ended it or 0) of one command in a
    child of its own, stopped by the system past `cpu_seconds` of processor time."""
    r, w = os.pipe()
    out_r, out_w = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
            resource.setrlimit(resource.RLIMIT_CPU, (cpu_seconds, cpu_seconds + 5))
            os.dup2(r, 0)
            os.dup2(out_w, 1)
            os.dup2(os.open(os.devnull, os.O_WRONLY), 2)
            os.close(w)
            os.close(out_r)
            os.execv(tool, [tool, command])
        finally:
            os._exit(127)
    os.close(r)
    os.close(out_w)
    os.write(w, json.dumps(args).encode())
    os.close(w)
    reply = Reply()
    while True:
        b = os.read(out_r, 1 << 20)
        if not b:
            break
        reply.feed(b)
    os.close(out_r)
    _, status, usage = os.wait4(pid, 0)
    signal = os.WTERMSIG(status) if os.WIFSIGNALED(status) else 0
    return reply, usage.ru_maxrss * 1024, usage.ru_utime + usage.ru_stime, signal


def check_expanding_markup(tool, work, check):
    folder = os.path.join(work, "expanding")
    os.makedirs(folder, exist_ok=True)
    for name, parts, expected, bound in expanding_markup_cases():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            zip_parts(path + ".part", parts)
            os.rename(path + ".part", path)
        for command, args in [("read_excel_files", {"filePaths": [path]}), ("read_workbook_sheets", {"path": path})]:
            reply, peak, cpu, signal = run_bounded(tool, command, args, CPU_SECONDS)
            if signal:
                check(f"{command} {name}", False, f"stopped by signal {signal} after {cpu:.0f} s of processor time, peak {peak / MB:.0f} MB")
                continue
            if expected == "ok":
                answered = reply.ok and reply.size > 8_000_000
            else:
                answered = not reply.ok and expected in reply.error
            check(f"{command} {name}", answered and peak <= bound * MB,
                  f"peak {peak / MB:.0f} MB (bound {bound}), {cpu:.1f} s, {reply.size} bytes, {reply.text()}")
# ---- end of markup that is slow to decode or expands ----------------------------------------------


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

    check_expanding_markup(tool, work, check)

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

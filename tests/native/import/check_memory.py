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
  import commands within a bound on memory and on processor time;
- one long text shown by millions of cells (made here, a few KB each): answered by both commands
  within the same bounds;
- whole requests (check_whole_requests): sheets that share one part or substream, parts that
  decompress to more than a workbook may, texts that grow when escaped, a text longer than a cell's
  may be and many texts just within it, a CSV with more cells than a file may have; each through both
  commands, killed when it takes too long.
"""
import json
import os
import resource
import signal
import struct
import subprocess
import sys
import threading
import time
import zipfile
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


class Run:
    """How one command ended in a child of its own."""

    def __init__(self, reply, peak, cpu, seconds, ended_by):
        self.reply = reply        # what it wrote (also when it was stopped)
        self.peak = peak          # peak RSS in bytes
        self.cpu = cpu            # processor seconds
        self.seconds = seconds    # wall seconds
        self.ended_by = ended_by  # the signal that ended it, or 0


def run_child(tool, command, args, cpu_seconds=120, kill_after=600):
    """Runs one command in a child of its own, which the system stops past `cpu_seconds` of
    processor time (a limit that a busy machine does not shorten) and which is killed if it is
    still running after `kill_after` seconds (a wait that never ends uses no processor time)."""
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
    start = time.monotonic()
    timer = threading.Timer(kill_after, os.kill, (pid, signal.SIGKILL))
    timer.start()
    reply = Reply()
    while b := os.read(out_r, 1 << 20):
        reply.feed(b)
    os.close(out_r)
    _, status, usage = os.wait4(pid, 0)
    timer.cancel()
    ended_by = os.WTERMSIG(status) if os.WIFSIGNALED(status) else 0
    return Run(reply, usage.ru_maxrss * 1024, usage.ru_utime + usage.ru_stime, time.monotonic() - start, ended_by)


def peak_of(tool, command, args):
    """(reply, peak RSS in bytes, seconds) of a command that must end by itself."""
    run = run_child(tool, command, args)
    if run.ended_by:
        raise RuntimeError(f"{command} stopped by signal {run.ended_by} after {run.seconds:.0f} s")
    return run.reply, run.peak, run.seconds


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
        # 100 MB of bytes that are no UTF-8 in a shared string: each would become U+FFFD, 300 MB of
        # text; refused at the cell's 8 MiB before any is replaced.
        ("not-utf8.xlsx", xlsx_parts(xlsx_sheet(b'<c r="C2" t="s"><v>0</v></c>'), xlsx_shared(repeated(b"\xff", 100_000_000))),
         "8 MiB", 128),
        # A shared string of xlsb (past a cell's 8 MiB) and a whole xlsx sheet (past a part's
        # 256 MiB) written in UTF-16: refused before their UTF-8 forms are made.
        ("utf16-shared.xlsb", xlsb_parts(cjk, repeated("中".encode("utf-16-le"), cjk)), "8 MiB", 224),
        ("utf16-sheet.xlsx", xlsx_parts(pieces("\ufeff<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>".encode("utf-16-le"),
                                               repeated("中".encode("utf-16-le"), cjk),
                                               "</t></is></c></row></sheetData></worksheet>".encode("utf-16-le"))), "256 MiB", 224),
    ]


def check_expanding_markup(tool, work, check):
    folder = os.path.join(work, "expanding")
    os.makedirs(folder, exist_ok=True)
    for name, parts, expected, bound in expanding_markup_cases():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            zip_parts(path + ".part", parts)
            os.rename(path + ".part", path)
        for command, args in [("read_excel_files", {"filePaths": [path]}), ("read_workbook_sheets", {"path": path})]:
            run = run_child(tool, command, args, cpu_seconds=CPU_SECONDS)
            reply, peak, cpu, ended_by = run.reply, run.peak, run.cpu, run.ended_by
            if ended_by:
                check(f"{command} {name}", False, f"stopped by signal {ended_by} after {cpu:.0f} s of processor time, peak {peak / MB:.0f} MB")
                continue
            if expected == "ok":
                answered = reply.ok and reply.size > 8_000_000
            else:
                answered = not reply.ok and expected in reply.error
            check(f"{command} {name}", answered and peak <= bound * MB,
                  f"peak {peak / MB:.0f} MB (bound {bound}), {cpu:.1f} s, {reply.size} bytes, {reply.text()}")
# ---- end of markup that is slow to decode or expands ----------------------------------------------


# ---- one text shown by many cells -------------------------------------------------------------
# Files of a few kilobytes (made here) in which one long text is shown by millions of cells: a
# shared string of 8 MiB of blanks shown by a million rows, or by a header row of 16,384 cells; an
# ods cell of 100 runs of 1,024 spaces repeated over 16,384 columns and 200 rows; an ods date
# whose text is 8 MB long, repeated over 16,384 columns and 20 rows. Whatever depends only on the
# text (whether it is blank, the number of a date) must be worked out once, not once per cell:
# each goes through both commands in a child limited in processor time, with a bound on memory.
def ods_rows(rows):
    """An ods of one table of the given rows (markup, bytes or chunks)."""
    content = pieces(b'<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                     b'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                     b'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>'
                     b'<table:table table:name="S">', *rows, b"</table:table></office:spreadsheet></office:body></office:document-content>")
    return [("mimetype", b"application/vnd.oasis.opendocument.spreadsheet"), ("content.xml", content)]


def shared_text_cases():
    """(file name, parts, answer of read_excel_files, of read_workbook_sheets, bound of the peak in MB);
    an answer is "ok" or a text the refusal holds."""
    blanks = lambda: xlsx_shared(repeated(b" ", 8 << 20))
    head = b"".join(f'<c r="{chr(65 + c)}1" t="inlineStr"><is><t>{h}</t></is></c>'.encode() for c, h in enumerate(HEADERS))
    sheet = lambda *rows: pieces(b"<worksheet " + XLSX_NS + b"><sheetData>", *rows, b"</sheetData></worksheet>")
    wide_repeat = b'<table:table-row table:number-rows-repeated="%d"><table:table-cell table:number-columns-repeated="16384" '
    no_data, no_headers, too_large = "没有数据行", "没有列标题", "超过 256 MiB"
    return [
        ("blank-rows.xlsx", xlsx_parts(sheet(b'<row r="1">' + head + b"</row>", repeated(b'<row><c t="s"><v>0</v></c></row>', 1_000_000)),
                                       blanks()), no_data, too_large, 128),
        ("blank-header.xlsx", xlsx_parts(sheet(b'<row r="1">', repeated(b'<c t="s"><v>0</v></c>', 16_384), b"</row>"), blanks()),
         no_headers, too_large, 64),
        ("blank-runs.ods", ods_rows([wide_repeat % 200 + b'office:value-type="string"><text:p>' + b'<text:s text:c="1024"/>' * 100 +
                                     b"</text:p></table:table-cell></table:table-row>"]), no_headers, too_large, 192),
        ("long-date.ods", ods_rows([wide_repeat % 20 + b'office:value-type="date" office:date-value="2024-01-01T00:00:00.',
                                    repeated(b"0", 8_000_000), b'"/></table:table-row>']), no_headers, "ok", 96),
    ]


def check_shared_texts(tool, work, check):
    folder = os.path.join(work, "shared-texts")
    os.makedirs(folder, exist_ok=True)
    for name, parts, first_answer, sheets_answer, bound in shared_text_cases():
        path = os.path.join(folder, name)
        if not os.path.exists(path):
            zip_parts(path + ".part", parts)
            os.rename(path + ".part", path)
        for command, args, answer in [("read_excel_files", {"filePaths": [path]}, first_answer),
                                      ("read_workbook_sheets", {"path": path}, sheets_answer)]:
            run = run_child(tool, command, args, cpu_seconds=CPU_SECONDS)
            reply, peak, cpu = run.reply, run.peak, run.cpu
            if run.ended_by:
                check(f"{command} {name}", False, f"stopped by signal {run.ended_by} after {cpu:.0f} s of processor time, peak {peak / MB:.0f} MB")
                continue
            answered = reply.ok if answer == "ok" else not reply.ok and answer in reply.error
            check(f"{command} {name}", answered and peak <= bound * MB,
                  f"peak {peak / MB:.0f} MB (bound {bound}), {cpu:.1f} s, {os.path.getsize(path)} bytes, {reply.text()}")
# ---- end of one text shown by many cells ------------------------------------------------------


# ---- whole requests ---------------------------------------------------------------------------
# Workbooks of a few hundred kilobytes whose sheets all lead to one part (or one substream), or to
# parts that decompress to gigabytes; texts of control characters that grow six-fold when escaped;
# a CSV field past a cell's 8 MiB, and ten fields just within it; a CSV just past the cells a file
# may have. Each goes through both commands in a child that is
# killed when it outlasts a generous time limit.

SPREADSHEET_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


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
    book = (f'<workbook xmlns="{SPREADSHEET_NS}" xmlns:r="{OPC_REL}"><sheets>' +
            "".join(f'<sheet name="S{i}" sheetId="{i + 1}" r:id="r{i}"/>' for i in range(len(sheet_targets))) + "</sheets></workbook>")
    rels = "".join(f'<Relationship Id="r{i}" Type="{OPC_REL}/worksheet" Target="{t}"/>' for i, t in enumerate(sheet_targets))
    if shared_strings:
        rels += f'<Relationship Id="t" Type="{OPC_REL}/sharedStrings" Target="strings.xml"/>'
        parts = dict(parts, **{"xl/strings.xml": shared_strings})
    root = f'<Relationships><Relationship Id="a" Type="{OPC_REL}/officeDocument" Target="xl/workbook.xml"/></Relationships>'
    return raw_zip([("_rels/.rels", deflated([root.encode()])), ("xl/workbook.xml", deflated([book.encode()])),
                    ("xl/_rels/workbook.xml.rels", deflated([f"<Relationships>{rels}</Relationships>".encode()]))] + list(parts.items()))


def megabyte_pieces(byte, size):
    """`size` bytes `byte`, in pieces of a megabyte."""
    for left in range(size, 0, -(1 << 20)):
        yield byte * min(left, 1 << 20)


def blank_padded_sheet(size):
    """A worksheet of one cell and `size` blanks: 250 MiB deflate to about 250 KB."""
    return deflated(chain([f'<worksheet xmlns="{SPREADSHEET_NS}"><sheetData><row r="1"><c r="A1"><v>1</v></c></row>'.encode()],
                          megabyte_pieces(b" ", size), [b"</sheetData></worksheet>"]))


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


def control_string_xlsx(size, cells):
    """One shared string of `size` bytes 0x01 shown by `cells` cells under a header cell: six times as
    long escaped."""
    strings = deflated(chain([f'<sst xmlns="{SPREADSHEET_NS}"><si><t>'.encode()], megabyte_pieces(b"\x01", size), [b"</t></si></sst>"]))
    rows = "".join(f'<row r="{r}"><c r="A{r}" t="s"><v>0</v></c></row>' for r in range(2, cells + 2))
    sheet = (f'<worksheet xmlns="{SPREADSHEET_NS}"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>a</t></is></c></row>'
             f'{rows}</sheetData></worksheet>')
    return [xlsx(["worksheets/s.xml"], {"xl/worksheets/s.xml": deflated([sheet.encode()])}, strings)]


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
        # Texts within a cell's 8 MiB that pass the reply's 256 MiB once escaped: seventeen, so that
        # the reply's room is known at once (it is made for about twice the texts as they are).
        "control-string-17.xlsx": lambda: control_string_xlsx(8_000_000, 17),
        "control-fields.csv": lambda: chain([b"a\n"], *(chain(megabyte_pieces(b"\x01", 8_000_000), [b"\n"]) for _ in range(17))),
        "long-text.csv": lambda: chain([b"a,b\n"], megabyte_pieces(b"x", 80_000_000), [b",1\n"]),
        "long-texts.csv": lambda: chain([b"a,b\n"], *(chain(megabyte_pieces(b"x", 7 << 20), [b",1\n"]) for _ in range(10))),
        "wide.csv": lambda: chain([b"a,b,c,d,e\n"], [b"1,2,3,4,5\n" * 100_000] * 9),  # 900,001 rows of 5
    }
    for name, make in makers.items():
        path = os.path.join(work, name)
        if not os.path.exists(path):
            with open(path + ".part", "wb") as f:
                f.writelines(make())
            os.rename(path + ".part", path)

    same_part, one_substream = "指向同一个部件", "指向同一段数据"
    too_large, too_many_cells, cell_text = "超过 256 MiB", "表格超过 4000000 个单元格", "有单元格的文本超过 8 MiB"
    # (file, the answer of read_workbook_sheets, of read_excel_files, peak bound): a text the
    # failure holds, "ok", or None for any answer (read_excel_files reads the first sheet only). No
    # bound: the file is held whole, so the file, the reply and the tool's copy of the reply.
    cases = [
        ("shared-part-40.xlsx", same_part, None, 320 * MB),
        ("shared-part-10000.xlsx", same_part, None, 320 * MB),
        ("eight-parts.xlsx", "解压后合计大于 1024 MiB", None, 320 * MB),
        ("shared-substream.xls", one_substream, None, 320 * MB),
        ("nested-substreams.xls", "开始之前结束", "开始之前结束", 320 * MB),
        ("control-string-17.xlsx", too_large, too_large, 320 * MB),
        ("control-fields.csv", too_large, too_large, None),
        ("long-text.csv", cell_text, cell_text, None),
        ("long-texts.csv", "ok", "ok", None),
        ("wide.csv", too_many_cells, too_many_cells, 160 * MB),
    ]
    for name, sheets_answer, first_answer, bound in cases:
        path = os.path.join(work, name)
        size = os.path.getsize(path)
        limit = bound or 3 * size + 64 * MB
        for command, args, answer in [("read_workbook_sheets", {"path": path}, sheets_answer),
                                      ("read_excel_files", {"filePaths": [path]}, first_answer)]:
            run = run_child(tool, command, args)
            reply, peak, seconds = run.reply, run.peak, run.seconds
            if run.ended_by:
                check(f"{command} {name}", False, f"stopped by signal {run.ended_by} after {seconds:.0f} s ({run.cpu:.0f} s of processor time)")
                continue
            answered = reply.ok if answer == "ok" else answer is None or (not reply.ok and answer in reply.error)
            check(f"{command} {name}", answered and peak <= limit,
                  f"peak {peak / MB:.0f} MB (bound {limit / MB:.0f}) for a {size / MB:.1f} MB file, {seconds:.1f} s, {reply.text().rstrip()}")
# ---- end of whole requests ---------------------------------------------------------------------


def main():
    tool, generator, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    failures = 0

    def check(what, ok, detail):
        nonlocal failures
        print(("ok   " if ok else "FAIL ") + what + ": " + detail)
        failures += 0 if ok else 1

    amp = os.path.join(work, "amplifying")
    made = os.path.join(amp, "shared-string.xlsx")  # written last
    if not os.path.exists(made) or os.path.getmtime(made) < os.path.getmtime(generator):
        subprocess.run([sys.executable, generator, "--amplifying", amp], check=True)
    for name in ["repeated-text.ods", "string-value.ods", "shared-string.xlsx"]:
        path = os.path.join(amp, name)
        for command, args in [("read_excel_files", {"filePaths": [path]}), ("read_workbook_sheets", {"path": path})]:
            reply, peak, seconds = peak_of(tool, command, args)
            refused = not reply.ok and "超过 256 MiB" in reply.error
            check(f"{command} {name}", refused and peak <= 256 * MB, f"peak {peak / MB:.0f} MB, {seconds:.1f} s, {reply.text()}")

    check_expanding_markup(tool, work, check)
    check_shared_texts(tool, work, check)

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
        run = run_child(tool, command, args, kill_after=60)
        check(f"{command} {json.dumps(list(args.values())[0])[-24:]}", not run.ended_by and not run.reply.ok,
              run.reply.error if not run.ended_by else f"still waiting after {run.seconds:.0f} s")

    print("ok" if not failures else f"{failures} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

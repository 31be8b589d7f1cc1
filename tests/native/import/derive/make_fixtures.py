#!/usr/bin/env python3
"""Writes the small import fixtures in every format, and the import result each must give.

The workbooks are written byte by byte here (zip + XML for xlsx and ods, BIFF12 records for xlsb,
an OLE2 compound file with BIFF8 records for xls) from one description of the cells, and the
expected results are worked out from the same description with the import rules restated in
Python: header texts, value kinds per format, content, and the header and row checks.

    python3 make_fixtures.py            # writes ../data/*.{xlsx,xlsb,xls,ods,csv} and ../data/expected/*.json
    python3 make_fixtures.py --amplifying OUT_DIR   # the text-amplification files (for the memory test)
"""
import io
import json
import math
import os
import re
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "..", "data")
EXPECTED = os.path.join(DATA, "expected")

# ---- the tables ---------------------------------------------------------------------------------
# A table is {(row, col): (kind, value)} with 0-based sheet positions.
#   int: a whole number (stored as an integer RK in xls/xlsb, as a number in xlsx/ods)
#   num: a floating-point number; str: text; bool; date: a serial day number in a date style;
#   err: an error value.


def grid(origin, rows):
    r0, c0 = origin
    cells = {}
    for i, row in enumerate(rows):
        for j, cell in enumerate(row):
            if cell is not None:
                cells[(r0 + i, c0 + j)] = cell
    return cells


I = lambda v: ("int", v)
N = lambda v: ("num", v)
S = lambda v: ("str", v)
B = lambda v: ("bool", v)
D = lambda v: ("date", v)
E = lambda v: ("err", v)

# An IVPT table that starts at C3, with blank rows, a row of blank texts, date and error cells,
# and values that break the row rules.
IVPT = grid((2, 2), [
    [S("donor"), S("replicate"), S("treat"), S("AMT"), S("Jmax"), S("note")],
    [I(1), I(1), S("T"), N(12.5), N(0.75), S("ok")],
    [I(1), I(2), S("R"), N(-0.5), I(3), None],
    [],
    [None, None, S("  "), None, None, S("\u3000")],
    [I(2), I(0), S("T"), D(45366), E("#DIV/0!"), S("date and error")],
    [N(1.5), I(-1), B(True), S("1.5"), I(0), None],
])

# Placeholder and duplicate headers, numeric and boolean headers, 1904 dates.
ODD = grid((0, 0), [
    [S("Donor "), None, S("AMT"), S("AMT"), N(2.5), B(False), D(100)],
    [I(3), S("x"), I(7), N(8.25), S(" "), S("y"), D(1.5)],
    [None, None, I(9), None, None, None, None],
    [S(" \u00a0"), None, None, None, None, None, E("#N/A")],
])

EMPTY = {}

# Every sheet of a workbook, as read_workbook_sheets answers: an empty row and an empty cell
# inside the used range, a trailing error cell (cut), a date, an empty sheet, and a sheet whose
# used range starts at B2.
SHEETS = [
    ("参比制剂", grid((0, 0), [
        [S("Batches"), S("Container"), S("Stage"), S("Product"), S("Measurement")],
        [S("B1"), I(1), S("B"), S("REF"), N(2.5)],
        [],
        [S("B1"), None, S("M"), S("REF"), N(3.25)],
        [S("B2"), I(2), S("E"), B(True), E("#N/A")],
        [D(45366), N(1e-7), S("x")],
    ])),
    ("Empty", {}),
    ("使用说明", grid((1, 1), [
        [S("说明文字")],
        [],
        [None, I(7), E("#DIV/0!")],
    ])),
]

TABLES = {"ivpt": (IVPT, False), "odd": (ODD, True)}

# ---- expected results -------------------------------------------------------------------------
EXPECTED_HEADERS = ["donor", "replicate", "treat", "AMT", "Jmax"]


def json_float_text(x):
    return json.dumps(float(x))


def header_text(cell, c):
    kind, v = cell if cell else (None, None)
    if kind == "int":
        return str(v)
    if kind == "num":
        return str(int(v)) if float(v).is_integer() else repr(float(v))
    if kind == "str" and v.strip():
        return v
    if kind == "bool":
        return "true" if v else "false"
    return None


def value_of(cell, fmt):
    """(JSON value, counts as content)"""
    if cell is None:
        return None, False
    kind, v = cell
    if kind == "int":
        return (v if fmt in ("xls", "xlsb") else float(v)), True
    if kind == "num":
        return (float(v) if math.isfinite(v) else None), True
    if kind == "str":
        return v, bool(v.strip())
    if kind == "bool":
        return v, True
    return None, False


def value_text(v):
    if isinstance(v, bool):
        return "true" if v else "false"
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        return json_float_text(v)
    return v


def check_headers(headers, columns=None):
    """columns: each header's place in the file (1-based), by which the messages name it."""
    columns = columns or list(range(1, len(headers) + 1))
    at = lambda i: columns[i] if i < len(columns) else (columns[-1] + i - len(columns) + 1 if columns else i + 1)
    errors, ok = [], True
    n = len(headers)
    if n < 5:
        errors.append(f"表头数量不足: 期望至少 5 列,实际 {n} 列")
    elif n > 5:
        extra = ", ".join(f"第 {columns[i]} 列 '{headers[i]}'" for i in range(5, n))
        errors.append(f"提示: 检测到 {n - 5} 个额外列将被忽略: {extra}")
    for i, want in enumerate(EXPECTED_HEADERS):
        if i < n:
            if headers[i].strip().lower() != want.lower():
                errors.append(f"第 {at(i)} 列表头错误: 期望 '{want}',实际 '{headers[i]}'")
                ok = False
        else:
            errors.append(f"缺少第 {at(i)} 列: {want}")
            ok = False
    return ok, errors


def check_row(row, idx, headers):
    out = []
    for h in headers[:5]:
        v = row.get(h)
        if v is None:
            out.append(dict(row=idx, column=h, error_type="missing", message="缺失值", value=""))
            continue
        key = h.lower()
        is_num = isinstance(v, (int, float)) and not isinstance(v, bool)
        finding = None
        if key in ("amt", "jmax"):
            if not is_num:
                finding = ("invalid_type", f"{h}必须是数字")
            elif v < 0:
                finding = ("invalid_value", f"{h}必须是非负数")
        elif key == "donor":
            if not is_num:
                finding = ("invalid_type", "donor必须是数字")
            elif not (v > 0 and v == math.trunc(v)):
                finding = ("invalid_value", "donor必须是正整数")
        elif key == "replicate":
            if not is_num:
                finding = ("invalid_type", "replicate必须是数字")
            elif not (v >= 0 and v == math.trunc(v)):
                finding = ("invalid_value", "replicate必须是非负整数")
        elif key == "treatment":
            if not isinstance(v, str):
                finding = ("invalid_type", "treatment必须是文本")
            elif not v.strip():
                finding = ("invalid_value", "treatment不能为空")
        if finding:
            out.append(dict(row=idx, column=h, error_type=finding[0], message=finding[1], value=value_text(v)))
    return out


def column_list(cols, count):
    """The columns a note names: at most five, then how many in all."""
    names = [f"第 {c} 列" for c in cols[:5]]
    if count > 5:
        return "、".join(names) + f"等 {count} 列"
    return names[0] if len(names) == 1 else "、".join(names[:-1]) + "和" + names[-1]


def quoted(header):
    # The fixtures' headers are short and on one line: quoted whole.
    assert len(header) <= 60 and not any(c in header for c in "\r\n\v\f\x85\u2028\u2029")
    return '"' + header + '"'


def repeated_notes(headers, columns):
    """One note per header text of several columns (columns: each header's place in the file); the
    first column of each is read."""
    groups = {}
    for h, c in zip(headers, columns):
        groups.setdefault(h, []).append(c)
    repeated = [(h, cols) for h, cols in groups.items() if len(cols) > 1]
    notes = [f"提示: {column_list(cols, len(cols))}的表头都是 {quoted(h)}（表头重复），只读取了第 {cols[0]} 列；"
             "如需读取其他列，请改成不同的表头后重新导入" for h, cols in repeated[:20]]
    if len(repeated) > 20:
        notes.append(f"提示: 另有 {len(repeated) - 20} 组表头重复，每组只读取了第一列；如需读取其他列，请改成不同的表头后重新导入")
    return notes


def empty_header_note(cols):
    if not cols:
        return []
    which = "该列" if len(cols) == 1 else "这些列"
    return [f"提示: {column_list(cols, len(cols))}的表头为空，未读取{which}；如需读取，请填写表头后重新导入"]


def result(name, headers, rows, notes=(), columns=None):
    """rows: list of (row dict or None when skipped); notes: header messages before the checks';
    columns: each header's place in the file"""
    ok, herr = check_headers(headers, columns)
    herr = list(notes) + herr
    vals = [dict(row_index=1, status="header", errors=[])]
    data = []
    for k, row in enumerate(rows):
        idx = k + 2
        if row is None:
            vals.append(dict(row_index=idx, status="skipped", errors=[]))
            continue
        errs = check_row(row, idx, headers)
        vals.append(dict(row_index=idx, status="invalid" if errs else "valid", errors=errs))
        data.append(row)
    count = lambda s: sum(1 for v in vals if v["status"] == s)
    return dict(name=name, data=data, headers=headers, validation=dict(
        header_valid=ok, header_errors=herr, expected_headers=EXPECTED_HEADERS, actual_headers=headers,
        row_validations=vals, total_rows=len(vals), valid_rows=count("valid"), invalid_rows=count("invalid"),
        skipped_rows=count("skipped")))


def table_result(name, table_columns, records, notes=()):
    """The result of a table given as its columns in file order, each (file column, header text or
    None, made-up name or None), and its records, each a list of (value, counts as content) in the
    same order. The rows hold the first column of each header text (or made-up name) under it; the
    other columns are unread. The columns list is given when that is not every column, a column
    has no header, or the table does not begin in column 1."""
    keys, read = [], []
    for col, header, made_up in table_columns:
        name_of = header if header is not None else made_up
        read.append(name_of is not None and name_of not in keys)
        if read[-1]:
            keys.append(name_of)
    headers = [h if h is not None else m for _, h, m in table_columns if h is not None or m is not None]
    header_columns = [c for c, h, m in table_columns if h is not None or m is not None]
    rows = []
    for rec in records:
        if not any(has for _, has in rec):
            rows.append(None)  # no content in any column: skipped
            continue
        rows.append({(h if h is not None else m): v for (c, h, m), (v, _), r in zip(table_columns, rec, read) if r})
    out = result(name, headers, rows, list(notes) + repeated_notes(headers, header_columns), header_columns)
    if not all(read) or any(h is None for _, h, _ in table_columns) or table_columns[0][0] != 1:
        kept = [rec for rec, row in zip(records, rows) if row is not None]
        out["columns"] = [dict(column=c, header=h, key=(h if h is not None else m) if r else None,
                               cells=None if r else [rec[j][0] for rec in kept])
                          for j, ((c, h, m), r) in enumerate(zip(table_columns, read))]
    return out


def sheet_note(names):
    return (f"提示: 此工作簿有 {len(names)} 个工作表,只读取了第一个工作表 '{names[0]}'; "
            "要导入其他工作表,请将其移到最前面后重新导入")


def made_up_names(heads):
    """heads: (sheet column, header text or None); a column without a header is named "列 {c}",
    or "列 {c}（空表头）", "列 {c}（空表头 2）", … when a header or an earlier such name is that text."""
    taken = {h for _, h in heads if h is not None}
    out = []
    for c, h in heads:
        if h is not None:
            out.append(None)
            continue
        name, k = f"列 {c}", 1
        while name in taken:
            name = f"列 {c}（空表头）" if k == 1 else f"列 {c}（空表头 {k}）"
            k += 1
        taken.add(name)
        out.append(name)
    return out


def expected_sheet(cells, name, fmt, sheet_names=("Data", "Other")):
    rows = [r for r, _ in cells]
    cols = [c for _, c in cells]
    r0, r1, c0, c1 = min(rows), max(rows), min(cols), max(cols)
    heads = [(c + 1, header_text(cells.get((r0, c)), c)) for c in range(c0, c1 + 1)]
    table_columns = [(c, h, m) for (c, h), m in zip(heads, made_up_names(heads))]
    records = [[value_of(cells.get((r, c)), fmt) for c in range(c0, c1 + 1)] for r in range(r0 + 1, r1 + 1)]
    notes = [sheet_note(sheet_names)] if len(sheet_names) > 1 else []
    return table_result(name, table_columns, records, notes)


# ---- CSV ----------------------------------------------------------------------------------------
CSV_TEXT = ("\ufeffdonor,replicate,treat,AMT,Jmax,,note\r\n"
            "1,1,T,12,.5,ignored,\"quoted, \"\"text\"\"\"\r\n"
            "\r\n"
            "\"1\", 2,R,1.,+5,,plain\n"
            ",,,,,x,\n"
            "2,1,  ,1e,0x10,,\"multi\nline\"\r"
            "3,1e3,T,inf,1e400,,-0.5\n")
CSV_NUMBER = re.compile(r"[+-]?(?:(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?|(?i:inf|infinity|nan))\Z")


def parse_csv(text, empty_lines=False):
    """The records of a CSV text; with empty_lines, an empty line is a None among them."""
    text = text.lstrip("\ufeff")
    recs, field, rec, i, q = [], "", [], 0, False
    while i < len(text):
        ch = text[i]
        if q:
            if ch == '"' and text[i + 1:i + 2] == '"':
                field += '"'; i += 2; continue
            if ch == '"':
                q = False; i += 1; continue
            field += ch; i += 1; continue
        if ch == '"':
            q = True; i += 1; continue
        if ch == ",":
            rec.append(field); field = ""; i += 1; continue
        if ch in "\r\n":
            if rec or field:
                rec.append(field); recs.append(rec)
            elif empty_lines:
                recs.append(None)
            rec, field = [], ""
            i += 2 if text[i:i + 2] == "\r\n" else 1
            continue
        field += ch; i += 1
    if rec or field:
        rec.append(field); recs.append(rec)
    return recs


def csv_value(f):
    """(JSON value, counts as content) of a CSV field."""
    if f == "":
        return None, False
    if CSV_NUMBER.match(f):
        x = float(f)
        return (x if math.isfinite(x) else None), True
    return f, bool(f.strip())


def expected_csv(text, name):
    recs = parse_csv(text)
    header = recs[0]
    table_columns = [(i + 1, h if h else None, None) for i, h in enumerate(header)]
    records = [[csv_value(f) for f in rec] for rec in recs[1:]]
    left_out = [i + 1 for i, h in enumerate(header) if not h and any(rec[i][1] for rec in records)]
    return table_result(name, table_columns, records, empty_header_note(left_out))


def zput(z, name, data, deflate=True):
    """Adds a part with a fixed time stamp, so that the fixtures are reproducible."""
    info = zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0))
    info.compress_type = zipfile.ZIP_DEFLATED if deflate else zipfile.ZIP_STORED
    z.writestr(info, data)


# ---- xlsx ---------------------------------------------------------------------------------------
def col_name(c):
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def xml_escape(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


# The second sheet of the single-table fixtures: only the first sheet is imported.
OTHER = {(0, 0): ("int", 99)}


def with_other(cells):
    return [("Data", cells), ("Other", OTHER)]


def rows_of(cells):
    rows = {}
    for (r, c), cell in sorted(cells.items()):
        rows.setdefault(r, []).append((c, cell))
    return rows


def write_xlsx(path, cells, date1904):
    write_xlsx_book(path, with_other(cells), date1904)


def write_xlsx_book(path, sheets, date1904):
    sst, sst_index = [], {}
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    parts = {}
    for k, (_, cells) in enumerate(sheets):
        rows = rows_of(cells)
        sheet = ['<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                 f'<worksheet {ns}><sheetData>']
        for r in sorted(rows):
            sheet.append(f'<row r="{r + 1}">')
            for c, (kind, v) in rows[r]:
                ref = f"{col_name(c)}{r + 1}"
                if kind in ("int", "num"):
                    sheet.append(f'<c r="{ref}"><v>{v!r}</v></c>')
                elif kind == "date":
                    sheet.append(f'<c r="{ref}" s="1"><v>{v!r}</v></c>')
                elif kind == "bool":
                    sheet.append(f'<c r="{ref}" t="b"><v>{int(v)}</v></c>')
                elif kind == "err":
                    sheet.append(f'<c r="{ref}" t="e"><v>{xml_escape(v)}</v></c>')
                else:
                    if v not in sst_index:
                        sst_index[v] = len(sst)
                        sst.append(v)
                    sheet.append(f'<c r="{ref}" t="s"><v>{sst_index[v]}</v></c>')
            sheet.append("</row>")
        sheet.append("</sheetData></worksheet>")
        parts[f"xl/worksheets/sheet{k + 1}.xml"] = "".join(sheet)
    n = len(sheets)
    files = {
        "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/>'
        '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>'
        + "".join(f'<Override PartName="/xl/worksheets/sheet{k + 1}.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>'
                  for k in range(n)) +
        '<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>'
        '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
        '</Types>',
        "_rels/.rels": f'<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<?xml version="1.0"?><workbook {ns} xmlns:r="{rel}"><workbookPr date1904="{"true" if date1904 else "false"}"/><sheets>'
        + "".join(f'<sheet name="{xml_escape(name)}" sheetId="{k + 1}" r:id="rId{k + 1}"/>' for k, (name, _) in enumerate(sheets)) +
        '</sheets></workbook>',
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        + "".join(f'<Relationship Id="rId{k + 1}" Type="{rel}/worksheet" Target="worksheets/sheet{k + 1}.xml"/>' for k in range(n)) +
        f'<Relationship Id="rId{n + 1}" Type="{rel}/styles" Target="styles.xml"/>'
        f'<Relationship Id="rId{n + 2}" Type="{rel}/sharedStrings" Target="sharedStrings.xml"/></Relationships>',
        "xl/styles.xml": f'<?xml version="1.0"?><styleSheet {ns}><cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>',
        "xl/sharedStrings.xml": f'<?xml version="1.0"?><sst {ns}>' + "".join(
            f'<si><t xml:space="preserve">{xml_escape(s)}</t></si>' for s in sst) + "</sst>",
    }
    files.update(parts)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for n_, t in files.items():
            zput(z, n_, t)


# ---- ods ----------------------------------------------------------------------------------------
def write_ods(path, cells, date1904):
    write_ods_book(path, with_other(cells), date1904)


def ods_table(name, cells, date1904):
    import datetime
    rows = {}
    for (r, c), cell in cells.items():
        rows.setdefault(r, {})[c] = cell
    max_r = max(rows) if rows else -1
    out = [f'<table:table table:name="{xml_escape(name)}"><table:table-column table:number-columns-repeated="16384"/>']
    epoch = (1904, 1, 1) if date1904 else (1899, 12, 30)
    r = 0
    while r <= max_r:
        if r not in rows:
            n = 1
            while r + n <= max_r and r + n not in rows:
                n += 1
            out.append(f'<table:table-row table:number-rows-repeated="{n}"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>')
            r += n
            continue
        out.append("<table:table-row>")
        line = rows[r]
        c = 0
        for cc in sorted(line):
            if cc > c:
                out.append(f'<table:table-cell table:number-columns-repeated="{cc - c}"/>')
            kind, v = line[cc]
            if kind in ("int", "num"):
                out.append(f'<table:table-cell office:value-type="float" office:value="{v!r}" calcext:value-type="float"><text:p>{v}</text:p></table:table-cell>')
            elif kind == "str":
                out.append(f'<table:table-cell office:value-type="string" calcext:value-type="string"><text:p>{xml_escape(v)}</text:p></table:table-cell>')
            elif kind == "bool":
                out.append(f'<table:table-cell office:value-type="boolean" office:boolean-value="{"true" if v else "false"}" calcext:value-type="boolean"><text:p>{v}</text:p></table:table-cell>')
            elif kind == "date":
                day = datetime.datetime(*epoch) + datetime.timedelta(days=v)
                out.append(f'<table:table-cell office:value-type="date" office:date-value="{day.isoformat()}" calcext:value-type="date"><text:p>d</text:p></table:table-cell>')
            else:
                out.append(f'<table:table-cell office:value-type="string" calcext:value-type="error"><text:p>{v}</text:p></table:table-cell>')
            c = cc + 1
        out.append(f'<table:table-cell table:number-columns-repeated="{16384 - c}"/></table:table-row>')
        r += 1
    # The trailing empty rows a spreadsheet program writes.
    out.append(f'<table:table-row table:number-rows-repeated="{1048576 - max_r - 1}"><table:table-cell table:number-columns-repeated="16384"/></table:table-row>')
    out.append('</table:table>')
    return "".join(out)


def write_ods_book(path, sheets, date1904):
    out = ['<?xml version="1.0" encoding="UTF-8"?>'
           '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
           'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
           'xmlns:calcext="urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0" office:version="1.3">'
           '<office:body><office:spreadsheet>']
    out += [ods_table(name, cells, date1904) for name, cells in sheets]
    out.append('</office:spreadsheet></office:body></office:document-content>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        zput(z, "mimetype", "application/vnd.oasis.opendocument.spreadsheet", deflate=False)
        zput(z, "content.xml", "".join(out))
        zput(z, "META-INF/manifest.xml",
             '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">'
             '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>'
             '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>')


# ---- xlsb ---------------------------------------------------------------------------------------
def varint(n, max_bytes):
    out = bytearray()
    for _ in range(max_bytes):
        b = n & 0x7F
        n >>= 7
        out.append(b | (0x80 if n else 0))
        if not n:
            return bytes(out)
    raise ValueError("too large")


def rec(t, body=b""):
    return varint(t, 2) + varint(len(body), 4) + body


def wide(s):
    u = s.encode("utf-16-le")
    return struct.pack("<I", len(u) // 2) + u


def rk_int(v):
    return ((v << 2) | 2) & 0xFFFFFFFF


def write_xlsb(path, cells, date1904):
    write_xlsb_book(path, with_other(cells), date1904)


def write_xlsb_book(path, sheets, date1904):
    sst, sst_index = [], {}
    bins = []
    for _, cells in sheets:
        sheet = bytearray(rec(0x81) + rec(0x91))
        rows = rows_of(cells)
        for r in sorted(rows):
            sheet += rec(0x00, struct.pack("<IIHHBB", r, 0, 300, 0, 0, 0) + struct.pack("<I", 0))
            for c, (kind, v) in rows[r]:
                if kind == "int":
                    sheet += rec(0x02, struct.pack("<III", c, 0, rk_int(v)))
                elif kind == "num":
                    sheet += rec(0x05, struct.pack("<IId", c, 0, v))
                elif kind == "date":
                    sheet += rec(0x05, struct.pack("<IId", c, 1, v))
                elif kind == "bool":
                    sheet += rec(0x04, struct.pack("<IIB", c, 0, int(v)))
                elif kind == "err":
                    code = {"#DIV/0!": 0x07, "#N/A": 0x2A}[v]
                    sheet += rec(0x03, struct.pack("<IIB", c, 0, code))
                elif v.startswith(" "):
                    sheet += rec(0x06, struct.pack("<II", c, 0) + wide(v))  # inline text cell
                else:
                    if v not in sst_index:
                        sst_index[v] = len(sst)
                        sst.append(v)
                    sheet += rec(0x07, struct.pack("<III", c, 0, sst_index[v]))
        sheet += rec(0x92) + rec(0x82)
        bins.append(bytes(sheet))
    n = len(sheets)
    wb = rec(0x83) + rec(0x99, struct.pack("<II", 1 if date1904 else 0, 0) + wide("")) + rec(0x8F) + \
        b"".join(rec(0x9C, struct.pack("<II", 0, k + 1) + wide(f"rId{k + 1}") + wide(name)) for k, (name, _) in enumerate(sheets)) + \
        rec(0x90) + rec(0x84)
    xf = lambda fmt: rec(0x2F, struct.pack("<HH", 0, fmt) + bytes(12))
    styles = rec(0x269, struct.pack("<I", 2)) + xf(0) + xf(14) + rec(0x26A)
    strings = rec(0x9F, struct.pack("<II", len(sst), len(sst))) + b"".join(rec(0x13, b"\x00" + wide(s)) for s in sst) + rec(0xA0)
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    files = {
        "[Content_Types].xml": '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Override PartName="/xl/workbook.bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/>'
        + "".join(f'<Override PartName="/xl/worksheets/sheet{k + 1}.bin" ContentType="application/vnd.ms-excel.worksheet"/>' for k in range(n)) +
        '<Override PartName="/xl/styles.bin" ContentType="application/vnd.ms-excel.styles"/>'
        '<Override PartName="/xl/sharedStrings.bin" ContentType="application/vnd.ms-excel.sharedStrings"/></Types>',
        "_rels/.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        f'<Relationship Id="rId1" Type="{rel}/officeDocument" Target="xl/workbook.bin"/></Relationships>',
        "xl/_rels/workbook.bin.rels": '<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        + "".join(f'<Relationship Id="rId{k + 1}" Type="{rel}/worksheet" Target="worksheets/sheet{k + 1}.bin"/>' for k in range(n)) +
        f'<Relationship Id="rId{n + 1}" Type="{rel}/styles" Target="styles.bin"/>'
        f'<Relationship Id="rId{n + 2}" Type="{rel}/sharedStrings" Target="sharedStrings.bin"/></Relationships>',
        "xl/workbook.bin": wb, "xl/styles.bin": styles, "xl/sharedStrings.bin": strings,
    }
    for k, b in enumerate(bins):
        files[f"xl/worksheets/sheet{k + 1}.bin"] = b
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for n_, t in files.items():
            zput(z, n_, t)


# ---- xls (BIFF8 in an OLE2 compound file) --------------------------------------------------------
def biff(t, body=b""):
    return struct.pack("<HH", t, len(body)) + body


def xlu16(s):  # XLUnicodeString, UTF-16
    u = s.encode("utf-16-le")
    return struct.pack("<HB", len(u) // 2, 1) + u


def bof(dt):
    return biff(0x0809, struct.pack("<HHHHII", 0x0600, dt, 0x0DBB, 0x07CC, 0, 6))


def write_xls(path, cells, date1904):
    write_xls_book(path, with_other(cells), date1904)


def write_xls_book(path, sheets, date1904):
    sst, sst_index = [], {}
    streams = []
    for _, cells in sheets:
        sheet = bytearray(bof(0x10))
        rows = rows_of(cells)
        for r in sorted(rows):
            line = rows[r]
            k = 0
            while k < len(line):
                c, (kind, v) = line[k]
                # Two or more whole numbers side by side: one MULRK record.
                run = k
                while run + 1 < len(line) and line[run + 1][1][0] == "int" and kind == "int" and line[run + 1][0] == line[run][0] + 1:
                    run += 1
                if run > k:
                    body = struct.pack("<HH", r, c) + b"".join(struct.pack("<HI", 0, rk_int(line[j][1][1])) for j in range(k, run + 1))
                    sheet += biff(0x00BD, body + struct.pack("<H", line[run][0]))
                    k = run + 1
                    continue
                if kind == "int":
                    sheet += biff(0x027E, struct.pack("<HHHI", r, c, 0, rk_int(v)))
                elif kind == "num":
                    sheet += biff(0x0203, struct.pack("<HHHd", r, c, 0, v))
                elif kind == "date":
                    sheet += biff(0x0203, struct.pack("<HHHd", r, c, 1, v))
                elif kind == "bool":
                    sheet += biff(0x0205, struct.pack("<HHHBB", r, c, 0, int(v), 0))
                elif kind == "err":
                    sheet += biff(0x0205, struct.pack("<HHHBB", r, c, 0, {"#DIV/0!": 0x07, "#N/A": 0x2A}[v], 1))
                elif v.startswith(" "):
                    sheet += biff(0x0204, struct.pack("<HHH", r, c, 0) + xlu16(v))  # LABEL
                else:
                    if v not in sst_index:
                        sst_index[v] = len(sst)
                        sst.append(v)
                    sheet += biff(0x00FD, struct.pack("<HHHI", r, c, 0, sst_index[v]))
                k += 1
        sheet += biff(0x000A)
        streams.append(bytes(sheet))
    xf = lambda fmt: biff(0x00E0, struct.pack("<HH", 0, fmt) + bytes(16))
    sst_rec = biff(0x00FC, struct.pack("<II", len(sst), len(sst)) + b"".join(xlu16(s) for s in sst))

    def globals_(positions):
        def bs(pos, name):
            u = name.encode("utf-16-le")
            return biff(0x0085, struct.pack("<IBB", pos, 0, 0) + struct.pack("<BB", len(u) // 2, 1) + u)
        return bof(0x05) + biff(0x0022, struct.pack("<H", 1 if date1904 else 0)) + xf(0) + xf(14) + \
            b"".join(bs(pos, name) for pos, (name, _) in zip(positions, sheets)) + sst_rec + biff(0x000A)
    g = globals_([0] * len(sheets))
    positions, at = [], len(g)
    for st in streams:
        positions.append(at)
        at += len(st)
    stream = globals_(positions) + b"".join(streams)
    stream += bytes(max(0, 4096 - len(stream)))  # a regular stream, not in the mini stream
    with open(path, "wb") as f:
        f.write(compound_file(stream))


def compound_file(stream):
    """An OLE2 compound file (512-byte sectors) holding one regular stream named Workbook:
    the FAT sectors first, then the directory, then the stream."""
    ss = 512
    nsec = (len(stream) + ss - 1) // ss
    data = stream + bytes(nsec * ss - len(stream))
    END, FREE, FATSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD
    k = 1
    while k * 128 < k + 1 + nsec:
        k += 1
    assert k <= 109, "stream too large for a header-only DIFAT"
    first = k + 1  # first stream sector
    fat = [FATSECT] * k + [END] + [first + j + 1 if j + 1 < nsec else END for j in range(nsec)]
    fat += [FREE] * (k * 128 - len(fat))
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + bytes(16) + struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + bytes(6)
    header += struct.pack("<IIIIIIIII", 0, k, k, 0, 4096, END, 0, END, 0)
    header += struct.pack("<109I", *(list(range(k)) + [FREE] * (109 - k)))

    def entry(name, kind, start, size, child=FREE):
        n = name.encode("utf-16-le") + b"\0\0"
        return n + bytes(64 - len(n)) + struct.pack("<HBB", len(n), kind, 1) + struct.pack("<III", FREE, FREE, child) + \
            bytes(16) + bytes(4) + bytes(16) + struct.pack("<IIi", start, size, 0)
    directory = entry("Root Entry", 5, END, 0, 1) + entry("Workbook", 2, first, len(stream)) + bytes(256)
    assert len(header) == 512 and len(directory) == 512
    return header + struct.pack(f"<{k * 128}I", *fat) + directory + data


# ---- all sheets (read_workbook_sheets) -----------------------------------------------------------
def raw_value(cell, fmt):
    """The raw JSON value of a stored cell, or None for an empty one (error values)."""
    kind, v = cell
    if kind == "int":
        return v if fmt in ("xls", "xlsb") else float(v)
    if kind in ("num", "date"):
        return float(v)
    if kind in ("str", "bool"):
        return v
    return None


def expected_sheets(sheets, fmt):
    out = []
    for name, cells in sheets:
        rows = []
        first_row = min(r for r, _ in cells) + 1 if cells else 1
        first_column = min(c for _, c in cells) + 1 if cells else 1
        if cells:
            r0, r1 = min(r for r, _ in cells), max(r for r, _ in cells)
            c0 = min(c for _, c in cells)
            for r in range(r0, r1 + 1):
                line = [raw_value(cells[(r, c)], fmt) if (r, c) in cells else None
                        for c in range(c0, max([c for rr, c in cells if rr == r], default=c0 - 1) + 1)]
                while line and line[-1] is None:
                    line.pop()
                rows.append(line)
        out.append({"name": name, "firstRow": first_row, "firstColumn": first_column, "rows": rows})
    return out


def expected_csv_sheets(text):
    """Empty lines before the first record move it down (firstRow); those between records are
    empty rows; those after the last record are not written."""
    recs = parse_csv(text, empty_lines=True)
    lead = 0
    while recs and recs[0] is None:
        recs.pop(0)
        lead += 1
    while recs and recs[-1] is None:
        recs.pop()
    rows = []
    for rec in recs:
        if rec is None:
            rows.append([])
            continue
        line = []
        for f in rec:
            if f == "":
                line.append(None)
            elif CSV_NUMBER.match(f):
                x = float(f)
                line.append(x if math.isfinite(x) else None)
            else:
                line.append(f)
        while line and line[-1] is None:
            line.pop()
        rows.append(line)
    return [{"name": "Sheet1", "firstRow": lead + 1 if recs else 1, "firstColumn": 1, "rows": rows}]


# ---- text amplification (written at test time by check_memory.py, not committed) ------------------
ODS_HEAD = ('<?xml version="1.0" encoding="UTF-8"?><office:document-content '
            'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
            'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
            'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"><office:body><office:spreadsheet>'
            '<table:table table:name="S"><table:table-row>' +
            "".join(f'<table:table-cell office:value-type="string"><text:p>{h}</text:p></table:table-cell>'
                    for h in EXPECTED_HEADERS) + '</table:table-row>')
ODS_TAIL = '</table:table></office:spreadsheet></office:body></office:document-content>'


def write_amplifying_files(out):
    """Small files whose texts, each within a cell's 8 MiB, would take gigabytes if copied where they are
    repeated by reference."""
    os.makedirs(out, exist_ok=True)
    # One 8 MB text cell repeated over 16,000 columns.
    cell = ('<table:table-row><table:table-cell table:number-columns-repeated="16000" office:value-type="string">'
            '<text:p>' + "x" * 8_000_000 + '</text:p></table:table-cell></table:table-row>')
    with zipfile.ZipFile(os.path.join(out, "repeated-text.ods"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        zput(z, "mimetype", "application/vnd.oasis.opendocument.spreadsheet", deflate=False)
        zput(z, "content.xml", ODS_HEAD + cell + ODS_TAIL)
    # An 8 MB office:string-value, repeated over 1,000 columns in two rows.
    value = ('<table:table-row table:number-rows-repeated="2"><table:table-cell table:number-columns-repeated="1000" '
             'office:value-type="string" office:string-value="' + "y" * 8_000_000 + '"/></table:table-row>')
    with zipfile.ZipFile(os.path.join(out, "string-value.ods"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        zput(z, "mimetype", "application/vnd.oasis.opendocument.spreadsheet", deflate=False)
        zput(z, "content.xml", ODS_HEAD + value + ODS_TAIL)
    # An 8 MB shared string used by 200,000 cells under an ordinary header row.
    ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
    rows = ['<row r="1">' + "".join(f'<c r="{col_name(c)}1" t="inlineStr"><is><t>{h}</t></is></c>'
                                    for c, h in enumerate(EXPECTED_HEADERS)) + "</row>"]
    for r in range(2, 40_002):
        rows.append(f'<row r="{r}">' + "".join(f'<c r="{col_name(c)}{r}" t="s"><v>0</v></c>' for c in range(5)) + "</row>")
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    files = {
        "_rels/.rels": f'<Relationships><Relationship Id="a" Type="{rel}/officeDocument" Target="xl/workbook.xml"/></Relationships>',
        "xl/workbook.xml": f'<workbook {ns} xmlns:r="{rel}"><sheets><sheet name="S" sheetId="1" r:id="s"/></sheets></workbook>',
        "xl/_rels/workbook.xml.rels": f'<Relationships><Relationship Id="s" Type="{rel}/worksheet" Target="s.xml"/>'
        f'<Relationship Id="t" Type="{rel}/sharedStrings" Target="t.xml"/></Relationships>',
        "xl/t.xml": f'<sst {ns}><si><t>' + "z" * 8_000_000 + "</t></si></sst>",
        "xl/s.xml": f'<worksheet {ns}><sheetData>' + "".join(rows) + "</sheetData></worksheet>",
    }
    with zipfile.ZipFile(os.path.join(out, "shared-string.xlsx"), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for n, t in files.items():
            zput(z, n, t)


# ---- main ---------------------------------------------------------------------------------------
WRITERS = {"xlsx": write_xlsx, "xlsb": write_xlsb, "xls": write_xls, "ods": write_ods}
BOOK_WRITERS = {"xlsx": write_xlsx_book, "xlsb": write_xlsb_book, "xls": write_xls_book, "ods": write_ods_book}


def main():
    os.makedirs(EXPECTED, exist_ok=True)
    for base, (cells, date1904) in TABLES.items():
        for fmt, write in WRITERS.items():
            name = f"{base}.{fmt}"
            write(os.path.join(DATA, name), cells, date1904)
            with open(os.path.join(EXPECTED, name + ".json"), "w", encoding="utf-8") as f:
                json.dump(expected_sheet(cells, name, fmt), f, ensure_ascii=False, indent=1)
    for fmt, write in WRITERS.items():
        write(os.path.join(DATA, f"empty.{fmt}"), EMPTY, False)
    with open(os.path.join(DATA, "ivpt.csv"), "w", encoding="utf-8", newline="") as f:
        f.write(CSV_TEXT)
    with open(os.path.join(EXPECTED, "ivpt.csv.json"), "w", encoding="utf-8") as f:
        json.dump(expected_csv(CSV_TEXT, "ivpt.csv"), f, ensure_ascii=False, indent=1)
    for fmt, write in BOOK_WRITERS.items():
        write(os.path.join(DATA, f"sheets.{fmt}"), SHEETS, False)
        with open(os.path.join(EXPECTED, f"sheets.{fmt}.sheets.json"), "w", encoding="utf-8") as f:
            json.dump(expected_sheets(SHEETS, fmt), f, ensure_ascii=False, indent=1)
    with open(os.path.join(EXPECTED, "ivpt.csv.sheets.json"), "w", encoding="utf-8") as f:
        json.dump(expected_csv_sheets(CSV_TEXT), f, ensure_ascii=False, indent=1)


if __name__ == "__main__":
    import sys
    if len(sys.argv) == 3 and sys.argv[1] == "--amplifying":
        write_amplifying_files(sys.argv[2])
    else:
        main()

// Office Open XML workbooks (xlsx, xlsm, xlam): the package relationships lead to the workbook,
// its sheets, the shared strings and the styles. Every part is read with the pull scanner, so no
// part needs a document tree; the shared strings are decoded in place inside their own part,
// which the text pool keeps, so that even a huge shared string is held once.
#include <algorithm>
#include <charconv>
#include <cstring>

#include "import/sheet_common.hpp"
#include "import/text.hpp"
#include "import/xml_scan.hpp"

namespace orlune::import::sheet {
using namespace detail;
namespace {

constexpr auto kOpen = SheetError::Stage::Open;
constexpr auto kRange = SheetError::Stage::Range;
constexpr std::size_t kMaxSheets = 10'000;

using T = XmlScanner::Token;

// OOXML escapes characters that XML cannot hold as _xHHHH_; decoded in place (never longer).
std::size_t unescape_x(char* s, std::size_t n) {
    std::size_t o = 0;
    for (std::size_t i = 0; i < n; ++i) {
        unsigned v = 0;
        if (s[i] == '_' && i + 6 < n && s[i + 1] == 'x' && s[i + 6] == '_' &&
            std::from_chars(s + i + 2, s + i + 6, v, 16).ptr == s + i + 6) {
            if (v >= 0xD800 && v <= 0xDFFF) v = 0xFFFD;
            o += utf8_encode(s + o, v);
            i += 6;
        } else {
            s[o++] = s[i];
        }
    }
    return o;
}

// A shared string decoded into `buf`, into the pool: as a view when it is well-formed UTF-8 (the
// buffer is adopted by the pool), else copied with the bad bytes replaced; kTooLongText when it
// is longer than a cell's text may be, as decoded (_xHHHH_ escapes as written, as in a cell) or
// with the bad bytes replaced; kNoText when it has no characters (neither step makes an empty
// text of a longer one).
std::uint32_t shared_text(TextPool& pool, char* begin, std::size_t n) {
    if (n == 0) return kNoText;
    if (n > kMaxCellText) return kTooLongText;
    if (std::memchr(begin, '_', n)) n = unescape_x(begin, n);
    const std::string_view s(begin, n);
    if (valid_utf8(s)) return pool.add_view(s);
    if (sanitized_size(s) > kMaxCellText) return kTooLongText;
    return pool.add_sanitized(s);
}

std::uint32_t pool_copy(TextPool& pool, std::string& s) {
    if (s.find("_x") != std::string::npos) s.resize(unescape_x(s.data(), s.size()));
    return pool.add_sanitized(s);
}

// "AB12" -> column 27 (0-based 27), row 11 (0-based).
bool cell_ref(std::string_view ref, std::int64_t& row, std::int64_t& col) {
    std::int64_t c = 0;
    std::size_t i = 0;
    while (i < ref.size() && ref[i] >= 'A' && ref[i] <= 'Z' && i < 4) c = c * 26 + (ref[i++] - 'A' + 1);
    std::int64_t r = 0;
    const char* end = ref.data() + ref.size();
    auto res = std::from_chars(ref.data() + i, end, r);
    if (c == 0 || res.ec != std::errc() || res.ptr != end || r <= 0) return false;
    row = r - 1;
    col = c - 1;
    return true;
}

// A number as written in a cell; a literal beyond the largest double is infinite, as in CSV.
bool parse_double(std::string_view s, double& out) {
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    if (res.ec == std::errc::result_out_of_range && res.ptr == s.data() + s.size()) {
        out = read_out_of_range(s);
        return true;
    }
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}

// A part as UTF-8 (parts may be written in UTF-16). Its UTF-8 form can be half as long again:
// the part limit holds for that form, checked before it is made.
std::string as_utf8(std::string buf, const std::string& part) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(buf.data());
    const bool le = buf.size() >= 2 && p[0] == 0xFF && p[1] == 0xFE, be = buf.size() >= 2 && p[0] == 0xFE && p[1] == 0xFF;
    if (!le && !be) return buf;
    if (be)
        for (std::size_t i = 2; i + 1 < buf.size(); i += 2) std::swap(buf[i], buf[i + 1]);
    const std::size_t chars = (buf.size() - 2) / 2;
    if (utf16_size(p + 2, chars) > kMaxPartBytes) throw LimitError(part_too_large_text(part));
    return utf16(p + 2, chars);
}

std::string attr_text(const XmlScanner& x, std::string_view name) {
    std::string s;
    append_decoded(s, x.attr(name));
    return s;
}

// Shared strings: <si> holds plain <t>, or rich-text runs <r><t>; phonetic runs <rPh> are left
// out. Each text is decoded in place over its own markup, so that one too long for a cell costs
// nothing more than its part.
void read_shared_strings(const Zip& z, const std::string& part, TextPool& pool, std::vector<std::uint32_t>& sst) {
    char* buf;
    std::size_t size;
    {
        std::string raw = as_utf8(z.read(part, kOpen), part);
        size = raw.size();
        buf = pool.adopt(std::move(raw));
    }
    XmlScanner x(std::string_view(buf, size), part, kOpen);
    bool in_si = false;
    int t_depth = 0, rph_depth = 0;
    char* w = nullptr;  // where the text of the current <si> is written
    char* begin = nullptr;
    for (T t = x.next(); t != T::Eof; t = x.next()) {
        if (t == T::Text) {
            if (in_si && t_depth > 0 && rph_depth == 0) w = x.decode_text_to(w);
            continue;
        }
        const std::string_view name = x.name();
        if (t == T::Start) {
            if (name == "si" && !in_si) {
                if (sst.size() >= kMaxTexts) throw LimitError(too_many_texts_text());
                begin = w = buf + x.token_begin();
                t_depth = rph_depth = 0;
                if (x.self_closing()) sst.push_back(kNoText);
                else in_si = true;
            } else if (in_si && !x.self_closing()) {
                if (name == "rPh") ++rph_depth;
                else if (name == "t") ++t_depth;
            }
        } else if (in_si) {
            if (name == "si") {
                sst.push_back(shared_text(pool, begin, static_cast<std::size_t>(w - begin)));
                in_si = false;
            } else if (name == "rPh" && rph_depth > 0) {
                --rph_depth;
            } else if (name == "t" && t_depth > 0) {
                --t_depth;
            }
        }
    }
    if (in_si) open_error("部件 " + part + " 在共享文本中途结束");
}

// Number formats and the format of each cell style.
void read_styles(const Zip& z, const std::string& part, Formats& fm) {
    const std::string buf = z.read(part, kOpen);
    XmlScanner x(buf, part, kOpen);
    bool in_xfs = false;
    for (T t = x.next(); t != T::Eof; t = x.next()) {
        if (t == T::End) {
            if (x.name() == "cellXfs") in_xfs = false;
            continue;
        }
        if (t != T::Start) continue;
        const std::string_view name = x.name();
        if (name == "numFmt") {
            int id = 0;
            const std::string_view v = x.attr("numFmtId");
            std::from_chars(v.data(), v.data() + v.size(), id);
            fm.codes[id] = attr_text(x, "formatCode");
        } else if (name == "cellXfs") {
            in_xfs = !x.self_closing();
        } else if (name == "xf" && in_xfs) {
            if (fm.xf_fmt.size() >= 1'000'000) open_error("部件 " + part + " 中的单元格样式过多");
            int id = 0;
            const std::string_view v = x.attr("numFmtId");
            std::from_chars(v.data(), v.data() + v.size(), id);
            fm.xf_fmt.push_back(id);
        }
    }
}

// The cells of <sheetData>, read with the pull scanner: worksheets are the large parts. The texts
// of a cell are decoded in place in `xml`.
void scan_worksheet(std::string xml, const std::string& part, const std::vector<std::uint32_t>& sst, const Formats& fm, TextPool& pool,
                    Sheet& sh) {
    XmlScanner x(xml, part);
    T t;
    while ((t = x.next()) != T::Eof)
        if (t == T::Start && x.name() == "sheetData") break;
    if (t == T::Eof) range_error("部件 " + part + " 不是工作表");
    if (x.self_closing()) return;

    std::vector<std::string_view> open = {"sheetData"};  // elements not yet closed
    std::int64_t row = -1, col = -1;
    // The cell being read.
    bool in_cell = false, has_v = false, in_v = false, in_is = false, in_rph = false;
    int t_depth = 0;  // inside <t> of an inline string
    std::string ref, type, style, v, is;
    auto finish_cell = [&] {
        std::int64_t r2 = row;
        if (ref.empty()) ++col;
        else if (!cell_ref(ref, r2, col)) range_error("部件 " + part + " 中的单元格位置 '" + sanitize_utf8(ref.substr(0, 20)) + "' 有误");
        Cell cell;
        if (type == "inlineStr") {
            // An inline string without text is what some writers make for a missing value: an
            // empty cell, not a text of no characters.
            if (!is.empty()) cell = text_cell(CellType::Text, pool_copy(pool, is));
        } else if (!has_v) {
            // A cell with a style only holds no value.
        } else if (type == "s") {
            std::size_t k = 0;
            auto res = std::from_chars(v.data(), v.data() + v.size(), k);
            if (res.ec != std::errc() || res.ptr != v.data() + v.size() || k >= sst.size())
                range_error("部件 " + part + " 引用了不存在的共享文本 '" + sanitize_utf8(v.substr(0, 20)) + "'");
            cell = shared_text_cell(sst[k]);
        } else if (type == "str") {
            // A formula's text result; an empty one (=IF(…,"",…)) shows nothing.
            if (!v.empty()) cell = text_cell(CellType::Text, pool_copy(pool, v));
        } else if (type == "b") {
            cell = bool_cell(v == "1" || v == "true");
        } else if (type == "e") {
            cell = text_cell(CellType::Error, pool.add_sanitized(v));
        } else if (type == "d") {
            if (!v.empty()) cell = text_cell(CellType::IsoDateTime, pool.add_sanitized(v));
        } else if (!v.empty()) {
            double d = 0;
            if (!parse_double(v, d)) range_error("部件 " + part + " 中的数字 '" + sanitize_utf8(v.substr(0, 40)) + "' 有误");
            unsigned xf = 0;
            std::from_chars(style.data(), style.data() + style.size(), xf);
            cell = number_cell(d, fm.is_date_xf(xf));
        }
        sh.put(r2, col, cell);
    };
    // A piece of the cell's value or inline text, decoded over its own markup (never longer) and
    // counted against the cell's text before it joins it; _xHHHH_ escapes count as written.
    auto add_text = [&](std::string& to) {
        char* begin = xml.data() + x.token_begin();
        const std::string_view piece(begin, static_cast<std::size_t>(x.decode_text_to(begin) - begin));
        check_cell_text(to.size() + piece.size());
        to.append(piece);
    };
    for (;;) {
        t = x.next();
        if (t == T::Eof) range_error("部件 " + part + " 在表格数据中途结束");
        if (t == T::Text) {
            if (in_v) add_text(v);
            else if (t_depth > 0) add_text(is);
            continue;
        }
        const std::string_view name = x.name();
        if (t == T::End) {
            if (open.empty() || open.back() != name) x.fail("结束标签 </" + sanitize_utf8(name.substr(0, 40)) + "> 与开始标签不匹配");
            open.pop_back();
            if (open.empty()) break;  // </sheetData>
            if (!in_cell) continue;
            if (name == "c") {
                finish_cell();
                in_cell = false;
            } else if (name == "v") {
                in_v = false;
            } else if (name == "is") {
                in_is = false;
            } else if (name == "rPh") {
                in_rph = false;
            } else if (name == "t" && t_depth > 0) {
                --t_depth;
            }
            continue;
        }
        // Start tags.
        if (!x.self_closing()) {
            if (open.size() > 256) x.fail("元素嵌套过深");
            open.push_back(name);
        }
        if (name == "row" && !in_cell) {
            const std::string_view r = x.attr("r");
            if (!r.empty()) {
                std::int64_t n = 0;
                auto res = std::from_chars(r.data(), r.data() + r.size(), n);
                if (res.ec != std::errc() || res.ptr != r.data() + r.size() || n <= 0 || n > kMaxRows)
                    range_error("部件 " + part + " 中的行号 '" + sanitize_utf8(r.substr(0, 20)) + "' 有误");
                row = n - 1;
            } else {
                ++row;
            }
            col = -1;
        } else if (name == "c" && !in_cell) {
            ref.clear();
            type.clear();
            style.clear();
            append_decoded(ref, x.attr("r"));
            append_decoded(type, x.attr("t"));
            append_decoded(style, x.attr("s"));
            v.clear();
            is.clear();
            has_v = in_v = in_is = in_rph = false;
            t_depth = 0;
            if (x.self_closing()) finish_cell();
            else in_cell = true;
        } else if (in_cell && name == "v") {
            has_v = true;
            in_v = !x.self_closing();
        } else if (in_cell && name == "is") {
            in_is = !x.self_closing();
        } else if (in_cell && in_is && name == "rPh") {
            in_rph = !x.self_closing();
        } else if (in_cell && in_is && !in_rph && name == "t" && !x.self_closing()) {
            ++t_depth;
        }
    }
}

struct SheetRef {
    std::string name, rid;
};

}  // namespace

Workbook read_xlsx(std::string_view bytes, Scope scope) {
    Zip z(bytes);
    std::string wb_part;
    const std::vector<Relationship> root = relationships(z, "");
    if (const Relationship* r = find_type(root, "/officeDocument")) wb_part = r->target;
    if (wb_part.empty() && z.has("xl/workbook.xml")) wb_part = "xl/workbook.xml";
    if (wb_part.empty() || wb_part.ends_with(".bin")) open_error("不是 Office Open XML 工作簿");

    Workbook wb;
    std::vector<SheetRef> refs;
    {
        const std::string buf = as_utf8(z.read(wb_part, kOpen), wb_part);
        XmlScanner x(buf, wb_part, kOpen);
        bool in_workbook = false, in_sheets = false;
        for (T t = x.next(); t != T::Eof; t = x.next()) {
            if (t == T::End && x.name() == "sheets") in_sheets = false;
            if (t != T::Start) continue;
            const std::string_view name = x.name();
            if (name == "workbook") {
                in_workbook = true;
            } else if (name == "workbookPr") {
                const std::string_view d = x.attr("date1904");
                wb.date1904 = d == "1" || d == "true";
            } else if (name == "sheets") {
                in_sheets = !x.self_closing();
            } else if (name == "sheet" && in_sheets) {
                if (refs.size() >= kMaxSheets) open_error("工作簿中的工作表超过 " + std::to_string(kMaxSheets) + " 个");
                refs.push_back({kept_text(wb.texts, attr_text(x, "name")), attr_text(x, "id")});
            }
        }
        if (!in_workbook) open_error("部件 " + wb_part + " 中没有工作簿");
    }
    for (const auto& r : refs) wb.sheet_names.push_back(r.name);
    if (refs.empty()) return wb;

    const std::vector<Relationship> rels = relationships(z, wb_part);
    std::vector<std::uint32_t> sst;
    Formats fm;
    if (const Relationship* r = find_type(rels, "/sharedStrings"); r && z.has(r->target)) read_shared_strings(z, r->target, wb.texts, sst);
    if (const Relationship* r = find_type(rels, "/styles"); r && z.has(r->target)) read_styles(z, r->target, fm);

    const std::size_t count = scope == Scope::First ? 1 : refs.size();
    std::vector<std::string> ids;
    for (const auto& r : refs) ids.push_back(r.rid);
    const std::vector<const Relationship*> parts = sheet_parts(z, rels, ids, wb.sheet_names, count);
    for (std::size_t k = 0; k < count; ++k) {
        const Relationship* rel = parts[k];
        Sheet& sh = wb.begin_sheet(refs[k].name);
        if (!rel) continue;  // a chart or dialog sheet
        reading_sheet(scope, refs[k].name, [&] {
            std::string sbuf = z.read(rel->target, kRange);
            // Room for every cell the part could hold (a cell takes at least 20 bytes of markup).
            sh.reserve(sbuf.size() / 20 + 16);
            scan_worksheet(as_utf8(std::move(sbuf), rel->target), rel->target, sst, fm, wb.texts, sh);
            sh.finish();
        });
    }
    return wb;
}

}  // namespace orlune::import::sheet

// Office Open XML workbooks (xlsx, xlsm, xlam): the package relationships lead to the workbook,
// its first sheet, the shared strings and the styles.
#include <algorithm>
#include <charconv>

#include "import/sheet_common.hpp"
#include "import/text.hpp"
#include "import/xml_scan.hpp"
#include "import/xml_util.hpp"

namespace orlune::import::sheet {
using namespace detail;
namespace {

constexpr auto kOpen = SheetError::Stage::Open;
constexpr auto kRange = SheetError::Stage::Range;

// OOXML escapes characters that XML cannot hold as _xHHHH_.
std::string unescape_x(std::string_view s) {
    if (s.find("_x") == std::string_view::npos) return sanitize_utf8(s);
    std::string o;
    for (std::size_t i = 0; i < s.size(); ++i) {
        unsigned v = 0;
        if (s[i] == '_' && i + 6 < s.size() && s[i + 1] == 'x' && s[i + 6] == '_' &&
            std::from_chars(s.data() + i + 2, s.data() + i + 6, v, 16).ptr == s.data() + i + 6) {
            if (v >= 0xD800 && v <= 0xDFFF) v = 0xFFFD;
            utf8_append(o, v);
            i += 6;
        } else {
            o += s[i];
        }
    }
    return sanitize_utf8(o);
}

// <si> or <is>: plain <t>, or rich-text runs <r><t>; phonetic runs <rPh> are left out.
std::string rich_text(const pugi::xml_node& si) {
    std::string o;
    for (auto c = si.first_child(); c; c = c.next_sibling()) {
        if (lname(c) == "t") o += c.text().get();
        else if (lname(c) == "r") o += child(c, "t").text().get();
    }
    return unescape_x(o);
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

bool parse_double(std::string_view s, double& out) {
    auto res = std::from_chars(s.data(), s.data() + s.size(), out);
    return res.ec == std::errc() && res.ptr == s.data() + s.size();
}


// A worksheet part as UTF-8 (parts may be written in UTF-16).
std::string as_utf8(std::string buf) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(buf.data());
    if (buf.size() >= 2 && p[0] == 0xFF && p[1] == 0xFE) return utf16(p + 2, (buf.size() - 2) / 2);
    if (buf.size() >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        for (std::size_t i = 2; i + 1 < buf.size(); i += 2) std::swap(buf[i], buf[i + 1]);
        return utf16(reinterpret_cast<const std::uint8_t*>(buf.data()) + 2, (buf.size() - 2) / 2);
    }
    return buf;
}

// The cells of <sheetData>, read with the pull scanner: worksheets are the large parts.
void scan_worksheet(const std::string& xml, const std::string& part, const std::vector<std::string>& sst, const Formats& fm, Sheet& sh) {
    XmlScanner x(xml, part);
    using T = XmlScanner::Token;
    T t;
    while ((t = x.next()) != T::Eof)
        if (t == T::Start && x.name() == "sheetData") break;
    if (t == T::Eof) range_error(part + ": not a worksheet");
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
        else if (!cell_ref(ref, r2, col)) range_error(part + ": bad cell reference '" + sanitize_utf8(ref.substr(0, 20)) + "'");
        Cell cell;
        if (type == "inlineStr") {
            cell = text_cell(CellType::Text, unescape_x(is));
        } else if (!has_v) {
            // A cell with a style only holds no value.
        } else if (type == "s") {
            std::size_t k = 0;
            auto res = std::from_chars(v.data(), v.data() + v.size(), k);
            if (res.ec != std::errc() || res.ptr != v.data() + v.size() || k >= sst.size())
                range_error(part + ": shared string index '" + sanitize_utf8(v.substr(0, 20)) + "' out of range");
            cell = text_cell(CellType::Text, sst[k]);
        } else if (type == "str") {
            cell = text_cell(CellType::Text, unescape_x(v));
        } else if (type == "b") {
            cell = bool_cell(v == "1" || v == "true");
        } else if (type == "e") {
            cell = text_cell(CellType::Error, sanitize_utf8(v));
        } else if (type == "d") {
            cell = text_cell(CellType::IsoDateTime, sanitize_utf8(v));
        } else if (!v.empty()) {
            double d = 0;
            if (!parse_double(v, d)) range_error(part + ": bad number '" + sanitize_utf8(v.substr(0, 40)) + "'");
            unsigned xf = 0;
            std::from_chars(style.data(), style.data() + style.size(), xf);
            cell = number_cell(d, fm.is_date_xf(xf));
        }
        sh.put(r2, col, std::move(cell));
    };
    for (;;) {
        t = x.next();
        if (t == T::Eof) range_error(part + ": unexpected end inside <sheetData>");
        if (t == T::Text) {
            if (in_v) x.append_text(v);
            else if (t_depth > 0) x.append_text(is);
            continue;
        }
        const std::string_view name = x.name();
        if (t == T::End) {
            if (open.empty() || open.back() != name) x.fail("end tag </" + sanitize_utf8(name) + "> does not match");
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
            if (open.size() > 256) x.fail("elements nested too deeply");
            open.push_back(name);
        }
        if (name == "row" && !in_cell) {
            const std::string_view r = x.attr("r");
            if (!r.empty()) {
                std::int64_t n = 0;
                auto res = std::from_chars(r.data(), r.data() + r.size(), n);
                if (res.ec != std::errc() || res.ptr != r.data() + r.size() || n <= 0 || n > kMaxRows)
                    range_error(part + ": bad row number '" + sanitize_utf8(r.substr(0, 20)) + "'");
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

}  // namespace

Sheet read_xlsx(std::string_view bytes) {
    Zip z(bytes);
    std::string wb_part;
    if (z.has("_rels/.rels")) {
        std::string buf = z.read("_rels/.rels", kOpen);
        pugi::xml_document d;
        parse_xml(d, buf, "_rels/.rels", kOpen);
        for (auto r : child(d, "Relationships").children())
            if (attr(r, "Type").ends_with("/officeDocument")) wb_part = opc_resolve("", std::string(attr(r, "Target")));
    }
    if (wb_part.empty() && z.has("xl/workbook.xml")) wb_part = "xl/workbook.xml";
    if (wb_part.empty() || wb_part.ends_with(".bin")) open_error("not an Office Open XML workbook");

    std::string wb_buf = z.read(wb_part, kOpen);
    pugi::xml_document wb;
    parse_xml(wb, wb_buf, wb_part, kOpen);
    auto wbn = child(wb, "workbook");
    if (!wbn) open_error(wb_part + ": no workbook element");
    Sheet sh;
    const std::string_view d1904 = attr(child(wbn, "workbookPr"), "date1904");
    sh.date1904 = d1904 == "1" || d1904 == "true";
    pugi::xml_node first;
    for (auto s : child(wbn, "sheets").children()) {
        if (lname(s) != "sheet") continue;
        if (!first) first = s;
        ++sh.sheet_count;
    }
    if (!first) return sh;
    sh.name = sanitize_utf8(attr(first, "name"));
    const std::string rid(attr(first, "id"));

    std::string sheet_part;
    std::vector<std::string> sst;
    Formats fm;
    const std::string wb_rels = rels_of(wb_part);
    std::string rels_buf = z.read(wb_rels, kOpen);
    pugi::xml_document rels;
    parse_xml(rels, rels_buf, wb_rels, kOpen);
    for (auto r : child(rels, "Relationships").children()) {
        const std::string_view type = attr(r, "Type");
        const std::string target = opc_resolve(dir_of(wb_part), std::string(attr(r, "Target")));
        if (attr(r, "Id") == rid) {
            sheet_part = target;
        } else if (type.ends_with("/sharedStrings")) {
            std::string b = z.read(target, kOpen);
            pugi::xml_document d;
            parse_xml(d, b, target, kOpen);
            for (auto si : child(d, "sst").children())
                if (lname(si) == "si") sst.push_back(rich_text(si));
        } else if (type.ends_with("/styles")) {
            std::string b = z.read(target, kOpen);
            pugi::xml_document d;
            parse_xml(d, b, target, kOpen);
            auto ss = child(d, "styleSheet");
            for (auto f : child(ss, "numFmts").children())
                fm.codes[f.attribute("numFmtId").as_int()] = f.attribute("formatCode").value();
            for (auto x : child(ss, "cellXfs").children())
                if (lname(x) == "xf") fm.xf_fmt.push_back(x.attribute("numFmtId").as_int());
        }
    }
    if (sheet_part.empty()) range_error("the first sheet's part '" + rid + "' is not in the workbook's relationships");

    std::string sbuf = z.read(sheet_part, kRange);
    // Room for every cell the part could hold (a cell takes at least 20 bytes of markup).
    sh.cells.reserve(std::min<std::size_t>(sbuf.size() / 20 + 16, kMaxCells));
    scan_worksheet(as_utf8(std::move(sbuf)), sheet_part, sst, fm, sh);
    sh.finish();
    return sh;
}

}  // namespace orlune::import::sheet

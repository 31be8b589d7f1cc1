// OpenDocument spreadsheets: the first table of content.xml, read with the pull scanner.
// Repeated rows and columns are expanded only where they hold values, so the usual million
// trailing empty rows cost nothing.
#include <charconv>

#include "import/sheet_common.hpp"
#include "import/text.hpp"
#include "import/xml_scan.hpp"

namespace orlune::import::sheet {
using namespace detail;
namespace {

constexpr std::size_t kMaxDepth = 256;
constexpr std::size_t kMaxCellText = 8u << 20;

double number_attr(std::string_view s) {
    double d = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), d);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        range_error("content.xml: bad number '" + sanitize_utf8(s.substr(0, 40)) + "'");
    return d;
}

std::int64_t repeat_attr(std::string_view s) {
    if (s.empty()) return 1;
    std::uint64_t n = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), n);
    if (res.ec == std::errc::result_out_of_range) return kMaxRows + kMaxCols;
    if (res.ec != std::errc() || n == 0) return 1;
    return static_cast<std::int64_t>(std::min<std::uint64_t>(n, kMaxRows + kMaxCols));
}

std::string decoded(std::string_view raw) {
    std::string out;
    append_decoded(out, raw);
    return sanitize_utf8(out);
}

// The attributes of a cell that decide its value.
struct CellAttrs {
    std::string_view value_type, ext_type, value, date, time, boolean, string_value;
    bool has_string_value = false;
    std::int64_t repeat = 1;
};

Cell cell_of(const CellAttrs& a, std::string& text, bool any_paragraph) {
    if (a.ext_type == "error") return text_cell(CellType::Error, sanitize_utf8(text));
    const std::string_view vt = a.value_type;
    if (vt == "float" || vt == "percentage" || vt == "currency") return number_cell(number_attr(a.value), false);
    if (vt == "date") return text_cell(CellType::IsoDateTime, decoded(a.date));
    if (vt == "time") return text_cell(CellType::IsoDuration, decoded(a.time));
    if (vt == "boolean") return bool_cell(a.boolean == "true" || a.boolean == "1");
    if (vt == "string") {
        if (a.has_string_value) return text_cell(CellType::Text, decoded(a.string_value));
        return text_cell(CellType::Text, sanitize_utf8(text));
    }
    // No value type: a paragraph still shows text; otherwise the cell is empty.
    if (any_paragraph) return text_cell(CellType::Text, sanitize_utf8(text));
    return {};
}

}  // namespace

Sheet read_ods(std::string_view bytes) {
    Zip z(bytes);
    if (z.has("mimetype")) {
        const std::string mt = z.read("mimetype", SheetError::Stage::Open, 256);
        if (mt.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) != 0) open_error("not an OpenDocument spreadsheet");
    } else if (!z.has("content.xml")) {
        open_error("not an OpenDocument spreadsheet");
    }
    const std::string buf = z.read("content.xml", SheetError::Stage::Open);
    XmlScanner x(buf, "content.xml");
    using T = XmlScanner::Token;
    Sheet sh;

    // Up to the first table of the spreadsheet body.
    bool in_body = false;
    for (;;) {
        const T t = x.next();
        if (t == T::Eof) {
            if (!in_body) open_error("content.xml: no spreadsheet body");
            return sh;  // a spreadsheet without tables
        }
        if (t == T::Start && x.name() == "spreadsheet") {
            in_body = true;
            if (x.self_closing()) return sh;
        } else if (t == T::End && x.name() == "spreadsheet" && in_body) {
            return sh;
        } else if (t == T::Start && in_body && x.name() == "table") {
            sh.sheet_count = 1;  // only whether there is one matters; the first is read
            sh.name = decoded(x.qattr("table:name"));
            if (x.self_closing()) return sh;
            break;
        }
    }

    std::vector<std::string_view> open = {"table"};
    std::int64_t row = 0, col = 0, row_repeat = 1;
    bool in_row = false, in_cell = false;
    std::size_t row_level = 0, cell_level = 0;  // depths of the open row and cell elements
    std::vector<std::pair<std::int64_t, Cell>> line;
    CellAttrs attrs;
    std::string text;
    bool any_paragraph = false, want_text = false;
    std::size_t p_level = 0;     // depth of the paragraph element directly in the cell, 0 outside
    std::size_t skip_level = 0;  // depth of an annotation or note, 0 outside

    auto end_cell = [&] {
        Cell v = cell_of(attrs, text, any_paragraph);
        const std::int64_t crep = attrs.repeat;
        if (v.type != CellType::Empty) {
            if (col + crep > kMaxCols) range_error("content.xml: cells beyond column " + std::to_string(kMaxCols));
            for (std::int64_t k = 0; k < crep; ++k) {
                if (line.size() >= kMaxCells) range_error("sheet has more than " + std::to_string(kMaxCells) + " cells");
                line.emplace_back(col + k, v);
            }
        }
        col += std::min<std::int64_t>(crep, kMaxCols + 1);
        in_cell = false;
    };
    auto end_row = [&] {
        if (!line.empty()) {
            if (row + row_repeat > kMaxRows) range_error("content.xml: cells beyond row " + std::to_string(kMaxRows));
            // Checked before expanding, so that a repeated row cannot allocate past the limit.
            if (static_cast<std::uint64_t>(row_repeat) * line.size() > kMaxCells - std::min<std::uint64_t>(sh.cells.size(), kMaxCells))
                range_error("sheet has more than " + std::to_string(kMaxCells) + " cells");
            for (std::int64_t k = 0; k < row_repeat; ++k)
                for (auto& [cc, v] : line) sh.put(row + k, cc, v);
        }
        row += std::min<std::int64_t>(row_repeat, kMaxRows + 1);
        in_row = false;
    };

    for (;;) {
        const T t = x.next();
        if (t == T::Eof) range_error("content.xml: unexpected end inside the table");
        if (t == T::Text) {
            if (in_cell && want_text && p_level > 0 && skip_level == 0) {
                x.append_text(text);
                if (text.size() > kMaxCellText) range_error("content.xml: cell text too long");
            }
            continue;
        }
        const std::string_view name = x.name();
        if (t == T::End) {
            if (open.back() != name) x.fail("end tag </" + sanitize_utf8(name) + "> does not match");
            const std::size_t level = open.size();
            open.pop_back();
            if (open.empty()) break;  // the end of the first table
            if (level == skip_level) skip_level = 0;
            else if (level == p_level) p_level = 0;
            else if (in_cell && level == cell_level) end_cell();
            else if (in_row && !in_cell && level == row_level) end_row();
            continue;
        }
        // Start tags.
        const bool closes = x.self_closing();
        if (!closes) {
            if (open.size() > kMaxDepth) x.fail("elements nested too deeply");
            open.push_back(name);
        }
        if (in_cell) {
            if (skip_level > 0) continue;
            if (name == "annotation" || name == "note") {
                if (!closes) skip_level = open.size();
            } else if (name == "p" && p_level == 0) {
                // Only paragraphs directly in the cell hold its text.
                const std::string_view parent = closes ? open.back() : open[open.size() - 2];
                if (parent == "table-cell" || parent == "covered-table-cell") {
                    if (any_paragraph && want_text) text += '\n';
                    any_paragraph = true;
                    if (!closes) p_level = open.size();
                }
            } else if (p_level > 0 && want_text) {
                if (name == "s") {
                    const std::int64_t c = repeat_attr(x.qattr("text:c"));
                    text.append(static_cast<std::size_t>(std::min<std::int64_t>(c, 1024)), ' ');
                } else if (name == "tab") {
                    text += '\t';
                } else if (name == "line-break") {
                    text += '\n';
                }
            }
            continue;
        }
        if (in_row && (name == "table-cell" || name == "covered-table-cell")) {
            attrs = CellAttrs{};
            attrs.value_type = x.qattr("office:value-type");
            attrs.ext_type = x.qattr("calcext:value-type");
            attrs.value = x.qattr("office:value");
            attrs.date = x.qattr("office:date-value");
            attrs.time = x.qattr("office:time-value");
            attrs.boolean = x.qattr("office:boolean-value");
            for (const auto& a : x.attrs())
                if (a.qname == "office:string-value") attrs.string_value = a.raw, attrs.has_string_value = true;
            attrs.repeat = repeat_attr(x.qattr("table:number-columns-repeated"));
            const std::string_view vt = attrs.value_type;
            want_text = attrs.ext_type == "error" || (vt == "string" && !attrs.has_string_value) || vt.empty();
            text.clear();
            any_paragraph = false;
            p_level = skip_level = 0;
            in_cell = true;
            cell_level = open.size();
            if (closes) end_cell();
        } else if (!in_row && name == "table-row") {
            row_repeat = repeat_attr(x.qattr("table:number-rows-repeated"));
            line.clear();
            col = 0;
            in_row = true;
            row_level = open.size();
            if (closes) end_row();
        }
    }
    sh.finish();
    return sh;
}

}  // namespace orlune::import::sheet

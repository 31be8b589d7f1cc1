// OpenDocument spreadsheets: the tables of content.xml, read with the pull scanner. Repeated rows
// and columns are expanded only where they hold values, so the usual million trailing empty rows
// cost nothing, and a repeated cell refers to its one text instead of copying it.
#include <charconv>

#include "import/sheet_common.hpp"
#include "import/text.hpp"
#include "import/xml_scan.hpp"

namespace orlune::import::sheet {
using namespace detail;
namespace {

constexpr std::size_t kMaxDepth = 256;

double number_attr(std::string_view s) {
    double d = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), d);
    const bool whole = res.ptr == s.data() + s.size();
    // A literal beyond the largest double is infinite, as in CSV.
    if (!s.empty() && whole && res.ec == std::errc::result_out_of_range) return read_out_of_range(s);
    if (s.empty() || res.ec != std::errc() || !whole) range_error("部件 content.xml 中的数字 '" + sanitize_utf8(s.substr(0, 40)) + "' 有误");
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

// The spaces a space element stands for (text:c, 1 when absent or not a positive number). The
// attribute is an XML Schema integer: white space around it is no part of it and a leading "+" is
// allowed, so " 5" and "+5" are five spaces, as spreadsheet programs read them. A count past what a
// cell's text may hold is kept just past it, so that the check of the cell's room refuses it
// without the count overflowing.
std::uint64_t space_count(std::string_view s) {
    const auto xml_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && xml_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && xml_space(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return 1;
    std::uint64_t n = 0;
    auto res = std::from_chars(s.data(), s.data() + s.size(), n);
    if (res.ec == std::errc::result_out_of_range) return kMaxCellText + 1;
    if (res.ec != std::errc() || n == 0) return 1;
    return std::min<std::uint64_t>(n, kMaxCellText + 1);
}

// A sheet name, kept by the workbook.
std::string sheet_name(TextPool& pool, std::string_view raw) {
    std::string out;
    append_decoded(out, raw);
    return kept_text(pool, out);
}

// An attribute value decoded in place (content.xml belongs to the pool), into the pool.
std::uint32_t pool_attr(TextPool& pool, std::string_view raw) {
    char* p = const_cast<char*>(raw.data());  // inside the adopted, writable content.xml
    const std::string_view s(p, static_cast<std::size_t>(decode_to(p, raw) - p));
    if (valid_utf8(s)) return pool.add_view(s);
    return pool.add_sanitized(s);
}

// The attributes of a cell that decide its value.
struct CellAttrs {
    std::string_view value_type, ext_type, value, date, time, boolean, string_value;
    bool has_string_value = false;
    std::int64_t repeat = 1;
};

// A cell of a text: empty when the text has no characters (an attribute value is empty exactly
// when it is written empty).
Cell attr_cell(CellType t, TextPool& pool, std::string_view raw) { return raw.empty() ? Cell{} : text_cell(t, pool_attr(pool, raw)); }
Cell text_of(TextPool& pool, const std::string& text) { return text.empty() ? Cell{} : text_cell(CellType::Text, pool.add_sanitized(text)); }

Cell cell_of(const CellAttrs& a, std::string& text, TextPool& pool) {
    if (a.ext_type == "error") return text_cell(CellType::Error, pool.add_sanitized(text));
    const std::string_view vt = a.value_type;
    if (vt == "float" || vt == "percentage" || vt == "currency") return number_cell(number_attr(a.value), false);
    if (vt == "date") return attr_cell(CellType::IsoDateTime, pool, a.date);
    if (vt == "time") return attr_cell(CellType::IsoDuration, pool, a.time);
    if (vt == "boolean") return bool_cell(a.boolean == "true" || a.boolean == "1");
    // A string cell without a paragraph, with an empty string value (a formula's empty result) or
    // with only an empty paragraph shows nothing.
    if (vt == "string") return a.has_string_value ? attr_cell(CellType::Text, pool, a.string_value) : text_of(pool, text);
    // No value type: a paragraph with text still shows it; otherwise the cell is empty.
    return text_of(pool, text);
}

// Reads the rows of one table (the scanner stands on its start tag) into `sh`. `buf` is the
// scanned content.xml, where texts are decoded in place.
void read_table(XmlScanner& x, char* buf, TextPool& pool, Sheet& sh) {
    using T = XmlScanner::Token;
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

    // Room for `n` more bytes of the cell's text, checked before they are made: spaces, tabs, line
    // breaks and paragraphs are elements that make text (a space element any number of bytes from
    // about 20). The text joins the workbook's texts when the cell ends, so it counts against
    // their limit as well.
    auto room_for = [&](std::uint64_t n) {
        check_cell_text(text.size() + n);
        pool.make_room(text.size() + n);
    };

    auto end_cell = [&] {
        Cell v = cell_of(attrs, text, pool);
        const std::int64_t crep = attrs.repeat;
        if (v.type != CellType::Empty) {
            if (col + crep > kMaxCols) range_error("部件 content.xml 中有超出第 " + std::to_string(kMaxCols) + " 列的单元格");
            if (static_cast<std::uint64_t>(crep) > sh.room) throw LimitError(too_many_cells_text());
            for (std::int64_t k = 0; k < crep; ++k) {
                if (line.size() >= sh.room) throw LimitError(too_many_cells_text());
                line.emplace_back(col + k, v);
            }
        }
        col += std::min<std::int64_t>(crep, kMaxCols + 1);
        in_cell = false;
    };
    auto end_row = [&] {
        if (!line.empty()) {
            if (row + row_repeat > kMaxRows) range_error("部件 content.xml 中有超出第 " + std::to_string(kMaxRows) + " 行的单元格");
            // Checked before expanding, so that a repeated row cannot allocate past the limit.
            if (static_cast<std::uint64_t>(row_repeat) * line.size() > sh.room - std::min<std::uint64_t>(sh.cells.size(), sh.room))
                throw LimitError(too_many_cells_text());
            for (std::int64_t k = 0; k < row_repeat; ++k)
                for (auto& [cc, v] : line) sh.put(row + k, cc, v);
        }
        row += std::min<std::int64_t>(row_repeat, kMaxRows + 1);
        in_row = false;
    };

    for (;;) {
        const T t = x.next();
        if (t == T::Eof) range_error("部件 content.xml 在表格中途结束");
        if (t == T::Text) {
            if (in_cell && want_text && p_level > 0 && skip_level == 0) {
                char* begin = buf + x.token_begin();
                const std::string_view piece(begin, static_cast<std::size_t>(x.decode_text_to(begin) - begin));
                room_for(piece.size());
                text.append(piece);
            }
            continue;
        }
        const std::string_view name = x.name();
        if (t == T::End) {
            if (open.back() != name) x.fail("结束标签 </" + sanitize_utf8(name.substr(0, 40)) + "> 与开始标签不匹配");
            const std::size_t level = open.size();
            open.pop_back();
            if (open.empty()) break;  // the end of the table
            if (level == skip_level) skip_level = 0;
            else if (level == p_level) p_level = 0;
            else if (in_cell && level == cell_level) end_cell();
            else if (in_row && !in_cell && level == row_level) end_row();
            continue;
        }
        // Start tags.
        const bool closes = x.self_closing();
        if (!closes) {
            if (open.size() > kMaxDepth) x.fail("元素嵌套过深");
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
                    if (any_paragraph && want_text) {
                        room_for(1);
                        text += '\n';
                    }
                    any_paragraph = true;
                    if (!closes) p_level = open.size();
                }
            } else if (p_level > 0 && want_text) {
                if (name == "s") {
                    const std::uint64_t c = space_count(x.qattr("text:c"));
                    room_for(c);
                    text.append(static_cast<std::size_t>(c), ' ');
                } else if (name == "tab") {
                    room_for(1);
                    text += '\t';
                } else if (name == "line-break") {
                    room_for(1);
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
}

// Passes over one table (the scanner stands on its start tag, which is not self-closing).
void skip_table(XmlScanner& x) {
    using T = XmlScanner::Token;
    std::size_t depth = 1;
    for (;;) {
        const T t = x.next();
        if (t == T::Eof) range_error("部件 content.xml 在表格中途结束");
        if (t == T::Start && !x.self_closing()) {
            if (++depth > kMaxDepth) x.fail("元素嵌套过深");
        } else if (t == T::End && --depth == 0) {
            return;
        }
    }
}

}  // namespace

Workbook read_ods(std::string_view bytes, Scope scope) {
    Zip z(bytes);
    if (z.has("mimetype")) {
        const std::string mt = z.read("mimetype", SheetError::Stage::Open, 256);
        if (mt.rfind("application/vnd.oasis.opendocument.spreadsheet", 0) != 0) open_error("不是 OpenDocument 电子表格");
    } else if (!z.has("content.xml")) {
        open_error("不是 OpenDocument 电子表格");
    }
    Workbook wb;
    std::size_t size;
    char* buf;
    {
        std::string raw = z.read("content.xml", SheetError::Stage::Open);
        size = raw.size();
        buf = wb.texts.adopt(std::move(raw));  // attribute texts are decoded in place
    }
    XmlScanner x(std::string_view(buf, size), "content.xml");
    using T = XmlScanner::Token;

    // The tables directly inside the spreadsheet body.
    std::size_t depth = 0, body = 0;  // body: depth of the spreadsheet element, 0 before it
    for (;;) {
        const T t = x.next();
        if (t == T::Eof) {
            if (body == 0) open_error("部件 content.xml 中没有电子表格内容");
            break;
        }
        if (t == T::End) {
            if (depth == 0) x.fail("多余的结束标签");
            if (depth-- == body) break;  // </office:spreadsheet>
            continue;
        }
        if (t != T::Start) continue;
        const bool closes = x.self_closing();
        if (body == 0 && x.name() == "spreadsheet") {
            if (closes) break;
            body = ++depth;
            continue;
        }
        if (body != 0 && depth == body && x.name() == "table") {
            if (wb.sheet_names.size() >= 10'000) open_error("工作簿中的工作表超过 10000 个");
            wb.sheet_names.push_back(sheet_name(wb.texts, x.qattr("table:name")));
            const bool wanted = scope == Scope::All || wb.sheet_names.size() == 1;
            if (wanted) {
                Sheet& sh = wb.begin_sheet(wb.sheet_names.back());
                reading_sheet(scope, wb.sheet_names.back(), [&] {
                    if (!closes) read_table(x, buf, wb.texts, sh);
                    sh.finish();
                });
            } else if (!closes) {
                skip_table(x);
            }
            continue;
        }
        if (!closes && ++depth > kMaxDepth) x.fail("元素嵌套过深");
    }
    return wb;
}

}  // namespace orlune::import::sheet

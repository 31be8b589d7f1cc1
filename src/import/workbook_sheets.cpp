#include "import/workbook_sheets.hpp"

#include <charconv>
#include <cmath>

#include "import/csv.hpp"
#include "import/file_bytes.hpp"
#include "import/iso_date.hpp"
#include "import/json_writer.hpp"
#include "import/large_pages.hpp"
#include "app/number_text.hpp"
#include "import/table_reader.hpp"

namespace orlune::import {
namespace {

// Thrown when the reply would pass its limit.
struct TooLarge {};

class Writer {
public:
    std::string out;

    void need(std::size_t more) const {
        if (out.size() + more > kMaxFileReply) throw TooLarge{};
    }
    void text(std::string_view s) {
        need(s.size() + 2);
        append_json_string(out, s);
        need(0);
    }
    void integer(std::int64_t v) {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, v);
        out.append(buf, res.ptr);
    }
    void number(double x) { append_json_number(out, x); }
};

// Writes one stored cell; false when it is an empty cell (null).
bool write_cell(Writer& w, const sheet::Cell& c, const sheet::Workbook& wb) {
    using sheet::CellType;
    switch (c.type) {
        case CellType::Integer: w.integer(c.i); return true;
        case CellType::Float:
        case CellType::DateTime:
            if (!std::isfinite(c.f)) return false;
            w.number(c.f);
            return true;
        case CellType::Text: w.text(wb.text(c)); return true;
        case CellType::Boolean: w.out += c.b ? "true" : "false"; return true;
        case CellType::IsoDateTime:
            if (auto d = iso_date_serial(wb.text(c))) w.number(*d - (wb.date1904 ? 1462 : 0));
            else w.text(wb.text(c));
            return true;
        case CellType::IsoDuration:
            if (auto d = iso_duration_days(wb.text(c))) w.number(*d);
            else w.text(wb.text(c));
            return true;
        case CellType::Error:
        case CellType::Empty: return false;
    }
    return false;
}

bool has_value(const sheet::Cell& c) {
    using sheet::CellType;
    switch (c.type) {
        case CellType::Error:
        case CellType::Empty: return false;
        case CellType::Float:
        case CellType::DateTime: return std::isfinite(c.f);
        default: return true;
    }
}

void write_sheet(Writer& w, const sheet::Sheet& sh, const sheet::Workbook& wb) {
    w.text(sh.name);
    const auto& cells = sh.cells;
    w.out += ",\"firstRow\":";
    w.integer(cells.empty() ? 1 : std::int64_t{cells.front().row} + 1);
    w.out += ",\"rows\":[";
    if (!cells.empty()) {
        std::int64_t first_col = cells.front().col;
        for (const auto& e : cells) first_col = std::min<std::int64_t>(first_col, e.col);
        std::size_t k = 0;
        for (std::int64_t row = cells.front().row; row <= cells.back().row; ++row) {
            w.need(3);
            if (row != cells.front().row) w.out += ',';
            w.out += '[';
            // Up to the last cell of the row that has a value.
            std::size_t end = k;
            std::size_t last = k;
            while (end < cells.size() && cells[end].row == row) {
                if (has_value(cells[end].cell)) last = end + 1;
                ++end;
            }
            std::int64_t col = first_col;
            for (std::size_t j = k; j < last; ++j) {
                w.need(8 * static_cast<std::size_t>(cells[j].col - col) + 32);
                for (; col < cells[j].col; ++col) w.out += col == first_col ? "null" : ",null";
                if (col != first_col) w.out += ',';
                if (!write_cell(w, cells[j].cell, wb)) w.out += "null";
                ++col;
            }
            w.out += ']';
            k = end;
        }
    }
    w.out += "]}";
}

// At least what the reply takes: texts are counted at every reference, before any is written.
std::uint64_t least_reply_bytes(const sheet::Workbook& wb) {
    std::uint64_t n = 0;
    for (const auto& sh : wb.sheets)
        for (const auto& e : sh.cells) n += (e.cell.type == sheet::CellType::Text ? wb.text(e.cell).size() + 2 : 1) + 1;
    return n;
}

SheetsRead too_large(const std::string& name) { return {false, sheets_failure(name, reply_too_large_text())}; }

}  // namespace

std::string sheets_failure(const std::string& name, const std::string& detail) { return "文件 " + name + " 无法读取: " + detail; }

SheetsRead sheets_json(const sheet::Workbook& wb, const std::string& name) {
    if (least_reply_bytes(wb) > kMaxFileReply) return too_large(name);
    Writer w;
    try {
        w.out += '[';
        for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
            w.out += i ? ",{\"name\":" : "{\"name\":";
            write_sheet(w, wb.sheets[i], wb);
        }
        w.out += ']';
    } catch (const TooLarge&) {
        return too_large(name);
    }
    return {true, std::move(w.out)};
}

SheetsRead csv_sheets_json(std::string text, const std::string& name) {
    TextPool pool;
    CsvReader reader(text, pool);
    std::vector<std::string_view> fields;
    Writer w;
    // About what the rows take written out, so that the reply is not copied as it grows.
    w.out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(kMaxFileReply, 2 * text.size() + 1024)));
    advise_large_pages(w.out.data(), w.out.capacity());
    try {
        // Empty lines before the first record move the table down; empty lines between records
        // are empty rows. So every row keeps the number it has in the file, as a spreadsheet
        // program shows it.
        bool more = reader.next(fields);
        w.out += "[{\"name\":\"Sheet1\",\"firstRow\":";
        w.integer(more ? static_cast<std::int64_t>(reader.empty_lines_before()) + 1 : 1);
        w.out += ",\"rows\":[";
        for (bool first = true; more; first = false, more = reader.next(fields)) {
            if (!first) {
                for (std::size_t k = reader.empty_lines_before(); k > 0; --k) {
                    w.need(3);
                    w.out += ",[]";
                }
            }
            w.need(2);
            w.out += first ? "[" : ",[";
            // Up to the last field with a value.
            std::size_t last = 0;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].empty()) continue;
                const auto x = parse_csv_number(fields[i]);
                if (!x || std::isfinite(*x)) last = i + 1;
            }
            for (std::size_t i = 0; i < last; ++i) {
                w.need(32);
                if (i) w.out += ',';
                const std::string_view f = fields[i];
                if (f.empty()) {
                    w.out += "null";
                } else if (auto x = parse_csv_number(f)) {
                    if (std::isfinite(*x)) w.number(*x);
                    else w.out += "null";
                } else {
                    w.text(f);
                }
            }
            w.out += ']';
        }
        w.out += "]}]";
    } catch (const TooLarge&) {
        return too_large(name);
    } catch (const CsvError& e) {
        return {false, sheets_failure(name, csv_error_text(e))};
    } catch (const LimitError& e) {
        return {false, sheets_failure(name, e.what())};
    }
    return {true, std::move(w.out)};
}

SheetsRead read_workbook_sheets(const std::string& path) {
    const std::string name = file_name_of(path);
    std::string bytes, why;
    if (!read_file(path, bytes, why, kMaxFileBytes)) return {false, sheets_failure(name, why)};
    if (is_csv_path(path)) return csv_sheets_json(std::move(bytes), name);
    try {
        const sheet::Workbook wb = sheet::open_workbook(path, bytes, sheet::Scope::All);
        std::string().swap(bytes);
        return sheets_json(wb, name);
    } catch (const sheet::SheetError& e) {
        return {false, sheets_failure(name, sheet::with_remedy(e.what()))};
    } catch (const LimitError& e) {
        return {false, sheets_failure(name, e.what())};
    }
}

}  // namespace orlune::import

#include "import/workbook_sheets.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "import/csv.hpp"
#include "import/file_bytes.hpp"
#include "import/iso_date.hpp"
#include "import/json_writer.hpp"
#include "import/large_pages.hpp"
#include "app/number_text.hpp"
#include "import/per_text.hpp"
#include "import/table_reader.hpp"
#include "import/text.hpp"

namespace orlune::import {
namespace {

// The reply as it is written. Every value counts against the file's limits of the import (cells
// and bytes of the reply), and the bytes are counted exactly as they will be written, before they
// are: the text never grows past the limit, whatever a value expands to when escaped.
class Writer {
public:
    std::string out;

    // Room for about `bytes`; more is made as needed, never past the limit.
    explicit Writer(std::uint64_t bytes) { grow(std::min<std::uint64_t>(bytes, kMaxFileReply)); }

    // Makes room for `more` bytes; LimitError when the reply would pass its limit.
    void need(std::uint64_t more) {
        if (out.size() + more > end_) make_room(more);
    }
    // Counts `n` values of the rows; LimitError past the cells a file may bring into its reply.
    void values(std::uint64_t n) {
        values_ += n;
        if (values_ > kMaxFileValues) throw LimitError(too_many_cells_text());
    }
    void put(char c) {
        need(1);
        out += c;
    }
    void raw(std::string_view s) {
        need(s.size());
        out += s;
    }
    void text(std::string_view s) {
        // The least it takes first, so that a text longer than the room is not even read.
        need(s.size() + 2);
        bool ascii;
        std::size_t size = json_string_size(s, &ascii);
        std::string fixed;
        if (!ascii && !valid_utf8(s)) {
            // Each bad byte becomes three; the readers' texts are well-formed, so this only guards.
            need(3 * s.size() + 2);
            fixed = sanitize_utf8(s);
            s = fixed;
            size = json_string_size(s);
        }
        need(size);
        append_json_string_utf8(out, s);
    }
    void integer(std::int64_t v) {
        char buf[24];
        raw(std::string_view(buf, static_cast<std::size_t>(std::to_chars(buf, buf + sizeof buf, v).ptr - buf)));
    }
    void number(double x) {
        char buf[kMaxJsonNumber];
        raw(std::string_view(buf, static_cast<std::size_t>(write_json_number(buf, x) - buf)));
    }

private:
    void make_room(std::uint64_t more) {
        const std::uint64_t want = out.size() + more;
        if (want > kMaxFileReply) throw LimitError(reply_too_large_text());
        grow(std::min<std::uint64_t>(kMaxFileReply, std::max<std::uint64_t>(want, 2 * out.capacity())));
    }
    void grow(std::uint64_t capacity) {
        out.reserve(static_cast<std::size_t>(capacity));
        advise_large_pages(out.data(), out.capacity());
        end_ = std::min<std::uint64_t>(out.capacity(), kMaxFileReply);
    }
    std::uint64_t end_ = 0;  // the bytes the text may take without another check
    std::uint64_t values_ = 0;
};

// The numbers of the date and duration texts of a workbook, each read once: one text can be shown
// by millions of cells (a repeated cell of an ods), and a long one would otherwise be read per cell.
struct IsoNumbers {
    explicit IsoNumbers(const sheet::Workbook& wb) : dates(wb.texts), durations(wb.texts), date1904(wb.date1904) {}
    std::optional<double> date(std::uint32_t k) {
        return dates(k, [&](std::string_view s) -> std::optional<double> {
            if (auto d = iso_date_serial(s)) return *d - (date1904 ? 1462 : 0);
            return std::nullopt;
        });
    }
    std::optional<double> duration(std::uint32_t k) { return durations(k, [](std::string_view s) { return iso_duration_days(s); }); }

    TextMemo<std::optional<double>> dates, durations;
    bool date1904;
};

// Writes one stored cell; false when it is an empty cell (null).
bool write_cell(Writer& w, const sheet::Cell& c, const sheet::Workbook& wb, IsoNumbers& iso) {
    using sheet::CellType;
    switch (c.type) {
        case CellType::Integer: w.integer(c.i); return true;
        case CellType::Float:
        case CellType::DateTime:
            if (!std::isfinite(c.f)) return false;
            w.number(c.f);
            return true;
        case CellType::Text: w.text(wb.text(c)); return true;
        case CellType::Boolean: w.raw(c.b ? "true" : "false"); return true;
        case CellType::IsoDateTime:
            if (auto d = iso.date(c.text)) w.number(*d);
            else w.text(wb.text(c));
            return true;
        case CellType::IsoDuration:
            if (auto d = iso.duration(c.text)) w.number(*d);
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

// `n` empty cells inside a row, each after a value or at the row's start.
void write_nulls(Writer& w, std::uint64_t n, bool first) {
    w.values(n);
    w.need(5 * n);
    for (std::uint64_t k = 0; k < n; ++k) w.out += first && k == 0 ? "null" : ",null";
}

void write_sheet(Writer& w, const sheet::Sheet& sh, const sheet::Workbook& wb, IsoNumbers& iso) {
    w.text(sh.name);
    const auto& cells = sh.cells;
    std::int64_t first_col = cells.empty() ? 0 : cells.front().col;
    for (const auto& e : cells) first_col = std::min<std::int64_t>(first_col, e.col);
    w.raw(",\"firstRow\":");
    w.integer(cells.empty() ? 1 : std::int64_t{cells.front().row} + 1);
    w.raw(",\"firstColumn\":");
    w.integer(first_col + 1);
    w.raw(",\"rows\":[");
    if (!cells.empty()) {
        std::size_t k = 0;
        for (std::int64_t row = cells.front().row; row <= cells.back().row; ++row) {
            w.raw(row != cells.front().row ? ",[" : "[");
            // Up to the last cell of the row that has a value.
            std::size_t end = k;
            std::size_t last = k;
            while (end < cells.size() && cells[end].row == row) {
                if (has_value(cells[end].cell)) last = end + 1;
                ++end;
            }
            std::int64_t col = first_col;
            for (std::size_t j = k; j < last; ++j) {
                write_nulls(w, static_cast<std::uint64_t>(cells[j].col - col), col == first_col);
                if (cells[j].col != first_col) w.put(',');
                w.values(1);
                if (!write_cell(w, cells[j].cell, wb, iso)) w.raw("null");
                col = cells[j].col + 1;
            }
            w.put(']');
            k = end;
        }
    }
    w.raw("]}");
}

// At least what the reply takes: texts are counted at every reference, before any is written.
std::uint64_t least_reply_bytes(const sheet::Workbook& wb) {
    std::uint64_t n = 0;
    for (const auto& sh : wb.sheets)
        for (const auto& e : sh.cells) n += (e.cell.type == sheet::CellType::Text ? wb.text(e.cell).size() + 2 : 1) + 1;
    return n;
}

SheetsRead failure(const std::string& name, const std::string& detail) { return {false, sheets_failure(name, detail)}; }

}  // namespace

std::string sheets_failure(const std::string& name, const std::string& detail) { return "文件 " + name + " 无法读取: " + detail; }

SheetsRead sheets_json(const sheet::Workbook& wb, const std::string& name) {
    const std::uint64_t least = least_reply_bytes(wb);
    if (least > kMaxFileReply) return failure(name, reply_too_large_text());
    try {
        Writer w(2 * least + 1024);
        IsoNumbers iso(wb);
        w.put('[');
        for (std::size_t i = 0; i < wb.sheets.size(); ++i) {
            w.raw(i ? ",{\"name\":" : "{\"name\":");
            write_sheet(w, wb.sheets[i], wb, iso);
        }
        w.put(']');
        return {true, std::move(w.out)};
    } catch (const LimitError& e) {
        return failure(name, e.what());
    }
}

SheetsRead csv_sheets_json(std::string text, const std::string& name) {
    TextPool pool;
    CsvReader reader(text, pool);
    std::vector<std::string_view> fields;
    std::uint64_t cells = 0;  // every field counts, as a cell of the sheet
    try {
        // About what the rows take written out, so that the reply is seldom copied as it grows.
        Writer w(2 * text.size() + 1024);
        // Empty lines before the first record move the table down; empty lines between records
        // are empty rows. So every row keeps the number it has in the file, as a spreadsheet
        // program shows it.
        bool more = reader.next(fields);
        w.raw("[{\"name\":\"Sheet1\",\"firstRow\":");
        w.integer(more ? static_cast<std::int64_t>(reader.empty_lines_before()) + 1 : 1);
        w.raw(",\"firstColumn\":1,\"rows\":[");
        for (bool first = true; more; first = false, more = reader.next(fields)) {
            if (!first) {
                for (std::size_t k = reader.empty_lines_before(); k > 0; --k) w.raw(",[]");
            }
            cells += fields.size();
            if (cells > kMaxCells) throw LimitError(too_many_cells_text());
            w.raw(first ? "[" : ",[");
            // Up to the last field with a value.
            std::size_t last = 0;
            for (std::size_t i = 0; i < fields.size(); ++i) {
                if (fields[i].empty()) continue;
                const auto x = parse_csv_number(fields[i]);
                if (!x || std::isfinite(*x)) last = i + 1;
            }
            w.values(last);
            for (std::size_t i = 0; i < last; ++i) {
                if (i) w.put(',');
                const std::string_view f = fields[i];
                if (f.empty()) {
                    w.raw("null");
                } else if (auto x = parse_csv_number(f)) {
                    if (std::isfinite(*x)) w.number(*x);
                    else w.raw("null");
                } else {
                    w.text(f);
                }
            }
            w.put(']');
        }
        w.raw("]}]");
        return {true, std::move(w.out)};
    } catch (const CsvError& e) {
        return failure(name, csv_error_text(e));
    } catch (const LimitError& e) {
        return failure(name, e.what());
    }
}

SheetsRead read_workbook_sheets(const std::string& path) {
    const std::string name = file_name_of(path);
    std::string bytes, why;
    if (!read_file(path, bytes, why, kMaxFileBytes)) return failure(name, why);
    if (is_csv_path(path)) return csv_sheets_json(std::move(bytes), name);
    try {
        const sheet::Workbook wb = sheet::open_workbook(path, bytes, sheet::Scope::All);
        std::string().swap(bytes);
        return sheets_json(wb, name);
    } catch (const sheet::SheetError& e) {
        return failure(name, sheet::with_remedy(e.what()));
    } catch (const LimitError& e) {
        return failure(name, e.what());
    }
}

}  // namespace orlune::import

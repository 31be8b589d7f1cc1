#include "import/table_reader.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "import/csv.hpp"
#include "import/file_bytes.hpp"
#include "import/text.hpp"
#include "import/validation.hpp"

namespace orlune::import {
namespace {

ImportError error(ImportError::Kind kind, std::string detail) { return ImportError{kind, std::move(detail)}; }

bool ends_with_csv(std::string_view path) {
    if (path.size() < 4) return false;
    std::string tail(path.substr(path.size() - 4));
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == ".csv";
}

// The distinct header texts in order of first appearance, and for each column its slot.
struct Keys {
    std::shared_ptr<const std::vector<std::string>> shared;
    std::vector<std::string> names;
    std::vector<std::size_t> slot_of_column;
    std::vector<std::size_t> winner_column;  // per slot: the last column with that text
};

Keys distinct_keys(const std::vector<std::string>& headers) {
    Keys k;
    std::unordered_map<std::string_view, std::size_t> seen;
    for (std::size_t c = 0; c < headers.size(); ++c) {
        auto [it, fresh] = seen.emplace(headers[c], k.names.size());
        if (fresh) {
            k.names.push_back(headers[c]);
            k.winner_column.push_back(c);
        } else {
            k.winner_column[it->second] = c;
        }
        k.slot_of_column.push_back(it->second);
    }
    k.shared = std::make_shared<const std::vector<std::string>>(k.names);
    return k;
}

// Collects rows and their validation for one file.
class Builder {
public:
    Builder(std::string name, std::vector<std::string> headers) : keys_(distinct_keys(headers)) {
        result_.name = std::move(name);
        const HeaderCheck check = validate_headers(headers);
        rules_ = column_rules(headers);
        auto& v = result_.validation;
        v.header_valid = check.header_valid;
        v.header_errors = check.header_errors;
        v.expected_headers.assign(EXPECTED_HEADERS.begin(), EXPECTED_HEADERS.end());
        v.actual_headers = headers;
        v.row_validations.push_back({1, RowStatus::Header, {}});
        result_.headers = std::move(headers);
    }

    std::size_t columns() const { return result_.headers.size(); }
    const Keys& keys() const { return keys_; }
    std::uint64_t next_index() const { return result_.validation.row_validations.size() + 1; }

    // Room for one more kept row within the limit of values.
    bool room_for_row() const { return (result_.data.size() + 1) * std::max<std::size_t>(keys_.names.size(), 1) <= kMaxRowValues; }

    void skipped() {
        const std::uint64_t idx = next_index();
        result_.validation.row_validations.push_back({idx, RowStatus::Skipped, {}});
        ++result_.validation.skipped_rows;
    }

    // `values` holds one value per slot of keys().
    void kept(std::vector<CellValue> values) {
        const std::uint64_t idx = next_index();
        ImportRow row(keys_.shared, std::move(values));
        std::vector<CellError> errors = validate_row(row, idx, rules_);
        auto& v = result_.validation;
        if (errors.empty()) {
            v.row_validations.push_back({idx, RowStatus::Valid, {}});
            ++v.valid_rows;
        } else {
            v.row_validations.push_back({idx, RowStatus::Invalid, std::move(errors)});
            ++v.invalid_rows;
        }
        result_.data.push_back(std::move(row));
    }

    TableRead finish() {
        if (result_.data.empty()) return error(ImportError::Kind::NoDataRows, result_.name);
        result_.validation.total_rows = result_.validation.row_validations.size();
        return std::move(result_);
    }

private:
    Keys keys_;
    std::vector<ColumnRule> rules_;
    FileImportResult result_;
};

// Whether a spreadsheet cell makes its row non-empty.
bool sheet_content(const sheet::Cell& c) {
    using sheet::CellType;
    switch (c.type) {
        case CellType::Integer:
        case CellType::Float:
        case CellType::Boolean: return true;
        case CellType::Text: return !is_blank(c.s);
        default: return false;
    }
}

// A spreadsheet cell as a row value (its text is moved out); `content` tells whether it makes
// the row non-empty.
CellValue sheet_value(sheet::Cell& c, bool& content) {
    using sheet::CellType;
    switch (c.type) {
        case CellType::Integer:
            content = true;
            return CellValue::of_integer(c.i);
        case CellType::Float:
            // A number that is not finite is no observation, but the row still has content.
            content = true;
            return std::isfinite(c.f) ? CellValue::of_float(c.f) : CellValue::null();
        case CellType::Text:
            content = !is_blank(c.s);
            return CellValue::of_text(std::move(c.s));
        case CellType::Boolean:
            content = true;
            return CellValue::of_bool(c.b);
        default:
            content = false;
            return CellValue::null();
    }
}

// A header cell's text, or nothing when it gives no real header.
std::optional<std::string> sheet_header(const sheet::Cell& c) {
    using sheet::CellType;
    switch (c.type) {
        case CellType::Integer: return std::to_string(c.i);
        case CellType::Float: return header_number_text(c.f);
        case CellType::Text:
            if (is_blank(c.s)) return std::nullopt;
            return c.s;
        case CellType::Boolean: return std::string(c.b ? "true" : "false");
        default: return std::nullopt;
    }
}

}  // namespace

std::string file_name_of(std::string_view path) {
    for (;;) {
        if (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
        else if (path.size() > 2 && path.ends_with("/.")) path.remove_suffix(2);
        else break;
    }
    const auto slash = path.rfind('/');
    std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (last.empty() || last == "." || last == ".." || !valid_utf8(last)) return "unknown";
    return std::string(last);
}

TableRead table_from_sheet(sheet::Sheet&& sh, const std::string& name) {
    auto& cells = sh.cells;
    if (cells.empty()) return error(ImportError::Kind::EmptySheet, name);
    const std::int64_t first_row = cells.front().row, last_row = cells.back().row;  // cells are row-major
    std::int64_t first_col = cells.front().col, last_col = cells.front().col;
    for (const auto& e : cells) {
        first_col = std::min<std::int64_t>(first_col, e.col);
        last_col = std::max<std::int64_t>(last_col, e.col);
    }
    const std::size_t width = static_cast<std::size_t>(last_col - first_col + 1);

    std::size_t k = 0;
    std::vector<std::string> headers(width);
    std::vector<bool> real(width, false);
    for (; k < cells.size() && cells[k].row == first_row; ++k) {
        const std::size_t c = static_cast<std::size_t>(cells[k].col - first_col);
        if (auto h = sheet_header(cells[k].cell)) {
            headers[c] = std::move(*h);
            real[c] = true;
        }
    }
    if (std::find(real.begin(), real.end(), true) == real.end()) return error(ImportError::Kind::NoHeaders, name);
    for (std::size_t c = 0; c < width; ++c)
        if (!real[c]) headers[c] = "列 " + std::to_string(c + 1);

    Builder b(name, std::move(headers));
    const Keys& keys = b.keys();
    std::vector<sheet::Cell*> line(width, nullptr);
    for (std::int64_t row = first_row + 1; row <= last_row; ++row) {
        std::fill(line.begin(), line.end(), nullptr);
        bool content = false;
        for (; k < cells.size() && cells[k].row == row; ++k) {
            sheet::Cell& cell = cells[k].cell;
            line[static_cast<std::size_t>(cells[k].col - first_col)] = &cell;
            content = content || sheet_content(cell);
        }
        if (!content) {
            b.skipped();
            continue;
        }
        if (!b.room_for_row())
            return error(ImportError::Kind::ExcelParse,
                         "读取工作表失败: the table has more than " + std::to_string(kMaxRowValues) + " cells");
        std::vector<CellValue> values(keys.names.size());
        for (std::size_t s = 0; s < values.size(); ++s) {
            sheet::Cell* cell = line[keys.winner_column[s]];
            bool has = false;
            if (cell) values[s] = sheet_value(*cell, has);
        }
        b.kept(std::move(values));
    }
    return b.finish();
}

TableRead table_from_csv(std::string_view text, const std::string& name) {
    CsvReader reader(text);
    std::vector<std::string> fields;
    bool have_header = false;
    try {
        have_header = reader.next(fields);
    } catch (const CsvError& e) {
        return error(ImportError::Kind::ExcelParse, std::string("读取CSV表头失败: ") + e.what());
    }
    std::vector<std::string> headers;
    std::vector<std::size_t> field_of_header;
    if (have_header) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (fields[i].empty()) continue;
            headers.push_back(fields[i]);
            field_of_header.push_back(i);
        }
    }
    if (headers.empty()) return error(ImportError::Kind::NoHeaders, name);

    Builder b(name, std::move(headers));
    const Keys& keys = b.keys();
    for (;;) {
        try {
            if (!reader.next(fields)) break;
        } catch (const CsvError& e) {
            return error(ImportError::Kind::ExcelParse, std::string("读取CSV数据行失败: ") + e.what());
        }
        bool content = false;
        std::vector<CellValue> values(keys.names.size());
        for (std::size_t h = 0; h < field_of_header.size(); ++h) {
            const std::string& f = fields[field_of_header[h]];
            CellValue v;
            if (f.empty()) {
                // null
            } else if (auto x = parse_csv_number(f)) {
                content = true;
                // A number that is not finite ("NaN", "inf", "1e400") is no observation.
                if (std::isfinite(*x)) v = CellValue::of_float(*x);
            } else {
                content = content || !is_blank(f);
                v = CellValue::of_text(f);
            }
            values[keys.slot_of_column[h]] = std::move(v);
        }
        if (!content) {
            b.skipped();
            continue;
        }
        if (!b.room_for_row())
            return error(ImportError::Kind::ExcelParse,
                         "读取CSV数据行失败: the table has more than " + std::to_string(kMaxRowValues) + " cells");
        b.kept(std::move(values));
    }
    return b.finish();
}

TableRead read_one_table_file(const std::string& path) {
    const std::string name = file_name_of(path);
    if (ends_with_csv(path)) {
        std::string text, why;
        if (!read_file(path, text, why, sheet::kMaxFileBytes)) return error(ImportError::Kind::FileRead, why);
        return table_from_csv(text, name);
    }
    sheet::Sheet sh;
    try {
        sh = sheet::open_workbook(path);
    } catch (const sheet::SheetError& e) {
        const char* prefix = e.stage == sheet::SheetError::Stage::Open ? "无法打开文件: " : "读取工作表失败: ";
        return error(ImportError::Kind::ExcelParse, prefix + std::string(e.what()));
    }
    if (sh.sheet_count == 0) return error(ImportError::Kind::NoSheet, name);
    return table_from_sheet(std::move(sh), name);
}

}  // namespace orlune::import

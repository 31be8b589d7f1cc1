#include "import/table_reader.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <unordered_map>

#include "import/column_names.hpp"
#include "import/csv.hpp"
#include "import/file_bytes.hpp"
#include "import/header_notes.hpp"
#include "import/large_pages.hpp"
#include "import/per_text.hpp"
#include "import/text.hpp"
#include "import/validation.hpp"

namespace orlune::import {
namespace {

ImportError error(ImportError::Kind kind, std::string detail) { return ImportError{kind, std::move(detail)}; }

// What one JSON value costs in the reply, for the budget.
std::uint64_t value_bytes(const CellValue& v) {
    switch (v.kind) {
        case CellValue::Kind::Null: return 4;
        case CellValue::Kind::Integer: return 20;
        case CellValue::Kind::Float: return 24;
        case CellValue::Kind::Text: return json_string_size(v.text());
        case CellValue::Kind::Boolean: return 5;
    }
    return 4;
}

// The header texts cost their bytes in "headers", "actual_headers", the extra-column hint and
// as keys of every data row: refused before they are copied when even one row could not be held.
void check_header_bytes(const std::vector<std::string_view>& headers, FileBudget& budget) {
    std::uint64_t bytes = 0;
    for (auto h : headers) {
        // The length first: a text repeated over many cells is refused without reading it again.
        if (budget.bytes() + 4 * (bytes + h.size()) > kMaxFileReply) throw LimitError(reply_too_large_text());
        bytes += json_string_size(h) + 4;
    }
    budget.take(headers.size(), 4 * bytes);
}

// One column of a table as its header row gives it.
struct HeadCell {
    enum class Kind : std::uint8_t {
        Named,   // the header cell gives a header text
        MadeUp,  // a sheet header cell that gives none: named after its column
        Empty,   // a CSV field under an empty header field: no header at all
    };
    std::uint64_t column = 0;  // its place in the file (1-based)
    Kind kind = Kind::Named;
    std::string text;  // the header text or the made-up name
};

// What a place in the reply's "columns" list costs besides its header, key and cells.
constexpr std::uint64_t kColumnEntryBytes = 64;

// Collects rows and their validation for one file. `heads` are the table's columns in file order;
// `notes` come before the notes on the header row.
//
// The rows hold one value per distinct header text, that of the first column with the text; the
// other columns (a later column under the same text, a CSV field under an empty header field) are
// unread: their values are kept in slots after the keyed ones, for the reply's "columns" list,
// which is made whenever the keyed rows cannot give every column with its own values.
class Builder {
public:
    Builder(std::string name, std::vector<HeadCell> heads, std::vector<std::string> notes, FileBudget& budget) : budget_(budget) {
        result_.name = std::move(name);
        std::vector<std::string> headers;
        std::vector<std::uint64_t> header_columns;  // each header's place in the file
        std::vector<std::size_t> key_of_header;      // the key of each header's text
        std::unordered_map<std::string_view, std::size_t> key_of_text;
        bool listed = false;
        std::vector<std::size_t> unread;  // the heads whose values the rows do not hold
        slot_of_head_.resize(heads.size());
        auto& keys = result_.data.keys;
        for (std::size_t h = 0; h < heads.size(); ++h) {
            const HeadCell& head = heads[h];
            // Listed also when a column is left out before this one (a CSV field under an empty
            // header field without content), so that the pages number the columns as the file does.
            listed = listed || head.kind != HeadCell::Kind::Named || head.column != h + 1;
            if (head.kind == HeadCell::Kind::Empty) {
                unread.push_back(h);
                continue;
            }
            auto [it, fresh] = key_of_text.emplace(head.text, keys.size());  // a view of `heads`, which stay put
            if (fresh) {
                keys.push_back(head.text);
                slot_of_head_[h] = it->second;
            } else {
                unread.push_back(h);
                listed = true;
            }
            key_of_header.push_back(it->second);
            header_columns.push_back(head.column);
        }
        key_of_text.clear();
        result_.data.unread = unread.size();
        for (std::size_t u = 0; u < unread.size(); ++u) slot_of_head_[unread[u]] = keys.size() + u;
        width_ = result_.data.stride();
        unread_ = unread.size();
        for (const auto& k : keys) key_bytes_ += json_string_size(k) + 2;

        if (listed) {
            std::uint64_t bytes = 0;
            std::int64_t position = 0;
            for (std::size_t h = 0; h < heads.size(); ++h) {
                const HeadCell& head = heads[h];
                TableColumn c;
                c.column = head.column;
                c.header = head.kind == HeadCell::Kind::Empty ? -1 : position++;
                c.named = head.kind == HeadCell::Kind::Named;
                c.slot = static_cast<std::uint32_t>(slot_of_head_[h]);
                c.read = c.slot < keys.size();
                bytes += kColumnEntryBytes + (c.named ? json_string_size(head.text) : 0) + (c.read ? json_string_size(head.text) : 0);
                result_.columns.push_back(c);
            }
            budget_.take(0, bytes);
        }
        for (auto& head : heads)
            if (head.kind != HeadCell::Kind::Empty) headers.push_back(std::move(head.text));

        const HeaderCheck check = validate_headers(headers, header_columns);
        result_.rules = column_rules(headers);
        for (std::size_t c = 0; c < result_.rules.size(); ++c) result_.rule_slots.push_back(key_of_header[c]);
        auto& v = result_.validation;
        v.header_valid = check.header_valid;
        v.header_errors = std::move(notes);
        for (auto& n : repeated_header_notes(keys, key_of_header, header_columns)) v.header_errors.push_back(std::move(n));
        notes_end_ = v.header_errors.size();
        v.header_errors.insert(v.header_errors.end(), check.header_errors.begin(), check.header_errors.end());
        for (const auto& n : v.header_errors) budget_.take(0, json_string_size(n) + 1);
        v.statuses.push_back(RowStatus::Header);
        result_.headers = std::move(headers);
    }

    // The slot of a row that holds the values of the table's column `head` (in file order).
    std::size_t slot(std::size_t head) const { return slot_of_head_[head]; }
    // Adds a note after the others, before the header check's messages.
    void note(std::string text) {
        budget_.take(0, json_string_size(text) + 1);
        auto& e = result_.validation.header_errors;
        e.insert(e.begin() + static_cast<std::ptrdiff_t>(notes_end_++), std::move(text));
    }
    // Room for about this many rows (within the file's limit), so that the rows are not copied
    // as they grow; pages never written cost nothing.
    void expect_rows(std::uint64_t rows) {
        const std::uint64_t values = std::min<std::uint64_t>(rows * std::max<std::size_t>(width_, 1), kMaxFileValues + width_);
        result_.data.values.reserve(static_cast<std::size_t>(values));
        advise_large_pages(result_.data.values.data(), result_.data.values.capacity() * sizeof(CellValue));
        result_.validation.statuses.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(rows + 1, 1u << 24)));
    }

    // A new row of nulls, to be filled by slot and ended with end_row().
    CellValue* begin_row() {
        auto& values = result_.data.values;
        values.resize(values.size() + width_);
        return values.data() + values.size() - width_;
    }

    // A row without content: left out of the rows, its status kept.
    void skip_row() {
        auto& v = result_.validation;
        v.statuses.push_back(RowStatus::Skipped);
        ++v.skipped_rows;
        budget_.take(0, 56);
    }

    // Ends a row begun with begin_row(); a row without content is dropped again.
    void end_row(bool content) {
        auto& v = result_.validation;
        auto& values = result_.data.values;
        const std::uint64_t row_index = v.statuses.size() + 1;
        if (!content) {
            values.resize(values.size() - width_);
            skip_row();
            return;
        }
        const CellValue* row = values.data() + values.size() - width_;
        const std::uint32_t data_row = static_cast<std::uint32_t>(values.size() / std::max<std::size_t>(width_, 1) - 1);
        // The unread values are written in the columns list, each with a comma.
        std::uint64_t bytes = 56 + key_bytes_ + unread_;
        for (std::size_t s = 0; s < width_; ++s) {
            // The length first: a text repeated over many cells is refused without reading it again.
            if (budget_.bytes() + bytes + row[s].size > kMaxFileReply) throw LimitError(reply_too_large_text());
            bytes += value_bytes(row[s]);
        }
        bool invalid = false;
        for (std::size_t c = 0; c < result_.rules.size(); ++c) {
            CellErrorType type;
            const CellValue& value = row[result_.rule_slots[c]];
            if (!check_value(result_.rules[c], &value, type)) continue;
            invalid = true;
            v.findings.push_back({static_cast<std::uint32_t>(row_index), data_row, static_cast<std::uint8_t>(c), type});
            bytes += 110 + 2 * result_.headers[c].size() + value.size;
        }
        budget_.take(width_, bytes);
        v.statuses.push_back(invalid ? RowStatus::Invalid : RowStatus::Valid);
        ++(invalid ? v.invalid_rows : v.valid_rows);
    }

    TableRead finish(std::shared_ptr<const void> storage) {
        if (result_.data.empty()) return error(ImportError::Kind::NoDataRows, result_.name);
        result_.validation.total_rows = result_.validation.statuses.size();
        result_.storage = std::move(storage);
        result_.reply_estimate = budget_.bytes();
        return std::move(result_);
    }

private:
    FileBudget& budget_;
    FileImportResult result_;
    std::vector<std::size_t> slot_of_head_;
    std::size_t width_ = 0;   // slots of a row
    std::size_t unread_ = 0;  // of them, unread
    std::uint64_t key_bytes_ = 0;
    std::size_t notes_end_ = 0;  // where the header check's messages begin
};

// Names the header cells of a sheet that give no header as every page names such a column
// (column_names): "列 {c}" (A = 1), stepping aside from the table's headers and earlier names.
void name_unheaded_columns(std::vector<HeadCell>& heads) {
    std::vector<ColumnHead> list;
    list.reserve(heads.size());
    for (const auto& h : heads) list.push_back({h.column, h.kind == HeadCell::Kind::Named ? std::optional<std::string_view>(h.text) : std::nullopt});
    std::vector<std::string> names = column_names(list);
    for (std::size_t c = 0; c < heads.size(); ++c)
        if (heads[c].kind == HeadCell::Kind::MadeUp) heads[c].text = std::move(names[c]);
}

// Whether a spreadsheet cell makes its row non-empty.
bool has_content(const sheet::Cell& c, BlankTexts& blank) {
    using sheet::CellType;
    switch (c.type) {
        case CellType::Integer:
        case CellType::Float:  // a number that is not finite is no observation, but still content
        case CellType::Boolean: return true;
        case CellType::Text: return !blank(c.text);
        default: return false;
    }
}

// A spreadsheet cell as a row value.
CellValue sheet_value(const sheet::Cell& c, const TextPool& texts) {
    using sheet::CellType;
    switch (c.type) {
        case CellType::Integer: return CellValue::of_integer(c.i);
        case CellType::Float: return std::isfinite(c.f) ? CellValue::of_float(c.f) : CellValue::null();
        case CellType::Text: return CellValue::of_text(texts[c.text]);
        case CellType::Boolean: return CellValue::of_bool(c.b);
        default: return CellValue::null();
    }
}

// A header cell's text, or nothing when it gives no real header.
std::optional<std::string> sheet_header(const sheet::Cell& c, const TextPool& texts, BlankTexts& blank) {
    using sheet::CellType;
    switch (c.type) {
        case CellType::Integer: return std::to_string(c.i);
        case CellType::Float: return header_number_text(c.f);
        case CellType::Text:
            if (blank(c.text)) return std::nullopt;
            return std::string(texts[c.text]);
        case CellType::Boolean: return std::string(c.b ? "true" : "false");
        default: return std::nullopt;
    }
}

std::string sheet_note(const sheet::Workbook& wb) {
    return "提示: 此工作簿有 " + std::to_string(wb.sheet_names.size()) + " 个工作表,只读取了第一个工作表 '" + wb.sheet_names.front() +
           "'; 要导入其他工作表,请将其移到最前面后重新导入";
}

TableRead sheet_table(sheet::Workbook&& wb, const std::string& name, FileBudget& budget) {
    if (wb.sheet_names.empty() || wb.sheets.empty()) return error(ImportError::Kind::NoSheet, name);
    const auto& cells = wb.sheets.front().cells;
    const TextPool& texts = wb.texts;
    if (cells.empty()) return error(ImportError::Kind::EmptySheet, name);
    const std::int64_t first_row = cells.front().row, last_row = cells.back().row;  // cells are row-major
    std::int64_t first_col = cells.front().col, last_col = cells.front().col;
    for (const auto& e : cells) {
        first_col = std::min<std::int64_t>(first_col, e.col);
        last_col = std::max<std::int64_t>(last_col, e.col);
    }
    const std::size_t width = static_cast<std::size_t>(last_col - first_col + 1);

    BlankTexts blank(texts);
    std::size_t k = 0;
    std::vector<const sheet::Cell*> header_cells(width, nullptr);
    for (; k < cells.size() && cells[k].row == first_row; ++k) header_cells[static_cast<std::size_t>(cells[k].col - first_col)] = &cells[k].cell;
    std::vector<std::string_view> views(width);
    bool any = false;
    for (std::size_t c = 0; c < width; ++c) {
        const sheet::Cell* h = header_cells[c];
        if (!h) continue;
        if (h->type == sheet::CellType::Text && !blank(h->text)) views[c] = texts[h->text];
        any = any || has_content(*h, blank);
    }
    if (!any) return error(ImportError::Kind::NoHeaders, name);
    check_header_bytes(views, budget);
    std::vector<HeadCell> heads(width);
    for (std::size_t c = 0; c < width; ++c) {
        std::optional<std::string> h = header_cells[c] ? sheet_header(*header_cells[c], texts, blank) : std::nullopt;
        heads[c].column = static_cast<std::uint64_t>(first_col) + c + 1;
        heads[c].kind = h ? HeadCell::Kind::Named : HeadCell::Kind::MadeUp;
        if (h) heads[c].text = std::move(*h);
    }
    name_unheaded_columns(heads);

    std::vector<std::string> notes;
    if (wb.sheet_names.size() > 1) notes.push_back(sheet_note(wb));
    Builder b(name, std::move(heads), std::move(notes), budget);
    b.expect_rows(static_cast<std::uint64_t>(last_row - first_row));
    for (std::int64_t row = first_row + 1; row <= last_row; ++row) {
        // The row's stored cells; a row without content costs only them, however wide the table.
        const std::size_t begin = k;
        bool content = false;
        for (; k < cells.size() && cells[k].row == row; ++k) content = content || has_content(cells[k].cell, blank);
        if (!content) {
            b.skip_row();
            continue;
        }
        CellValue* values = b.begin_row();
        for (std::size_t j = begin; j < k; ++j) values[b.slot(static_cast<std::size_t>(cells[j].col - first_col))] = sheet_value(cells[j].cell, texts);
        b.end_row(true);
    }
    auto storage = std::make_shared<TextPool>(std::move(wb.texts));
    wb = sheet::Workbook{};  // the cells are no longer needed
    return b.finish(std::move(storage));
}

// Whether a CSV field makes its row non-empty: a number (also one that is not finite) or a text
// that is not blank.
bool csv_content(std::string_view f) { return !f.empty() && (parse_csv_number(f) || !is_blank(f)); }

struct CsvStorage {
    std::string text;
    TextPool pool;
};

// Which of the fields under an empty header field (`unheaded`, ascending field positions) hold
// content in some record: one cheap pass over the text before the rows are read, made only when
// the header record has an empty field. Spreadsheet programs save CSV files with every line padded
// by commas; the fields under those empty header fields hold nothing, and such a column is no
// column of the table: the rows keep no value of it, it costs no cell, and it is not listed. A
// pass ahead, rather than keeping such fields aside while reading until their column is decided,
// holds one mark per field and no values: the memory of the rows stays that of the columns the
// file really has, however wide the padding. A record holding content in such a field has
// content, so it is a kept row: "content in a kept row" and "content in a record" are the same.
// The pass stops once every such field has shown content, and at the first record that cannot be
// read (the reading after it fails at the same record).
std::vector<char> unheaded_content(std::string_view text, const std::vector<std::size_t>& unheaded) {
    std::vector<char> held(unheaded.size(), 0);
    std::size_t open = unheaded.size();
    TextPool pool;  // fields put together from quoted parts; emptied as it grows
    CsvReader reader(text, pool);
    std::vector<std::string_view> fields;
    try {
        reader.next(fields);  // the header record
        while (open > 0 && reader.next(fields)) {
            for (std::size_t u = 0; u < unheaded.size(); ++u) {
                if (held[u] || !csv_content(fields[unheaded[u]])) continue;
                held[u] = 1;
                --open;
            }
            if (pool.bytes() > (1u << 20)) pool = TextPool{};
        }
    } catch (const CsvError&) {
    } catch (const LimitError&) {
    }
    return held;
}

// Reads a record's fields into a row: `field[j]` into slot `slot[j]`. True when the row has content.
// With `All`, every field of the record is read (field[j] = j).
template <bool All>
bool fill_row(const std::vector<std::string_view>& fields, const std::vector<std::size_t>& field, const std::vector<std::size_t>& slot,
              CellValue* values) {
    bool content = false;
    const std::size_t n = All ? fields.size() : field.size();
    for (std::size_t j = 0; j < n; ++j) {
        const std::string_view f = fields[All ? j : field[j]];
        CellValue& v = values[slot[j]];
        if (f.empty()) {
            v = CellValue::null();
        } else if (auto x = parse_csv_number(f)) {
            content = true;
            // A number that is not finite ("NaN", "inf", "1e400") is no observation.
            v = std::isfinite(*x) ? CellValue::of_float(*x) : CellValue::null();
        } else {
            content = content || !is_blank(f);
            v = CellValue::of_text(f);
        }
    }
    return content;
}

TableRead csv_table(std::string text, const std::string& name, FileBudget& budget) {
    auto storage = std::make_shared<CsvStorage>();
    storage->text = std::move(text);
    CsvReader reader(storage->text, storage->pool);
    std::vector<std::string_view> fields;
    try {
        reader.next(fields);  // no record: no fields
    } catch (const CsvError& e) {
        return error(ImportError::Kind::ExcelParse, "读取CSV表头失败: " + csv_error_text(e));
    }
    std::vector<std::string_view> views;  // the header texts
    std::vector<std::size_t> unheaded;    // the fields under an empty header field
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].empty()) unheaded.push_back(i);
        else views.push_back(fields[i]);
    }
    if (views.empty()) return error(ImportError::Kind::NoHeaders, name);
    check_header_bytes(views, budget);
    // The fields read: every field under a header, and those under an empty header field that
    // hold content somewhere (the others are left out as if the file had no such field).
    std::vector<char> held;
    if (!unheaded.empty()) held = unheaded_content(storage->text, unheaded);
    std::vector<HeadCell> heads;
    std::vector<std::size_t> read;  // the field of each head
    NotedColumns noted;             // the fields under an empty header field that are read
    for (std::size_t i = 0, u = 0; i < fields.size(); ++i) {
        const bool empty = fields[i].empty();
        if (empty && !held[u++]) continue;
        if (empty) noted.add(i + 1);
        heads.push_back({i + 1, empty ? HeadCell::Kind::Empty : HeadCell::Kind::Named, std::string(fields[i])});
        read.push_back(i);
    }
    // With a field under an empty header field read, or one left out before a header, every
    // column is listed in the reply's columns: refused before the list is made when even the list
    // could not be held.
    if (!unheaded.empty() && budget.bytes() + heads.size() * kColumnEntryBytes > kMaxFileReply) throw LimitError(reply_too_large_text());
    const bool all = read.size() == fields.size();

    Builder b(name, std::move(heads), {}, budget);
    b.expect_rows(static_cast<std::uint64_t>(std::count(storage->text.begin(), storage->text.end(), '\n')) + 1);
    std::vector<std::size_t> slots;
    for (std::size_t j = 0; j < read.size(); ++j) slots.push_back(b.slot(j));
    for (;;) {
        try {
            if (!reader.next(fields)) break;
        } catch (const CsvError& e) {
            return error(ImportError::Kind::ExcelParse, "读取CSV数据行失败: " + csv_error_text(e));
        }
        CellValue* values = b.begin_row();
        b.end_row(all ? fill_row<true>(fields, read, slots, values) : fill_row<false>(fields, read, slots, values));
    }
    if (noted.count > 0) b.note(empty_header_note(noted));
    return b.finish(std::move(storage));
}

// Runs one reading, turning a passed limit into the file's failure.
template <class F>
TableRead guarded(F&& read, const char* prefix) {
    try {
        return read();
    } catch (const LimitError& e) {
        return error(ImportError::Kind::ExcelParse, prefix + std::string(e.what()));
    }
}

}  // namespace

std::string csv_error_text(const CsvError& e) {
    if (e.kind != CsvError::Kind::NotUtf8) return e.what();
    return std::string(e.what()) + "：文件不是 UTF-8 编码" + (e.gbk ? "(看起来是 GBK 编码，许多中文版电子表格程序默认这样保存)" : "") +
           "。请在 Excel 中选择“另存为”，保存类型选“CSV UTF-8(逗号分隔)(*.csv)”；或在 WPS、记事本等程序中另存为 UTF-8 编码的 CSV，然后重新导入";
}

bool is_csv_path(std::string_view path) {
    if (path.size() < 4) return false;
    std::string tail(path.substr(path.size() - 4));
    for (char& c : tail)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return tail == ".csv";
}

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

TableRead table_from_workbook(sheet::Workbook&& wb, const std::string& name, FileBudget* budget) {
    FileBudget own;
    FileBudget& b = budget ? *budget : own;
    return guarded([&] { return sheet_table(std::move(wb), name, b); }, "读取工作表失败: ");
}

TableRead table_from_csv(std::string text, const std::string& name, FileBudget* budget) {
    FileBudget own;
    FileBudget& b = budget ? *budget : own;
    return guarded([&] { return csv_table(std::move(text), name, b); }, "读取CSV数据行失败: ");
}

TableRead read_one_table_file(const std::string& path, FileBudget* budget) {
    const std::string name = file_name_of(path);
    std::string bytes, why;
    if (is_csv_path(path)) {
        if (!read_file(path, bytes, why, kMaxFileBytes)) return error(ImportError::Kind::FileRead, why);
        return table_from_csv(std::move(bytes), name, budget);
    }
    if (!read_file(path, bytes, why, kMaxFileBytes)) return error(ImportError::Kind::ExcelParse, "无法打开文件: " + why);
    sheet::Workbook wb;
    try {
        wb = sheet::open_workbook(path, bytes, sheet::Scope::First);
    } catch (const sheet::SheetError& e) {
        const char* prefix = e.stage == sheet::SheetError::Stage::Open ? "无法打开文件: " : "读取工作表失败: ";
        return error(ImportError::Kind::ExcelParse, prefix + sheet::with_remedy(e.what()));
    } catch (const LimitError& e) {
        return error(ImportError::Kind::ExcelParse, "读取工作表失败: " + std::string(e.what()));
    }
    std::string().swap(bytes);
    return table_from_workbook(std::move(wb), name, budget);
}

}  // namespace orlune::import

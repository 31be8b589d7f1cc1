#pragma once
// The records of one file import: the data rows keyed by header text, the validation of the
// header row and of every data row, and the reasons a file cannot be read at all.
//
// A file's rows are held compactly: one flat list of 16-byte values (texts are views into the
// file's own storage, never copies), one status byte per row read, and findings that name a
// row, a column and a kind; the texts of the findings are made only when the reply is written.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::import {

// One cell of a data row as the page receives it.
struct CellValue {
    enum class Kind : std::uint8_t { Null, Integer, Float, Text, Boolean };
    Kind kind = Kind::Null;
    bool boolean = false;
    std::uint32_t size = 0;  // Text: its length
    union {
        std::int64_t integer = 0;
        double number;
        const char* chars;  // Text: its bytes, owned by the file's storage (or static)
    };

    static CellValue null() { return {}; }
    static CellValue of_integer(std::int64_t v) { CellValue c; c.kind = Kind::Integer; c.integer = v; return c; }
    static CellValue of_float(double v) { CellValue c; c.kind = Kind::Float; c.number = v; return c; }
    // `v` must outlive the value.
    static CellValue of_text(std::string_view v) {
        CellValue c;
        c.kind = Kind::Text;
        c.chars = v.data();
        c.size = static_cast<std::uint32_t>(v.size());
        return c;
    }
    static CellValue of_bool(bool v) { CellValue c; c.kind = Kind::Boolean; c.boolean = v; return c; }

    bool is_null() const { return kind == Kind::Null; }
    bool is_number() const { return kind == Kind::Integer || kind == Kind::Float; }
    double as_double() const { return kind == Kind::Integer ? static_cast<double>(integer) : number; }
    std::string_view text() const { return kind == Kind::Text ? std::string_view(chars, size) : std::string_view(); }
    bool operator==(const CellValue& o) const;
};

// One data row: a view of one value per distinct header text of the file.
class ImportRow {
public:
    ImportRow(const std::string* keys, const CellValue* values, std::size_t n) : keys_(keys), values_(values), n_(n) {}
    std::size_t size() const { return n_; }
    const std::string& key(std::size_t i) const { return keys_[i]; }
    const CellValue& value(std::size_t i) const { return values_[i]; }
    // The value under `key`, or null when the row has no such key.
    const CellValue* find(std::string_view key) const;

private:
    const std::string* keys_;
    const CellValue* values_;
    std::size_t n_;
};

// The kept rows of a file: keys (the distinct header texts in order of first appearance) and
// one value per key and row, then one value per unread column (a later column under a header text
// that an earlier column has, a CSV field under an empty header field), which the reply lists
// apart from the rows.
struct DataRows {
    std::vector<std::string> keys;
    std::size_t unread = 0;         // unread columns: slots keys.size() ... stride() - 1 of a row
    std::vector<CellValue> values;  // row k: values[k * stride() ...]

    std::size_t stride() const { return keys.size() + unread; }
    std::size_t size() const { return stride() == 0 ? 0 : values.size() / stride(); }
    bool empty() const { return size() == 0; }
    // Row k as keyed by header text (the unread columns are not part of it).
    ImportRow operator[](std::size_t k) const { return {keys.data(), values.data() + k * stride(), keys.size()}; }
    ImportRow at(std::size_t k) const;
    // The value of row k in a slot, keyed or unread.
    const CellValue& cell(std::size_t k, std::size_t slot) const { return values[k * stride() + slot]; }
};

// One column of the file as the reply lists it when the keyed rows cannot give every column with
// its own values and place (a repeated header text, a header cell that gives no header, a table
// whose columns are not the file's columns 1, 2, …: it begins further on, or a CSV field under an
// empty header field that holds nothing lies between its columns and is left out).
struct TableColumn {
    std::uint64_t column = 0;  // its place in the file: the sheet column (A = 1), the CSV field (1-based)
    std::int64_t header = -1;  // its position in `headers`; -1 for a CSV field under an empty header field
    bool named = true;         // the header cell gives the header (else headers[header] is a made-up name)
    bool read = true;          // the rows hold its values under data.keys[slot]; else `slot` is an unread slot
    std::uint32_t slot = 0;
};

enum class RowStatus : std::uint8_t { Header, Valid, Invalid, Skipped };
enum class CellErrorType : std::uint8_t { Missing, InvalidType, InvalidValue };

std::string_view to_text(RowStatus s);
std::string_view to_text(CellErrorType t);

// One finding about one cell, as the page receives it.
struct CellError {
    std::uint64_t row = 0;
    std::string column;
    CellErrorType error_type = CellErrorType::Missing;
    std::string message;
    std::string value;
    bool operator==(const CellError&) const = default;
};

// The rule each of the first five columns gets, chosen once per file from its header text.
enum class Rule : std::uint8_t { AnyValue, NonNegativeNumber, PositiveInteger, NonNegativeInteger, NonBlankText };

// A finding as stored: which row, which of the first five columns, what kind. Its message and
// value text follow from these and the row's value.
struct Finding {
    std::uint32_t row_index = 0;  // 1-based among the rows read
    std::uint32_t data_row = 0;   // its row in DataRows
    std::uint8_t column = 0;      // header position
    CellErrorType type = CellErrorType::Missing;
};

struct ValidationSummary {
    bool header_valid = false;
    std::vector<std::string> header_errors;
    // expected_headers are always EXPECTED_HEADERS and actual_headers the file's headers.
    std::vector<RowStatus> statuses;  // per row read, the header row first; row_index = position + 1
    std::vector<Finding> findings;    // in row order, then column order
    std::uint64_t total_rows = 0;
    std::uint64_t valid_rows = 0;
    std::uint64_t invalid_rows = 0;
    std::uint64_t skipped_rows = 0;
};

struct FileImportResult {
    std::string name;
    DataRows data;
    std::vector<std::string> headers;
    ValidationSummary validation;
    std::vector<TableColumn> columns;       // every column in file order; empty when `headers` gives them all
    std::vector<Rule> rules;                // of the first min(5, headers) columns
    std::vector<std::size_t> rule_slots;    // the key of each of those columns
    std::shared_ptr<const void> storage;    // owns the bytes that the text values view
    std::uint64_t reply_estimate = 0;       // about what the result takes written as JSON

    // The findings of the row with this index, as texts (for tests and diagnostics).
    std::vector<CellError> errors_of(std::uint64_t row_index) const;
    // The text of one finding.
    CellError error_text(const Finding& f) const;
};

// Why one file could not be imported.
struct ImportError {
    enum class Kind : std::uint8_t { FileRead, ExcelParse, NoSheet, EmptySheet, NoHeaders, NoDataRows };
    Kind kind = Kind::ExcelParse;
    std::string detail;  // the system error, the parse message, or the file name

    // The text the user sees.
    std::string display() const;
};

}  // namespace orlune::import

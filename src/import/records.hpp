#pragma once
// The records of one file import: the data rows keyed by header text, the validation of the
// header row and of every data row, and the reasons a file cannot be read at all.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "app/json.hpp"

namespace orlune::import {

// One cell of a data row as the page receives it.
struct CellValue {
    enum class Kind : std::uint8_t { Null, Integer, Float, Text, Boolean };
    Kind kind = Kind::Null;
    bool boolean = false;
    union {
        std::int64_t integer = 0;
        double number;
    };
    std::string text;

    static CellValue null() { return {}; }
    static CellValue of_integer(std::int64_t v) { CellValue c; c.kind = Kind::Integer; c.integer = v; return c; }
    static CellValue of_float(double v) { CellValue c; c.kind = Kind::Float; c.number = v; return c; }
    static CellValue of_text(std::string v) { CellValue c; c.kind = Kind::Text; c.text = std::move(v); return c; }
    static CellValue of_bool(bool v) { CellValue c; c.kind = Kind::Boolean; c.boolean = v; return c; }

    bool is_null() const { return kind == Kind::Null; }
    bool is_number() const { return kind == Kind::Integer || kind == Kind::Float; }
    double as_double() const { return kind == Kind::Integer ? static_cast<double>(integer) : number; }
    bool operator==(const CellValue& o) const {
        if (kind != o.kind) return false;
        switch (kind) {
            case Kind::Null: return true;
            case Kind::Integer: return integer == o.integer;
            case Kind::Float: return number == o.number;
            case Kind::Text: return text == o.text;
            case Kind::Boolean: return boolean == o.boolean;
        }
        return false;
    }
};

// One data row: one value per distinct header text of the file. The key list is shared by all
// rows of a file.
struct ImportRow {
    using Keys = std::shared_ptr<const std::vector<std::string>>;
    Keys keys;
    std::vector<CellValue> values;  // values[i] belongs to (*keys)[i]

    ImportRow() = default;
    ImportRow(Keys k, std::vector<CellValue> v) : keys(std::move(k)), values(std::move(v)) {}
    // A row with its own keys, in the given order (a repeated key keeps its later value).
    ImportRow(std::initializer_list<std::pair<std::string, CellValue>> entries);

    std::size_t size() const { return values.size(); }
    const std::string& key(std::size_t i) const { return (*keys)[i]; }
    const CellValue* find(std::string_view key) const;
    // Sets the value under `key`, replacing an earlier value of the same key.
    void set(const std::string& key, CellValue value);
};

enum class RowStatus : std::uint8_t { Header, Valid, Invalid, Skipped };
enum class CellErrorType : std::uint8_t { Missing, InvalidType, InvalidValue };

std::string_view to_text(RowStatus s);
std::string_view to_text(CellErrorType t);

struct CellError {
    std::uint64_t row = 0;
    std::string column;
    CellErrorType error_type = CellErrorType::Missing;
    std::string message;
    std::string value;
    bool operator==(const CellError&) const = default;
};

struct RowValidation {
    std::uint64_t row_index = 0;
    RowStatus status = RowStatus::Header;
    std::vector<CellError> errors;
    bool operator==(const RowValidation&) const = default;
};

struct ValidationSummary {
    bool header_valid = false;
    std::vector<std::string> header_errors;
    std::vector<std::string> expected_headers;
    std::vector<std::string> actual_headers;
    std::vector<RowValidation> row_validations;
    std::uint64_t total_rows = 0;
    std::uint64_t valid_rows = 0;
    std::uint64_t invalid_rows = 0;
    std::uint64_t skipped_rows = 0;
};

struct FileImportResult {
    std::string name;
    std::vector<ImportRow> data;
    std::vector<std::string> headers;
    ValidationSummary validation;
};

// Why one file could not be imported.
struct ImportError {
    enum class Kind : std::uint8_t { FileRead, ExcelParse, NoSheet, EmptySheet, NoHeaders, NoDataRows };
    Kind kind = Kind::ExcelParse;
    std::string detail;  // the system error, the parse message, or the file name

    // The text the user sees.
    std::string display() const;
};

// JSON forms, keys in declaration order.
Json to_json(const CellValue& v);
Json to_json(const ImportRow& row);
Json to_json(const CellError& e);
Json to_json(const RowValidation& v);
Json to_json(const ValidationSummary& s);
Json to_json(const FileImportResult& r);

}  // namespace orlune::import

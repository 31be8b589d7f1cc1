/*
 * Implements value equality, key lookup in a row, checked row access, the status and error-kind
 * names, and the texts of stored findings. error_text rebuilds one finding's header, message and
 * value text from the result's headers, rules, rule slots and data rows; errors_of gathers those
 * texts for one row index.
 */
#include "import/records.hpp"

#include <stdexcept>

#include "import/validation.hpp"

namespace orlune::import {

// Values of different kinds are never equal, so integer 1 and float 1.0 differ; texts compare
// their bytes through text(), not their pointers.
bool CellValue::operator==(const CellValue& o) const {
    if (kind != o.kind) return false;
    switch (kind) {
        case Kind::Null: return true;
        case Kind::Integer: return integer == o.integer;
        case Kind::Float: return number == o.number;
        case Kind::Text: return text() == o.text();
        case Kind::Boolean: return boolean == o.boolean;
    }
    return false;
}

// A linear scan of the row's keys; the keys are distinct header texts, so the first match is the
// only one.
const CellValue* ImportRow::find(std::string_view key) const {
    for (std::size_t i = 0; i < n_; ++i)
        if (keys_[i] == key) return &values_[i];
    return nullptr;
}

ImportRow DataRows::at(std::size_t k) const {
    // operator[] does no check, so only this throws std::out_of_range for k at or past size().
    if (k >= size()) throw std::out_of_range("DataRows::at");
    return (*this)[k];
}

std::string_view to_text(RowStatus s) {
    switch (s) {
        case RowStatus::Header: return "header";
        case RowStatus::Valid: return "valid";
        case RowStatus::Invalid: return "invalid";
        case RowStatus::Skipped: return "skipped";
    }
    return "";
}

std::string_view to_text(CellErrorType t) {
    switch (t) {
        case CellErrorType::Missing: return "missing";
        case CellErrorType::InvalidType: return "invalid_type";
        case CellErrorType::InvalidValue: return "invalid_value";
    }
    return "";
}

// f.column indexes headers, rules and rule_slots alike. A Missing finding gets an empty value text
// because its cell holds nothing to show.
CellError FileImportResult::error_text(const Finding& f) const {
    const std::string& header = headers[f.column];
    const CellValue& v = data[f.data_row].value(rule_slots[f.column]);
    return {f.row_index, header, f.type, finding_message(rules[f.column], f.type, header),
            f.type == CellErrorType::Missing ? std::string() : value_text(v)};
}

// Scans every finding on each call; because findings are kept in row then column order, the result
// is in column order.
std::vector<CellError> FileImportResult::errors_of(std::uint64_t row_index) const {
    std::vector<CellError> out;
    for (const Finding& f : validation.findings)
        if (f.row_index == row_index) out.push_back(error_text(f));
    return out;
}

std::string ImportError::display() const {
    switch (kind) {
        case Kind::FileRead: return "文件读取失败: " + detail;
        case Kind::ExcelParse: return "Excel解析失败: " + detail;
        case Kind::NoSheet: return "文件 " + detail + " 没有工作表";
        case Kind::EmptySheet: return "文件 " + detail + " 工作表为空";
        case Kind::NoHeaders: return "文件 " + detail + " 没有列标题";
        case Kind::NoDataRows: return "文件 " + detail + " 没有数据行";
    }
    return detail;
}

}  // namespace orlune::import

#include "import/records.hpp"

namespace orlune::import {

ImportRow::ImportRow(std::initializer_list<std::pair<std::string, CellValue>> entries) {
    keys = std::make_shared<const std::vector<std::string>>();
    for (const auto& [k, v] : entries) set(k, v);
}

const CellValue* ImportRow::find(std::string_view key) const {
    for (std::size_t i = 0; i < values.size(); ++i)
        if ((*keys)[i] == key) return &values[i];
    return nullptr;
}

void ImportRow::set(const std::string& key, CellValue value) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        if ((*keys)[i] == key) {
            values[i] = std::move(value);
            return;
        }
    }
    auto grown = std::make_shared<std::vector<std::string>>(keys ? *keys : std::vector<std::string>{});
    grown->push_back(key);
    keys = std::move(grown);
    values.push_back(std::move(value));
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

Json to_json(const CellValue& v) {
    switch (v.kind) {
        case CellValue::Kind::Null: return nullptr;
        case CellValue::Kind::Integer: return v.integer;
        case CellValue::Kind::Float: return v.number;
        case CellValue::Kind::Text: return v.text;
        case CellValue::Kind::Boolean: return v.boolean;
    }
    return nullptr;
}

Json to_json(const ImportRow& row) {
    Json o = Json::object();
    for (std::size_t i = 0; i < row.size(); ++i) o[row.key(i)] = to_json(row.values[i]);
    return o;
}

Json to_json(const CellError& e) {
    Json o = Json::object();
    o["row"] = e.row;
    o["column"] = e.column;
    o["error_type"] = to_text(e.error_type);
    o["message"] = e.message;
    o["value"] = e.value;
    return o;
}

Json to_json(const RowValidation& v) {
    Json o = Json::object();
    o["row_index"] = v.row_index;
    o["status"] = to_text(v.status);
    Json errors = Json::array();
    for (const auto& e : v.errors) errors.push_back(to_json(e));
    o["errors"] = std::move(errors);
    return o;
}

Json to_json(const ValidationSummary& s) {
    Json o = Json::object();
    o["header_valid"] = s.header_valid;
    o["header_errors"] = s.header_errors;
    o["expected_headers"] = s.expected_headers;
    o["actual_headers"] = s.actual_headers;
    Json rows = Json::array();
    for (const auto& r : s.row_validations) rows.push_back(to_json(r));
    o["row_validations"] = std::move(rows);
    o["total_rows"] = s.total_rows;
    o["valid_rows"] = s.valid_rows;
    o["invalid_rows"] = s.invalid_rows;
    o["skipped_rows"] = s.skipped_rows;
    return o;
}

Json to_json(const FileImportResult& r) {
    Json o = Json::object();
    o["name"] = r.name;
    Json data = Json::array();
    for (const auto& row : r.data) data.push_back(to_json(row));
    o["data"] = std::move(data);
    o["headers"] = r.headers;
    o["validation"] = to_json(r.validation);
    return o;
}

}  // namespace orlune::import

/*
 * Checks an import's header row against EXPECTED_HEADERS and each row's first columns against
 * per-column rules, producing only messages and cell findings. validate_headers compares the
 * file's headers, trimmed and lower-cased, with the expected ones in order. column_rules instead
 * picks a Rule from each header lower-cased but untrimmed, so " AMT" passes the header check yet
 * gets Rule::AnyValue. validate_row looks each cell up by its header text, check_value decides
 * whether and how it fails, and finding_message and value_text fill in the finding.
 */
#include "import/validation.hpp"

#include <cmath>

#include "app/number_text.hpp"
#include "import/text.hpp"

namespace orlune::import {

HeaderCheck validate_headers(const std::vector<std::string>& headers) {
    std::vector<std::uint64_t> columns(headers.size());
    // Without file positions, the k-th header (from 0) is named column k + 1.
    for (std::size_t i = 0; i < columns.size(); ++i) columns[i] = i + 1;
    return validate_headers(headers, columns);
}

HeaderCheck validate_headers(const std::vector<std::string>& headers, const std::vector<std::uint64_t>& columns) {
    HeaderCheck out;
    const std::size_t n = headers.size();
    const std::size_t expected = EXPECTED_HEADERS.size();
    // A position past the last header is counted on from that header's column.
    auto column_at = [&](std::size_t i) -> std::uint64_t { return i < n ? columns[i] : (n ? columns[n - 1] + (i - n + 1) : i + 1); };
    if (n < expected) {
        out.header_errors.push_back("表头数量不足: 期望至少 " + std::to_string(expected) + " 列,实际 " + std::to_string(n) + " 列");
    } else if (n > expected) {
        std::string list;
        // Each extra header is named by its own file column, so gaps in the file show up in the
        // message.
        for (std::size_t i = expected; i < n; ++i) {
            if (i > expected) list += ", ";
            list += "第 " + std::to_string(columns[i]) + " 列 '" + headers[i] + "'";
        }
        out.header_errors.push_back("提示: 检测到 " + std::to_string(n - expected) + " 个额外列将被忽略: " + list);
    }
    for (std::size_t i = 0; i < expected; ++i) {
        const std::string& want = EXPECTED_HEADERS[i];
        const std::string column = std::to_string(column_at(i));
        if (i < n) {
            // Both sides are lower-cased and only the file's header is trimmed, so " amt " matches
            // "AMT".
            if (lower_unicode(trim_unicode(headers[i])) != lower_unicode(want)) {
                out.header_errors.push_back("第 " + column + " 列表头错误: 期望 '" + want + "',实际 '" + headers[i] + "'");
                out.header_valid = false;
            }
        } else {
            out.header_errors.push_back("缺少第 " + column + " 列: " + want);
            out.header_valid = false;
        }
    }
    return out;
}

// Only the first min(5, n) headers get a rule, so validate_row never indexes past either list.
std::vector<Rule> column_rules(const std::vector<std::string>& headers) {
    std::vector<Rule> rules;
    const std::size_t n = std::min(headers.size(), EXPECTED_HEADERS.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The rule follows the header lower-cased but not trimmed.
        const std::string key = lower_unicode(headers[i]);
        Rule r = Rule::AnyValue;
        if (key == "amt" || key == "jmax") r = Rule::NonNegativeNumber;
        else if (key == "donor") r = Rule::PositiveInteger;
        else if (key == "replicate") r = Rule::NonNegativeInteger;
        else if (key == "treatment") r = Rule::NonBlankText;
        rules.push_back(r);
    }
    return rules;
}

namespace {

// For infinity, x - trunc(x) is inf - inf, which is NaN, so non-finite values never count as
// whole.
bool is_whole(double x) { return x - std::trunc(x) == 0; }

}  // namespace

bool check_value(Rule rule, const CellValue* v, CellErrorType& type) {
    if (!v || v->is_null()) {
        type = CellErrorType::Missing;
        return true;
    }
    type = CellErrorType::InvalidType;
    switch (rule) {
        case Rule::AnyValue:
            return false;
        case Rule::NonNegativeNumber:
            if (!v->is_number()) return true;
            type = CellErrorType::InvalidValue;
            return v->as_double() < 0;
        case Rule::PositiveInteger:
            if (!v->is_number()) return true;
            type = CellErrorType::InvalidValue;
            // 0 fails here because it is not > 0, while 3.0 passes.
            return !(v->as_double() > 0 && is_whole(v->as_double()));
        case Rule::NonNegativeInteger:
            if (!v->is_number()) return true;
            type = CellErrorType::InvalidValue;
            return !(v->as_double() >= 0 && is_whole(v->as_double()));
        case Rule::NonBlankText:
            if (v->kind != CellValue::Kind::Text) return true;
            type = CellErrorType::InvalidValue;
            return is_blank(v->text());
    }
    return false;
}

// Only NonNegativeNumber puts the header text into its message. AnyValue never produces a finding,
// so it gets an empty message.
std::string finding_message(Rule rule, CellErrorType type, std::string_view header) {
    if (type == CellErrorType::Missing) return "缺失值";
    const bool kind = type == CellErrorType::InvalidType;
    switch (rule) {
        case Rule::NonNegativeNumber: return std::string(header) + (kind ? "必须是数字" : "必须是非负数");
        case Rule::PositiveInteger: return kind ? "donor必须是数字" : "donor必须是正整数";
        case Rule::NonNegativeInteger: return kind ? "replicate必须是数字" : "replicate必须是非负整数";
        case Rule::NonBlankText: return kind ? "treatment必须是文本" : "treatment不能为空";
        case Rule::AnyValue: break;
    }
    return {};
}

std::string value_text(const CellValue& v) {
    switch (v.kind) {
        case CellValue::Kind::Null: return "";
        case CellValue::Kind::Integer: return std::to_string(v.integer);
        case CellValue::Kind::Float: return json_number_text(v.number);
        case CellValue::Kind::Text: return std::string(v.text());
        case CellValue::Kind::Boolean: return v.boolean ? "true" : "false";
    }
    return "";
}

// The rules are rebuilt on every call from the headers. Each cell is found by the exact header
// text of its column.
std::vector<CellError> validate_row(const ImportRow& row, std::uint64_t row_index, const std::vector<std::string>& headers) {
    std::vector<CellError> errors;
    const std::vector<Rule> rules = column_rules(headers);
    for (std::size_t c = 0; c < rules.size(); ++c) {
        const CellValue* v = row.find(headers[c]);
        CellErrorType type;
        if (!check_value(rules[c], v, type)) continue;
        // value_text is skipped for Missing because v may be null there.
        errors.push_back({row_index, headers[c], type, finding_message(rules[c], type, headers[c]),
                          type == CellErrorType::Missing ? std::string() : value_text(*v)});
    }
    return errors;
}

}  // namespace orlune::import

#include "import/validation.hpp"

#include <cmath>

#include "import/text.hpp"

namespace orlune::import {

HeaderCheck validate_headers(const std::vector<std::string>& headers) {
    HeaderCheck out;
    const std::size_t n = headers.size();
    const std::size_t expected = EXPECTED_HEADERS.size();
    if (n < expected) {
        out.header_errors.push_back("表头数量不足: 期望至少 " + std::to_string(expected) + " 列,实际 " + std::to_string(n) + " 列");
    } else if (n > expected) {
        std::string list;
        for (std::size_t i = expected; i < n; ++i) {
            if (i > expected) list += ", ";
            list += "'" + headers[i] + "'";
        }
        out.header_errors.push_back("提示: 检测到 " + std::to_string(n - expected) + " 个额外列将被忽略: " + list);
    }
    for (std::size_t i = 0; i < expected; ++i) {
        const std::string& want = EXPECTED_HEADERS[i];
        if (i < n) {
            if (lower_unicode(trim_unicode(headers[i])) != lower_unicode(want)) {
                out.header_errors.push_back("第 " + std::to_string(i + 1) + " 列表头错误: 期望 '" + want + "',实际 '" + headers[i] + "'");
                out.header_valid = false;
            }
        } else {
            out.header_errors.push_back("缺少第 " + std::to_string(i + 1) + " 列: " + want);
            out.header_valid = false;
        }
    }
    return out;
}

std::vector<ColumnRule> column_rules(const std::vector<std::string>& headers) {
    std::vector<ColumnRule> rules;
    const std::size_t n = std::min(headers.size(), EXPECTED_HEADERS.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The rule follows the header lower-cased but not trimmed.
        const std::string key = lower_unicode(headers[i]);
        ColumnRule r{headers[i], ColumnRule::Kind::AnyValue};
        if (key == "amt" || key == "jmax") r.kind = ColumnRule::Kind::NonNegativeNumber;
        else if (key == "donor") r.kind = ColumnRule::Kind::PositiveInteger;
        else if (key == "replicate") r.kind = ColumnRule::Kind::NonNegativeInteger;
        else if (key == "treatment") r.kind = ColumnRule::Kind::NonBlankText;
        rules.push_back(std::move(r));
    }
    return rules;
}

std::string value_text(const CellValue& v) {
    switch (v.kind) {
        case CellValue::Kind::Null: return "";
        case CellValue::Kind::Integer: return std::to_string(v.integer);
        case CellValue::Kind::Float: return json_number_text(v.number);
        case CellValue::Kind::Text: return v.text;
        case CellValue::Kind::Boolean: return v.boolean ? "true" : "false";
    }
    return "";
}

namespace {

bool is_whole(double x) { return x - std::trunc(x) == 0; }

}  // namespace

std::vector<CellError> validate_row(const ImportRow& row, std::uint64_t row_index, const std::vector<ColumnRule>& rules) {
    std::vector<CellError> errors;
    for (const ColumnRule& rule : rules) {
        const CellValue* v = row.find(rule.header);
        if (!v || v->is_null()) {
            errors.push_back({row_index, rule.header, CellErrorType::Missing, "缺失值", ""});
            continue;
        }
        auto add = [&](CellErrorType type, std::string message) {
            errors.push_back({row_index, rule.header, type, std::move(message), value_text(*v)});
        };
        switch (rule.kind) {
            case ColumnRule::Kind::AnyValue:
                break;
            case ColumnRule::Kind::NonNegativeNumber:
                if (!v->is_number()) add(CellErrorType::InvalidType, rule.header + "必须是数字");
                else if (v->as_double() < 0) add(CellErrorType::InvalidValue, rule.header + "必须是非负数");
                break;
            case ColumnRule::Kind::PositiveInteger:
                if (!v->is_number()) add(CellErrorType::InvalidType, "donor必须是数字");
                else if (!(v->as_double() > 0 && is_whole(v->as_double()))) add(CellErrorType::InvalidValue, "donor必须是正整数");
                break;
            case ColumnRule::Kind::NonNegativeInteger:
                if (!v->is_number()) add(CellErrorType::InvalidType, "replicate必须是数字");
                else if (!(v->as_double() >= 0 && is_whole(v->as_double()))) add(CellErrorType::InvalidValue, "replicate必须是非负整数");
                break;
            case ColumnRule::Kind::NonBlankText:
                if (v->kind != CellValue::Kind::Text) add(CellErrorType::InvalidType, "treatment必须是文本");
                else if (is_blank(v->text)) add(CellErrorType::InvalidValue, "treatment不能为空");
                break;
        }
    }
    return errors;
}

std::vector<CellError> validate_row(const ImportRow& row, std::uint64_t row_index, const std::vector<std::string>& headers) {
    return validate_row(row, row_index, column_rules(headers));
}

}  // namespace orlune::import

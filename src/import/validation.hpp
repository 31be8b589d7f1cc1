#pragma once
// The header check and the row check that every import applies against the IVPT column layout.
// Both are pure: they only produce messages and cell findings, never reject a file.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "import/records.hpp"

namespace orlune::import {

inline const std::array<std::string, 5> EXPECTED_HEADERS = {"donor", "replicate", "treat", "AMT", "Jmax"};

struct HeaderCheck {
    bool header_valid = true;
    std::vector<std::string> header_errors;
};

// `columns` holds each header's place in the file (the sheet column with A = 1, the CSV field),
// by which the messages name it; without it the k-th header is column k.
HeaderCheck validate_headers(const std::vector<std::string>& headers);
HeaderCheck validate_headers(const std::vector<std::string>& headers, const std::vector<std::uint64_t>& columns);

// The rule of each of the first min(5, n) columns, by the header lower-cased (not trimmed).
std::vector<Rule> column_rules(const std::vector<std::string>& headers);

// The kind of finding for one value under one rule, or nothing (false) when it passes.
bool check_value(Rule rule, const CellValue* v, CellErrorType& type);

// The message of a finding; `header` is the column's header text as in the file.
std::string finding_message(Rule rule, CellErrorType type, std::string_view header);

std::vector<CellError> validate_row(const ImportRow& row, std::uint64_t row_index, const std::vector<std::string>& headers);

// The value of a cell as a finding shows it: text unchanged, integers as digits, floating-point
// numbers in their shortest form that reads back ("0.0", "-1.5", "1e-7"), booleans as
// "true"/"false"; empty for null.
std::string value_text(const CellValue& v);

}  // namespace orlune::import

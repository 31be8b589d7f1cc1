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

HeaderCheck validate_headers(const std::vector<std::string>& headers);

// The rule each of the first five columns gets, chosen once per file from its header text.
struct ColumnRule {
    enum class Kind : std::uint8_t { AnyValue, NonNegativeNumber, PositiveInteger, NonNegativeInteger, NonBlankText };
    std::string header;
    Kind kind = Kind::AnyValue;
};
std::vector<ColumnRule> column_rules(const std::vector<std::string>& headers);

std::vector<CellError> validate_row(const ImportRow& row, std::uint64_t row_index, const std::vector<ColumnRule>& rules);
std::vector<CellError> validate_row(const ImportRow& row, std::uint64_t row_index, const std::vector<std::string>& headers);

// The value of a cell as a finding shows it: text unchanged, integers as digits, floating-point
// numbers as JSON writes them ("0.0", "-1.5"), booleans as "true"/"false"; empty for null.
std::string value_text(const CellValue& v);

}  // namespace orlune::import

#pragma once
// Reading one CSV or spreadsheet file into one import result: the header texts, the data rows
// keyed by header text and their validation.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "import/records.hpp"
#include "import/sheet.hpp"

namespace orlune::import {

using TableRead = std::variant<FileImportResult, ImportError>;

// Most cells a file may bring into its rows (kept rows x columns); larger tables fail to read
// instead of exhausting memory.
inline constexpr std::uint64_t kMaxRowValues = 4'000'000;

// The last component of the path, or "unknown" when there is none or it is not valid UTF-8.
std::string file_name_of(std::string_view path);

// Reads one file: CSV when the lower-cased path ends with ".csv", else a workbook.
TableRead read_one_table_file(const std::string& path);

// The two halves, for callers that already hold the content.
TableRead table_from_csv(std::string_view text, const std::string& name);
TableRead table_from_sheet(sheet::Sheet&& sh, const std::string& name);  // moves texts out of `sh`

}  // namespace orlune::import

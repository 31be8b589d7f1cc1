#pragma once
// Reading one CSV or spreadsheet file into one import result: the header texts, the data rows
// keyed by header text and their validation.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "import/limits.hpp"
#include "import/records.hpp"
#include "import/sheet.hpp"

namespace orlune::import {

using TableRead = std::variant<FileImportResult, ImportError>;

// The last component of the path, or "unknown" when there is none or it is not valid UTF-8.
std::string file_name_of(std::string_view path);

// True when the lower-cased path ends with ".csv".
bool is_csv_path(std::string_view path);

// Reads one file: CSV when the lower-cased path ends with ".csv", else a workbook. What it brings
// into the reply is counted in `budget` (when given; else against the file's own limits only),
// whose RequestStop passes through to the caller.
TableRead read_one_table_file(const std::string& path, FileBudget* budget = nullptr);

// The two halves, for callers that already hold the content (the result keeps `text` or the
// workbook's texts as its storage).
TableRead table_from_csv(std::string text, const std::string& name, FileBudget* budget = nullptr);
TableRead table_from_workbook(sheet::Workbook&& wb, const std::string& name, FileBudget* budget = nullptr);

// The reader detail of a CSV fault, in Chinese with what to do (the GBK case says how to save
// the file as UTF-8).
std::string csv_error_text(const struct CsvError& e);

}  // namespace orlune::import

#pragma once
// Writes import results straight to JSON text: keys in declaration order, numbers in shortest
// round-trip form, non-finite numbers as null, the findings' texts made as they are written.
// Results are written one after another into one buffer, without any intermediate JSON value.
#include <string>
#include <string_view>
#include <vector>

#include "import/records.hpp"

namespace orlune::import {

void append_json(std::string& out, const FileImportResult& r);
// The reply of read_excel_files; each result is released once it is written.
std::string results_json(std::vector<FileImportResult>&& results);

// A text as a JSON string (ill-formed UTF-8 replaced by U+FFFD).
void append_json_string(std::string& out, std::string_view s);
// The same for a text known to be well-formed UTF-8 (nothing is checked).
void append_json_string_utf8(std::string& out, std::string_view s);

}  // namespace orlune::import

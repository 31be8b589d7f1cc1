#pragma once
// Writes import results straight to JSON text, in the same form as to_json(...).dump(): keys in
// declaration order, numbers in shortest round-trip form, non-finite numbers as null. Large
// imports would otherwise spend most of their time building and freeing JSON values.
#include <string>
#include <vector>

#include "import/records.hpp"

namespace orlune::import {

void append_json(std::string& out, const FileImportResult& r);
std::string results_json(const std::vector<FileImportResult>& results);

}  // namespace orlune::import

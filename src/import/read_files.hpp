#pragma once
// Reading many table files at once on the shared data-parallel pool, keeping the order of the paths.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "import/limits.hpp"
#include "import/records.hpp"

namespace orlune::import {

struct ReadOutcome {
    std::vector<FileImportResult> results;  // the files that were read, in path order
    std::vector<std::string> errors;        // display texts of the files that failed, in path order
};

// Reads every path in parallel. What all files bring into the reply together stays within
// `limits`; a file that would pass them fails with a text that names it, the same file every time
// for the same files (see read_files.cpp). For each failure, in path order once the file's outcome
// is settled, `diagnostic` receives the line "读取文件失败 {path}: {error text}\n".
ReadOutcome read_table_files(const std::vector<std::string>& paths, const std::function<void(std::string_view)>& diagnostic,
                             const RequestLimits& limits = {});

// The block written after a partial failure: "部分文件读取失败:\n", the texts joined by "\n", "\n".
std::string partial_failure_block(const std::vector<std::string>& errors);

// Joins texts with "\n" (the failure text when no file was read).
std::string join_lines(const std::vector<std::string>& texts);

}  // namespace orlune::import

#pragma once
// Reading a whole table file into memory: only regular files, never blocking on a pipe or a
// device, with a Chinese text on failure.
#include <cstdint>
#include <string>

namespace orlune::import {

// Reads the regular file at `path` (at most `limit` bytes) into `out`. On failure returns false
// and sets `error` to a Chinese text such as "文件不存在，请确认文件没有被移动或删除 (os error 2)".
bool read_file(const std::string& path, std::string& out, std::string& error, std::uint64_t limit);

// The Chinese text of a system error number, with "(os error N)".
std::string system_error_text(int code);

}  // namespace orlune::import

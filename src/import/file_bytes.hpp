#pragma once
// Reading a whole file into memory, with the system's error text on failure.
#include <cstdint>
#include <string>

namespace orlune::import {

// Reads the file at `path` into `out`. On failure returns false and sets `error` to the system's
// text, for example "No such file or directory (os error 2)".
bool read_file(const std::string& path, std::string& out, std::string& error, std::uint64_t limit);

}  // namespace orlune::import

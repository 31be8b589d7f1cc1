#pragma once
// A scratch folder per test program, and helpers to write files into it.
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include <unistd.h>

#include "app/json.hpp"
#include "import/json_writer.hpp"

namespace orlune::import::testing {

inline std::filesystem::path scratch_dir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("orlune-import-test-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

inline std::string write_file(const std::string& name, std::string_view bytes) {
    const auto p = scratch_dir() / name;
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

inline std::string fixture(const std::string& name) { return std::string(ORLUNE_TEST_DATA_DIR) + "/" + name; }

inline std::string read_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// A result as the reply writes it, and one data row of it.
inline std::string json_of(const FileImportResult& r) {
    std::string out;
    append_json(out, r);
    return out;
}
inline std::string row_json(const FileImportResult& r, std::size_t k) { return Json::parse(json_of(r))["data"].at(k).dump(); }

}  // namespace orlune::import::testing

#include "import/command.hpp"

#include <cstdio>

#include "import/json_writer.hpp"
#include "import/read_files.hpp"

namespace orlune::import {
namespace {

void write_stderr(std::string_view text) {
    // One write per line, so that lines of different workers do not mix within a line.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

Reply read_excel_files_command(const CommandArgs& args) {
    const auto paths = args.get<std::vector<std::string>>("filePaths");
    ReadOutcome outcome = read_table_files(paths, write_stderr);
    if (!outcome.errors.empty()) {
        if (outcome.results.empty()) return Reply::failure(join_lines(outcome.errors));
        write_stderr(partial_failure_block(outcome.errors));
    }
    return Reply::json_text(results_json(outcome.results));
}

}  // namespace orlune::import

/*
 * Implements the two import commands on top of the readers. Each takes its arguments from
 * CommandArgs, reads the files and writes failures to stderr. Each then answers either a failure
 * text or the JSON text the readers produced.
 */
#include "import/command.hpp"

#include <cstdio>

#include "import/json_writer.hpp"
#include "import/table_reader.hpp"
#include "import/read_files.hpp"
#include "import/workbook_sheets.hpp"

namespace orlune::import {
namespace {

void write_stderr(std::string_view text) {
    // One write per line, so that lines of different workers do not mix within a line.
    std::fwrite(text.data(), 1, text.size(), stderr);
    // Flushes at once, so the line leaves the buffer before another write can follow.
    std::fflush(stderr);
}

}  // namespace

Reply read_excel_files_command(const CommandArgs& args) {
    const auto paths = args.get<std::vector<std::string>>("filePaths");
    ReadOutcome outcome = read_table_files(paths, write_stderr);
    if (!outcome.errors.empty()) {
        // The call fails only when no file was read. Otherwise the errors go to stderr as one
        // block, and the files that were read are still answered.
        if (outcome.results.empty()) return Reply::failure(join_lines(outcome.errors));
        write_stderr(partial_failure_block(outcome.errors));
    }
    return Reply::json_text(results_json(std::move(outcome.results)));
}

Reply read_workbook_sheets_command(const CommandArgs& args) {
    const auto path = args.get<std::string>("path");
    SheetsRead read;
    try {
        read = read_workbook_sheets(path);
    } catch (const std::bad_alloc&) {
        read = {false, sheets_failure(file_name_of(path), "内存不足，请关闭其他程序后再试")};
    }
    if (!read.ok) {
        write_stderr("读取文件失败 " + path + ": " + read.text + "\n");
        return Reply::failure(std::move(read.text));
    }
    return Reply::json_text(std::move(read.text));
}

}  // namespace orlune::import

#include "import/read_files.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "import/table_reader.hpp"

namespace orlune::import {

ReadOutcome read_table_files(const std::vector<std::string>& paths, const std::function<void(std::string_view)>& diagnostic) {
    // One slot per path: workers write only their own slots, which keeps the order without locks.
    std::vector<TableRead> slots(paths.size(), TableRead(ImportError{}));
    RequestBudget budget;  // what all files together may bring into the reply
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, paths.size(), 1), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            TableRead read;
            try {
                read = read_one_table_file(paths[i], &budget);
            } catch (const std::bad_alloc&) {
                read = ImportError{ImportError::Kind::ExcelParse, "读取工作表失败: 内存不足，请关闭其他程序或减少一次导入的文件后再试"};
            } catch (const std::exception& e) {
                // A fault of one file must not take the other files with it.
                read = ImportError{ImportError::Kind::ExcelParse, std::string("读取工作表失败: 内部错误 (") + e.what() + ")"};
            }
            if (const auto* e = std::get_if<ImportError>(&read))
                diagnostic("读取文件失败 " + paths[i] + ": " + e->display() + "\n");
            slots[i] = std::move(read);
        }
    });
    ReadOutcome out;
    for (auto& s : slots) {
        if (auto* r = std::get_if<FileImportResult>(&s)) out.results.push_back(std::move(*r));
        else out.errors.push_back(std::get<ImportError>(s).display());
    }
    return out;
}

std::string join_lines(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i) out += '\n';
        out += texts[i];
    }
    return out;
}

std::string partial_failure_block(const std::vector<std::string>& errors) {
    return "部分文件读取失败:\n" + join_lines(errors) + "\n";
}

}  // namespace orlune::import

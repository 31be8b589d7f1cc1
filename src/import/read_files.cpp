#include "import/read_files.hpp"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "import/table_reader.hpp"

namespace orlune::import {
namespace {

// One reading of one file and what it had brought into the reply when it ended.
struct Attempt {
    enum class End : std::uint8_t { Read, Failed, Stopped };
    End end = End::Failed;
    TableRead read{ImportError{}};  // Read: the result; Failed: the file's own error
    Cost cost;                      // Read: the whole file; Failed, Stopped: up to that point
    Cost held;                      // Read side by side: what it still holds of the shared room
};

Attempt attempt(const std::string& path, FileBudget& budget) {
    Attempt a;
    try {
        a.read = read_one_table_file(path, &budget);
        a.end = std::holds_alternative<FileImportResult>(a.read) ? Attempt::End::Read : Attempt::End::Failed;
    } catch (const RequestStop&) {
        a.end = Attempt::End::Stopped;
    } catch (const std::bad_alloc&) {
        a.read = ImportError{ImportError::Kind::ExcelParse, "读取工作表失败: 内存不足，请关闭其他程序或减少一次导入的文件后再试"};
    } catch (const std::exception& e) {
        // A fault of one file must not take the other files with it.
        a.read = ImportError{ImportError::Kind::ExcelParse, std::string("读取工作表失败: 内部错误 (") + e.what() + ")"};
    }
    a.cost = budget.cost();
    if (a.end == Attempt::End::Read) a.held = budget.detach();
    else budget.release();
    return a;
}

ImportError request_error(const std::string& path, const RequestLimits& limits) {
    const char* prefix = is_csv_path(path) ? "读取CSV数据行失败: " : "读取工作表失败: ";
    return {ImportError::Kind::ExcelParse, prefix + request_too_large_text(file_name_of(path), limits)};
}

}  // namespace

// A request's files are admitted in path order, each counted after the files before it that were
// admitted: a file fails for the request's limits exactly when, read row by row after them, it
// would pass those limits before it ended or failed for a reason of its own. That depends only on
// the files and their order, never on which worker finished first, so the same request always gets
// the same reply.
//
// The files are read side by side first, each against the request's limits alone, and holding
// what its rows take in a room shared by all of them, so that memory stays within the request's
// limits however the readings interleave. A reading that would pass the shared room stops and is
// taken up again in its turn below, after the files before it are settled (unless what it had
// already taken shows that it cannot fit).
ReadOutcome read_table_files(const std::vector<std::string>& paths, const std::function<void(std::string_view)>& diagnostic,
                             const RequestLimits& limits) {
    std::vector<Attempt> attempts(paths.size());
    {
        SharedHold hold(limits, paths.size());
        tbb::parallel_for(tbb::blocked_range<std::size_t>(0, paths.size(), 1), [&](const tbb::blocked_range<std::size_t>& range) {
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                FileBudget budget(limits, Cost{}, &hold, i);
                attempts[i] = attempt(paths[i], budget);
                hold.finished(i);
            }
        });
        for (auto& a : attempts) hold.give_back(a.held);
    }

    ReadOutcome out;
    Cost admitted;  // what the admitted files bring into the reply
    for (std::size_t i = 0; i < paths.size(); ++i) {
        Attempt& a = attempts[i];
        if (a.end == Attempt::End::Stopped && !limits.exceeded_by(admitted + a.cost)) {
            FileBudget exact(limits, admitted);
            a = attempt(paths[i], exact);
        }
        // Read, or failed for its own reason, within the room left; else stopped by the request.
        if (a.end != Attempt::End::Stopped && !limits.exceeded_by(admitted + a.cost)) {
            if (a.end == Attempt::End::Read) {
                admitted = admitted + a.cost;
                out.results.push_back(std::move(std::get<FileImportResult>(a.read)));
                continue;
            }
        } else {
            a.read = request_error(paths[i], limits);
        }
        const std::string text = std::get<ImportError>(a.read).display();
        diagnostic("读取文件失败 " + paths[i] + ": " + text + "\n");
        out.errors.push_back(text);
        a = Attempt{};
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

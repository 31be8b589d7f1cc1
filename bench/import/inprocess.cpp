// The import inside one process, without process start: reading and the reply text.
//
//   import-bench-inprocess RUNS read_excel_files PATH      best of RUNS seconds
//   import-bench-inprocess RUNS read_workbook_sheets PATH
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "import/json_writer.hpp"
#include "import/read_files.hpp"
#include "import/workbook_sheets.hpp"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: import-bench-inprocess RUNS read_excel_files|read_workbook_sheets PATH\n");
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const std::string command = argv[2], path = argv[3];
    double best = 1e30;
    std::size_t bytes = 0;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        if (command == "read_excel_files") {
            auto outcome = orlune::import::read_table_files({path}, [](std::string_view) {});
            bytes = orlune::import::results_json(std::move(outcome.results)).size();
        } else {
            bytes = orlune::import::read_workbook_sheets(path).text.size();
        }
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::printf("%s %s %.4f s (%zu bytes)\n", command.c_str(), path.c_str(), best, bytes);
    return 0;
}

#include <mutex>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "import/read_files.hpp"
#include "test_files.hpp"

namespace orlune::import {
namespace {
using namespace testing;

struct Lines {
    std::mutex mu;
    std::vector<std::string> lines;
    std::function<void(std::string_view)> sink() {
        return [this](std::string_view s) {
            std::lock_guard<std::mutex> lock(mu);
            lines.emplace_back(s);
        };
    }
};

TEST(ReadTableFiles, KeepsPathOrderAcrossUnevenFiles) {
    std::vector<std::string> paths;
    for (int i = 0; i < 50; ++i) {
        // Early files are large, later ones small, so that they finish out of order.
        std::string text = "donor,replicate,treat,AMT,Jmax\n";
        const int rows = (50 - i) * (i % 3 == 0 ? 400 : 7) + 1;
        for (int k = 0; k < rows; ++k) text += std::to_string(k + 1) + ",1,T,1.5,2\n";
        paths.push_back(write_file("order" + std::to_string(i) + ".csv", text));
    }
    Lines err;
    const ReadOutcome out = read_table_files(paths, err.sink());
    ASSERT_EQ(out.results.size(), 50u);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(out.results[i].name, "order" + std::to_string(i) + ".csv");
        EXPECT_EQ(out.results[i].data.size(), static_cast<std::size_t>((50 - i) * (i % 3 == 0 ? 400 : 7) + 1));
    }
    EXPECT_TRUE(out.errors.empty());
    EXPECT_TRUE(err.lines.empty());
}

TEST(ReadTableFiles, SamePathTwiceAndNoPaths) {
    Lines err;
    const auto twice = read_table_files({fixture("ivpt.xls"), fixture("ivpt.xls")}, err.sink());
    ASSERT_EQ(twice.results.size(), 2u);
    EXPECT_EQ(json_of(twice.results[0]), json_of(twice.results[1]));
    EXPECT_TRUE(read_table_files({}, err.sink()).results.empty());
    EXPECT_TRUE(err.lines.empty());
}

TEST(ReadTableFiles, FailuresAreReportedPerFileInPathOrder) {
    const std::string missing = (scratch_dir() / "nope" / "a.csv").string();
    const std::string empty = fixture("empty.ods");
    Lines err;
    const auto out = read_table_files({fixture("ivpt.csv"), empty, missing}, err.sink());
    ASSERT_EQ(out.results.size(), 1u);
    const std::vector<std::string> texts = {"文件 empty.ods 工作表为空", "文件读取失败: 文件不存在，请确认文件没有被移动或删除 (os error 2)"};
    EXPECT_EQ(out.errors, texts);
    std::sort(err.lines.begin(), err.lines.end());
    std::vector<std::string> want = {"读取文件失败 " + empty + ": " + texts[0] + "\n", "读取文件失败 " + missing + ": " + texts[1] + "\n"};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(err.lines, want);
    EXPECT_EQ(partial_failure_block(out.errors), "部分文件读取失败:\n" + texts[0] + "\n" + texts[1] + "\n");
}

std::string ivpt_csv(const std::string& name, int rows, const std::string& bad_row = "") {
    std::string text = "donor,replicate,treat,AMT,Jmax\n";
    for (int k = 0; k < rows; ++k) text += std::to_string(k + 1) + ",1,T,1.5,2\n";
    return write_file(name, text + bad_row);
}

// Everything a request answers: the results as written, the failure texts and the diagnostics.
std::string outcome_text(const std::vector<std::string>& paths, const RequestLimits& limits) {
    Lines err;
    const ReadOutcome out = read_table_files(paths, err.sink(), limits);
    std::string all;
    for (const auto& r : out.results) all += json_of(r) + "\n";
    for (const auto& e : out.errors) all += e + "\n";
    for (const auto& l : err.lines) all += l;
    return all;
}

TEST(ReadTableFiles, RequestLimitsNameTheSameFilesOnEveryRun) {
    // A file costs 5 cells for its header and 5 per row. Of 1000 cells: a and b fit (910), c does
    // not (1115) and is refused; d (965) and f (exactly 1000) fit after it; e and g do not; h
    // passes the limit on its first row, before its broken second row; the missing file fails for
    // itself.
    const std::string missing = (scratch_dir() / "nope" / "m.csv").string();
    const std::vector<std::string> paths = {ivpt_csv("a.csv", 100), ivpt_csv("b.csv", 80), ivpt_csv("c.csv", 40),
                                            ivpt_csv("d.csv", 10),  ivpt_csv("e.csv", 100), missing,
                                            ivpt_csv("f.csv", 6),   ivpt_csv("g.csv", 1),  ivpt_csv("h.csv", 1, "2,1,T\n")};
    const RequestLimits limits{1000, 1ull << 40};
    Lines err;
    const ReadOutcome out = read_table_files(paths, err.sink(), limits);
    std::vector<std::string> names;
    for (const auto& r : out.results) names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"a.csv", "b.csv", "d.csv", "f.csv"}));
    const auto refused = [](const std::string& name) {
        return "Excel解析失败: 读取CSV数据行失败: 本次一起导入的文件合计超过 1000 个单元格或 1048576 MiB，文件 " + name + " 未读取；请分几次导入这些文件";
    };
    EXPECT_EQ(out.errors, (std::vector<std::string>{refused("c.csv"), refused("e.csv"),
                                                    "文件读取失败: 文件不存在，请确认文件没有被移动或删除 (os error 2)", refused("g.csv"),
                                                    refused("h.csv")}));
    ASSERT_EQ(err.lines.size(), 5u);
    EXPECT_EQ(err.lines[0], "读取文件失败 " + paths[2] + ": " + refused("c.csv") + "\n");

    // The files finish in a different order on every run; the answer never changes. Limits on
    // the reply's bytes, with a workbook among the files, likewise.
    const std::string first = outcome_text(paths, limits);
    // Three workbooks first, of which two fit the reply's bytes.
    Lines quiet;
    const std::uint64_t book = read_table_files({fixture("ivpt.xlsx")}, quiet.sink()).results.at(0).reply_estimate;
    std::vector<std::string> mixed = paths;
    mixed.insert(mixed.begin(), 3, fixture("ivpt.xlsx"));
    const RequestLimits bytes{1ull << 40, book * 5 / 2};
    const std::string first_bytes = outcome_text(mixed, bytes);
    const ReadOutcome books = read_table_files(mixed, quiet.sink(), bytes);
    ASSERT_GE(books.results.size(), 2u);
    EXPECT_EQ(books.results[1].name, "ivpt.xlsx");
    EXPECT_NE(books.results[2].name, "ivpt.xlsx");
    EXPECT_EQ(books.errors.at(0).find("Excel解析失败: 读取工作表失败: 本次一起导入的文件合计超过"), 0u);
    EXPECT_NE(books.errors.at(0).find("文件 ivpt.xlsx 未读取"), std::string::npos);
    for (int run = 0; run < 40; ++run) {
        ASSERT_EQ(outcome_text(paths, limits), first) << "run " << run;
        ASSERT_EQ(outcome_text(mixed, bytes), first_bytes) << "run " << run;
    }
}

TEST(ReadTableFiles, ManyFilesPastTheRequestLimitsStayDeterministic) {
    // More files than workers, each a good part of the request's room, so that readings side by
    // side run out of shared room and are taken up again in their turn.
    std::vector<std::string> paths;
    for (int i = 0; i < 24; ++i) paths.push_back(ivpt_csv("many" + std::to_string(i) + ".csv", 150 + 37 * (i % 5)));
    const RequestLimits limits{4000, 1ull << 40};
    const std::string first = outcome_text(paths, limits);
    Lines err;
    const ReadOutcome out = read_table_files(paths, err.sink(), limits);
    std::uint64_t cells = 0;
    for (const auto& r : out.results) cells += 5 + 5 * r.data.size();
    EXPECT_LE(cells, 4000u);
    EXPECT_GT(cells, 4000u - 5 - 5 * 150);  // no file that fits is refused
    EXPECT_EQ(out.results.size() + out.errors.size(), paths.size());
    for (int run = 0; run < 40; ++run) ASSERT_EQ(outcome_text(paths, limits), first) << "run " << run;
}

Reply invoke(const std::string& args) { return run_command("read_excel_files", Payload::json(args)); }

TEST(ReadExcelFilesCommand, Replies) {
    EXPECT_EQ(invoke(R"({"filePaths":[]})").body, "[]");
    const Reply bad = invoke(R"({"filePaths":"a.csv"})");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.body, "invalid args `filePaths` for command `read_excel_files`: invalid type: string \"a.csv\", expected a sequence");
    EXPECT_FALSE(invoke("{}").ok);

    const std::string missing = (scratch_dir() / "nope").string();
    const Reply one = invoke(R"({"filePaths":[")" + missing + R"(/a.csv"]})");
    EXPECT_FALSE(one.ok);
    EXPECT_EQ(one.body, "文件读取失败: 文件不存在，请确认文件没有被移动或删除 (os error 2)");
    const Reply two = invoke(R"({"filePaths":[")" + missing + R"(/a.csv",")" + missing + R"(/b.csv"]})");
    EXPECT_EQ(two.body, "文件读取失败: 文件不存在，请确认文件没有被移动或删除 (os error 2)\n文件读取失败: 文件不存在，请确认文件没有被移动或删除 (os error 2)");

    const Reply partial = invoke(R"({"filePaths":[")" + fixture("ivpt.xlsb") + R"(",")" + missing + R"(/b.csv"]})");
    ASSERT_TRUE(partial.ok);
    const Json value = Json::parse(partial.body);
    ASSERT_EQ(value.size(), 1u);
    EXPECT_EQ(value[0]["name"], "ivpt.xlsb");
}

}  // namespace
}  // namespace orlune::import

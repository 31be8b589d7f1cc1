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

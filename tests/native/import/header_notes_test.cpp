/*
 * These tests cover the notes that reading adds to the front of header_errors when headers repeat
 * or are empty, and how a header is quoted inside a note. xlsx_headed, repeated and pairs build
 * the inputs, and many_pair_notes builds the expected notes for 30 repeated texts. Each case goes
 * through read_one_table_file, so both the CSV and the sheet reader are covered. quoted_header is
 * also checked alone: it cuts at 60 user-visible characters and turns every line break into one
 * sign.
 */
#include <gtest/gtest.h>

#include "import/header_notes.hpp"
#include "import/table_reader.hpp"
#include "test_files.hpp"
#include "zip_builder.hpp"

namespace orlune::import {
namespace {
using namespace testing;

// An xlsx whose first row holds `headers` from column `first` on (0 = A), then one row of numbers.
std::string xlsx_headed(const std::vector<std::string>& headers, int first = 0) {
    // Turns a 0-based column into letters, the 1-based column in base 26 with no zero digit. For
    // example, c = 27 becomes 28, which gives 'B' then 'A', so the result is "AB".
    auto ref = [](int c, int r) {
        std::string name;
        for (++c; c > 0; c = (c - 1) / 26) name.insert(name.begin(), static_cast<char>('A' + (c - 1) % 26));
        return name + std::to_string(r);
    };
    std::string head = "<row r=\"1\">", data = "<row r=\"2\">";
    for (std::size_t i = 0; i < headers.size(); ++i) {
        head += is(ref(first + static_cast<int>(i), 1), headers[i]);
        // Each data cell holds i + 1, so every column has a value under its header.
        data += num(ref(first + static_cast<int>(i), 2), std::to_string(i + 1));
    }
    return make_xlsx(head + "</row>" + data + "</row>");
}

std::vector<std::string> repeated(const std::string& text, std::size_t n) { return std::vector<std::string>(n, text); }

// n different texts, each twice: "h0", "h0", "h1", "h1", ...
std::vector<std::string> pairs(std::size_t n) {
    std::vector<std::string> out;
    // Each text is inserted twice in a row, so text k sits in the 1-based columns 2k+1 and 2k+2.
    for (std::size_t k = 0; k < n; ++k) out.insert(out.end(), 2, "h" + std::to_string(k));
    return out;
}

const std::string kRename = "；如需读取其他列，请改成不同的表头后重新导入";
const std::string kFill = "；如需读取，请填写表头后重新导入";

std::vector<std::string> many_pair_notes() {
    // Only the first 20 repeated texts get a note of their own. The remaining 10 are counted in
    // one summary line.
    std::vector<std::string> notes;
    for (int k = 0; k < 20; ++k)
        notes.push_back("提示: 第 " + std::to_string(2 * k + 1) + " 列和第 " + std::to_string(2 * k + 2) + " 列的表头都是 \"h" +
                        std::to_string(k) + "\"（表头重复），只读取了第 " + std::to_string(2 * k + 1) + " 列" + kRename);
    notes.push_back("提示: 另有 10 组表头重复，每组只读取了第一列" + kRename);
    return notes;
}

// The notes on columns come first in header_errors (no other sheet here), before the header
// check's own messages; the rows keep the first column's value under a repeated header.
TEST(HeaderNotes, RepeatedAndEmptyHeadersAreNamed) {
    // 70 copies of one character, of which the note quotes only the first 60, in cut, followed by
    // an ellipsis.
    const std::string long_header = [] {
        std::string s;
        for (int k = 0; k < 70; ++k) s += "长";
        return s;
    }();
    std::string cut;
    for (int k = 0; k < 60; ++k) cut += "长";
    struct Case {
        const char* what;
        std::string file;  // name: its extension picks the format
        std::string content;
        std::vector<std::string> notes;
    };
    // A note names up to five columns and then gives the count, as the 16384-column case shows.
    // Blanks under an empty CSV header and a trailing comma on every line give no note.
    const Case cases[] = {
        {"csv repeat of two", "two.csv", "cell_id,treat,time,release,release\n1,T,0.5,3,4\n",
         {"提示: 第 4 列和第 5 列的表头都是 \"release\"（表头重复），只读取了第 4 列" + kRename}},
        {"xlsx repeat of three", "three.xlsx", xlsx_headed({"donor", "x", "replicate", "x", "x"}),
         {"提示: 第 2 列、第 4 列和第 5 列的表头都是 \"x\"（表头重复），只读取了第 2 列" + kRename}},
        {"two texts repeated, in order of first appearance", "two-texts.csv", "b,a,a,b\n1,2,3,4\n",
         {"提示: 第 1 列和第 4 列的表头都是 \"b\"（表头重复），只读取了第 1 列" + kRename,
          "提示: 第 2 列和第 3 列的表头都是 \"a\"（表头重复），只读取了第 2 列" + kRename}},
        {"csv empty header over data", "empty.csv", "donor,replicate,,treat,AMT,,Jmax\n1,1,x,T,1,,2\n2,1,,T,1,0,2\n",
         {"提示: 第 3 列和第 6 列的表头为空，未读取这些列" + kFill}},
        {"csv blanks under an empty header are no data", "blank-empty.csv", "a,,b\n1, ,2\n3,\u3000,4\n", {}},
        {"csv one empty header over data", "empty-one.csv", "a,,b\n1,,2\n3,x,4\n", {"提示: 第 2 列的表头为空，未读取该列" + kFill}},
        {"csv trailing comma on every line", "trailing.csv", "donor,replicate,treat,AMT,Jmax,\n1,1,T,1,2,\n", {}},
        {"sheet table starting at column C", "offset.xlsx", xlsx_headed({"donor", "replicate", "donor"}, 2),
         {"提示: 第 3 列和第 5 列的表头都是 \"donor\"（表头重复），只读取了第 3 列" + kRename}},
        {"16384 equal headers", "wide.xlsx", xlsx_headed(repeated("x", 16384)),
         {"提示: 第 1 列、第 2 列、第 3 列、第 4 列、第 5 列等 16384 列的表头都是 \"x\"（表头重复），只读取了第 1 列" + kRename}},
        {"30 repeated texts", "pairs.csv", [] {
             std::string line;
             for (const auto& h : pairs(30)) line += (line.empty() ? "" : ",") + h;
             // 59 commas put the single value 1 into column 60, the last, so every other field of
             // the data row is empty.
             return line + "\n" + std::string(59, ',') + "1\n";
         }(),
         many_pair_notes()},
        {"a long header quoted in part", "long.csv", long_header + "," + long_header + "\n1,2\n",
         {"提示: 第 1 列和第 2 列的表头都是 \"" + cut + "…\"（表头重复），只读取了第 1 列" + kRename}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TableRead r = read_one_table_file(write_file(c.file, c.content));
        ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << std::get<ImportError>(r).display();
        const auto& errors = std::get<FileImportResult>(r).validation.header_errors;
        // Only the first n entries are notes; n is 0 where no note is expected.
        const std::size_t n = c.notes.size();
        ASSERT_GE(errors.size(), n);
        EXPECT_EQ(std::vector<std::string>(errors.begin(), errors.begin() + static_cast<std::ptrdiff_t>(n)), c.notes);
        // Every entry after the notes must be a header-check message, containing neither the
        // repeated-header nor the empty-header wording.
        for (std::size_t i = n; i < errors.size(); ++i)
            EXPECT_TRUE(errors[i].find("表头重复") == std::string::npos && errors[i].find("表头为空") == std::string::npos) << errors[i];
    }
}

TEST(HeaderNotes, RowsKeepTheFirstColumnAndLeaveOutUnheadedFields) {
    // The empty third header field is left out of headers while the repeat stays. The row keeps
    // the first release value, 3, and has no slot for x.
    const TableRead r = read_one_table_file(write_file("rows.csv", "cell_id,release,,release\n1,3,x,4\n"));
    ASSERT_TRUE(std::holds_alternative<FileImportResult>(r));
    const auto& f = std::get<FileImportResult>(r);
    EXPECT_EQ(f.headers, (std::vector<std::string>{"cell_id", "release", "release"}));
    EXPECT_EQ(Json::parse(row_json(f, 0)), Json::parse(R"({"cell_id":1.0,"release":3.0})"));
}

// A header as a note quotes it: 60 characters as the user sees them, line breaks as "↵". The
// page's quoting of headers (quotedHeader) gives the same texts for these cases.
TEST(HeaderNotes, QuotedHeaders) {
    auto times = [](std::string_view s, std::size_t n) {
        std::string out;
        for (std::size_t k = 0; k < n; ++k) out += s;
        return out;
    };
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";  // one character, seven code points
    const std::string flag = "\U0001F1E8\U0001F1F3";                                             // one character, two code points
    const std::string e_acute = "e\u0301";
    struct Case {
        const char* what;
        std::string header;
        std::string quoted;
    };
    // The 60-character cut counts what the user sees as one character: a joined emoji, a flag, a
    // letter with its accent, or a CR LF. Only the first 960 UTF-16 units are looked at, so "a"
    // followed by 2000 accents, seen as one character, is cut after 959 accents.
    const Case cases[] = {
        {"short", "Jmax", "\"Jmax\""},
        {"quote marks as written", "say \"hi\" 'x'", "\"say \"hi\" 'x'\""},
        {"60 characters, the last an emoji with joiners", times("a", 59) + family, "\"" + times("a", 59) + family + "\""},
        {"61 characters: cut after the emoji, never inside it", times("a", 59) + family + "b", "\"" + times("a", 59) + family + "…\""},
        {"a flag as one character", times(flag, 61), "\"" + times(flag, 60) + "…\""},
        {"combining marks stay with their letter", times(e_acute, 61), "\"" + times(e_acute, 60) + "…\""},
        {"every kind of line break as one sign", "a\r\nb\nc\rd\ve\ff\u0085g\u2028h\u2029i", "\"a↵b↵c↵d↵e↵f↵g↵h↵i\""},
        {"CR LF counts as one character", times("\r\n", 60) + "x", "\"" + times("↵", 60) + "…\""},
        {"only the first 960 UTF-16 units are looked at", "a" + times("\u0301", 2000), "\"a" + times("\u0301", 959) + "…\""},
    };
    for (const auto& c : cases) EXPECT_EQ(quoted_header(c.header), c.quoted) << c.what;
}

}  // namespace
}  // namespace orlune::import

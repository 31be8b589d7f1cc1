// Tables whose keyed rows cannot give every column with its own values: a header text over several
// columns (the rows and the row check take the first), header cells that give no header (named
// after their column), CSV fields under an empty header field, tables that do not begin in the
// file's first column. The reply then lists every column; messages name columns as the file has
// them. The expected replies are worked out by hand from the files below.
#include <gtest/gtest.h>

#include "import/table_reader.hpp"
#include "test_files.hpp"
#include "zip_builder.hpp"

namespace orlune::import {
namespace {
using namespace testing;

// Every repeated-header note in the expected header_errors ends with kRename, and every
// empty-header note ends with kFill. The test compares whole strings, so these must match the
// reader's text exactly.
const std::string kRename = "；如需读取其他列，请改成不同的表头后重新导入";
const std::string kFill = "；如需读取，请填写表头后重新导入";

// The row XML sets where the table sits through its r attributes. A table written from C1 starts
// at file column 3, and that is the number the reply and its messages use.
std::string sheet(const std::string& rows) { return make_xlsx(rows); }

// One input file and the reply expected from it. The headers, data and columns fields are JSON
// literals that are parsed before comparing, so their whitespace and line breaks don't matter.
struct Case {
    const char* what;
    std::string file;  // its extension picks the format
    std::string content;
    const char* headers;  // JSON
    const char* data;     // JSON, key order aside
    // When columns is given, it must equal the reply's list entry for entry, including each
    // column's file position, its header or null, its key or null, and its cells. A column gets
    // cells only when it has no key, and then it holds one value per kept data row.
    const char* columns;  // JSON; nullptr: the reply has no columns list
    // The expected list is compared whole and in order. Notes on repeated or empty headers come
    // first, then the header check's messages: too few headers, then wrong headers, then missing
    // columns. All of them count columns by their place in the file.
    std::vector<std::string> header_errors;
    std::vector<std::string> statuses;  // of the rows after the header row
};

TEST(Columns, KeyedRowsColumnListAndMessages) {
    // The cases are worked out by hand. Take the CSV with an empty second header field: the header
    // has six fields but headers lists five, and the repeated donor stays column 4 in the list and
    // in the messages. Another case has a table in C1:E1, so its missing fourth and fifth expected
    // columns are reported as columns 6 and 7. In the repeated-Jmax case the second row is invalid
    // because the checked column 5 is empty there, while column 6 holds 7.
    const Case cases[] = {
        {"IVPT Jmax twice: the rows and the row check take column 5, column 6 is listed",
         "jmax.csv",
         "donor,replicate,treat,AMT,Jmax,Jmax\n1,1,T,10,2,-5\n2,1,R,10,,7\n",
         R"(["donor","replicate","treat","AMT","Jmax","Jmax"])",
         R"([{"donor":1.0,"replicate":1.0,"treat":"T","AMT":10.0,"Jmax":2.0},{"donor":2.0,"replicate":1.0,"treat":"R","AMT":10.0,"Jmax":null}])",
         R"([{"column":1,"header":"donor","key":"donor","cells":null},{"column":2,"header":"replicate","key":"replicate","cells":null},
             {"column":3,"header":"treat","key":"treat","cells":null},{"column":4,"header":"AMT","key":"AMT","cells":null},
             {"column":5,"header":"Jmax","key":"Jmax","cells":null},{"column":6,"header":"Jmax","key":null,"cells":[-5.0,7.0]}])",
         {"提示: 第 5 列和第 6 列的表头都是 \"Jmax\"（表头重复），只读取了第 5 列" + kRename, "提示: 检测到 1 个额外列将被忽略: 第 6 列 'Jmax'"},
         {"valid", "invalid"}},
        {"a sheet table in C1:G1 with donor twice",
         "offset.xlsx",
         sheet("<row r=\"1\">" + is("C1", "donor") + is("D1", "replicate") + is("E1", "donor") + is("F1", "AMT") + is("G1", "Jmax") +
               "</row><row r=\"2\">" + num("C2", "1") + num("D2", "1") + num("E2", "9") + num("F2", "3") + num("G2", "4") + "</row>"),
         R"(["donor","replicate","donor","AMT","Jmax"])",
         R"([{"donor":1.0,"replicate":1.0,"AMT":3.0,"Jmax":4.0}])",
         R"([{"column":3,"header":"donor","key":"donor","cells":null},{"column":4,"header":"replicate","key":"replicate","cells":null},
             {"column":5,"header":"donor","key":null,"cells":[9.0]},{"column":6,"header":"AMT","key":"AMT","cells":null},
             {"column":7,"header":"Jmax","key":"Jmax","cells":null}])",
         {"提示: 第 3 列和第 5 列的表头都是 \"donor\"（表头重复），只读取了第 3 列" + kRename, "第 5 列表头错误: 期望 'treat',实际 'donor'"},
         {"valid"}},
        {"a CSV header with an empty second field and donor twice",
         "empty-field.csv",
         "donor,,replicate,donor,AMT,Jmax\n1,x,1,3,5,6\n",
         R"(["donor","replicate","donor","AMT","Jmax"])",
         R"([{"donor":1.0,"replicate":1.0,"AMT":5.0,"Jmax":6.0}])",
         R"([{"column":1,"header":"donor","key":"donor","cells":null},{"column":2,"header":null,"key":null,"cells":["x"]},
             {"column":3,"header":"replicate","key":"replicate","cells":null},{"column":4,"header":"donor","key":null,"cells":[3.0]},
             {"column":5,"header":"AMT","key":"AMT","cells":null},{"column":6,"header":"Jmax","key":"Jmax","cells":null}])",
         {"提示: 第 1 列和第 4 列的表头都是 \"donor\"（表头重复），只读取了第 1 列" + kRename, "提示: 第 2 列的表头为空，未读取该列" + kFill,
          "第 4 列表头错误: 期望 'treat',实际 'donor'"},
         {"valid"}},
        {"missing columns of a table in C1:E1 are counted on from E",
         "missing.xlsx",
         sheet("<row r=\"1\">" + is("C1", "donor") + is("D1", "replicate") + is("E1", "treat") + "</row><row r=\"2\">" + num("C2", "1") +
               num("D2", "1") + is("E2", "T") + "</row>"),
         R"(["donor","replicate","treat"])",
         R"([{"donor":1.0,"replicate":1.0,"treat":"T"}])",
         R"([{"column":3,"header":"donor","key":"donor","cells":null},{"column":4,"header":"replicate","key":"replicate","cells":null},
             {"column":5,"header":"treat","key":"treat","cells":null}])",
         {"表头数量不足: 期望至少 5 列,实际 3 列", "缺少第 6 列: AMT", "缺少第 7 列: Jmax"},
         {"valid"}},
        {"an empty header cell in E is named after E even where C1 reads 列 3",
         "made-up.xlsx",
         sheet("<row r=\"1\">" + is("C1", "列 3") + is("D1", "x") + is("F1", "y") + "</row><row r=\"2\">" + num("C2", "1") +
               "</row><row r=\"3\">" + num("C3", "4") + "</row>"),
         R"(["列 3","x","列 5","y"])",
         R"([{"列 3":1.0,"x":null,"列 5":null,"y":null},{"列 3":4.0,"x":null,"列 5":null,"y":null}])",
         R"([{"column":3,"header":"列 3","key":"列 3","cells":null},{"column":4,"header":"x","key":"x","cells":null},
             {"column":5,"header":null,"key":"列 5","cells":null},{"column":6,"header":"y","key":"y","cells":null}])",
         {"表头数量不足: 期望至少 5 列,实际 4 列", "第 3 列表头错误: 期望 'donor',实际 '列 3'", "第 4 列表头错误: 期望 'replicate',实际 'x'",
          "第 5 列表头错误: 期望 'treat',实际 '列 5'", "第 6 列表头错误: 期望 'AMT',实际 'y'", "缺少第 7 列: Jmax"},
         {"invalid", "invalid"}},
        {"made-up names step aside from headers that hold them",
         "taken.xlsx",
         sheet("<row r=\"1\">" + is("A1", "列 2") + is("C1", "列 2（空表头）") + "<c r=\"D1\" t=\"e\"><v>#N/A</v></c></row><row r=\"2\">" +
               num("A2", "1") + num("B2", "2") + num("C2", "3") + num("D2", "4") + "</row>"),
         R"(["列 2","列 2（空表头 2）","列 2（空表头）","列 4"])",
         R"([{"列 2":1.0,"列 2（空表头 2）":2.0,"列 2（空表头）":3.0,"列 4":4.0}])",
         R"([{"column":1,"header":"列 2","key":"列 2","cells":null},{"column":2,"header":null,"key":"列 2（空表头 2）","cells":null},
             {"column":3,"header":"列 2（空表头）","key":"列 2（空表头）","cells":null},{"column":4,"header":null,"key":"列 4","cells":null}])",
         {"表头数量不足: 期望至少 5 列,实际 4 列", "第 1 列表头错误: 期望 'donor',实际 '列 2'", "第 2 列表头错误: 期望 'replicate',实际 '列 2（空表头 2）'",
          "第 3 列表头错误: 期望 'treat',实际 '列 2（空表头）'", "第 4 列表头错误: 期望 'AMT',实际 '列 4'", "缺少第 5 列: Jmax"},
         {"valid"}},
        {"distinct headers from column 1: no list (CSV)",
         "plain.csv",
         "donor,replicate,treat,AMT,Jmax\n1,1,T,1,2\n",
         R"(["donor","replicate","treat","AMT","Jmax"])",
         R"([{"donor":1.0,"replicate":1.0,"treat":"T","AMT":1.0,"Jmax":2.0}])",
         nullptr,
         {},
         {"valid"}},
        {"distinct headers from column A: no list (sheet)",
         "plain.xlsx",
         sheet("<row r=\"1\">" + is("A1", "a") + is("B1", "b") + "</row><row r=\"2\">" + num("B2", "2") + "</row>"),
         R"(["a","b"])",
         R"([{"a":null,"b":2.0}])",
         nullptr,
         {"表头数量不足: 期望至少 5 列,实际 2 列", "第 1 列表头错误: 期望 'donor',实际 'a'", "第 2 列表头错误: 期望 'replicate',实际 'b'",
          "缺少第 3 列: treat", "缺少第 4 列: AMT", "缺少第 5 列: Jmax"},
         {"invalid"}},
        {"a row whose only content is under an empty CSV header is kept; blanks alone are not content",
         "only-unheaded.csv",
         "a,,b\n1,,2\n,x,\n, ,\n3,,4\n",
         R"(["a","b"])",
         R"([{"a":1.0,"b":2.0},{"a":null,"b":null},{"a":3.0,"b":4.0}])",
         R"([{"column":1,"header":"a","key":"a","cells":null},{"column":2,"header":null,"key":null,"cells":[null,"x",null]},
             {"column":3,"header":"b","key":"b","cells":null}])",
         {"提示: 第 2 列的表头为空，未读取该列" + kFill, "表头数量不足: 期望至少 5 列,实际 2 列", "第 1 列表头错误: 期望 'donor',实际 'a'",
          "第 3 列表头错误: 期望 'replicate',实际 'b'", "缺少第 4 列: treat", "缺少第 5 列: AMT", "缺少第 6 列: Jmax"},
         {"valid", "invalid", "skipped", "valid"}},
        {"blanks under an empty CSV header are no content: the field is left out, and the columns after it are listed by their place",
         "blank-unheaded.csv",
         "a,,b\n1, ,2\n3,,4\n",
         R"(["a","b"])",
         R"([{"a":1.0,"b":2.0},{"a":3.0,"b":4.0}])",
         R"([{"column":1,"header":"a","key":"a","cells":null},{"column":3,"header":"b","key":"b","cells":null}])",
         {"表头数量不足: 期望至少 5 列,实际 2 列", "第 1 列表头错误: 期望 'donor',实际 'a'", "第 3 列表头错误: 期望 'replicate',实际 'b'",
          "缺少第 4 列: treat", "缺少第 5 列: AMT", "缺少第 6 列: Jmax"},
         {"valid", "valid"}},
        {"empty header fields before the headers, never filled: left out, the headers listed by their place",
         "leading.csv",
         ",,a,b\n,,1,2\n,\"\",3,4\n",
         R"(["a","b"])",
         R"([{"a":1.0,"b":2.0},{"a":3.0,"b":4.0}])",
         R"([{"column":3,"header":"a","key":"a","cells":null},{"column":4,"header":"b","key":"b","cells":null}])",
         {"表头数量不足: 期望至少 5 列,实际 2 列", "第 3 列表头错误: 期望 'donor',实际 'a'", "第 4 列表头错误: 期望 'replicate',实际 'b'",
          "缺少第 5 列: treat", "缺少第 6 列: AMT", "缺少第 7 列: Jmax"},
         {"valid", "valid"}},
        {"of two empty header fields the one that holds something is read, the other left out",
         "one-of-two.csv",
         "a,,,b,,\n1,,x,2,,\n3,,,4,,\n",
         R"(["a","b"])",
         R"([{"a":1.0,"b":2.0},{"a":3.0,"b":4.0}])",
         R"([{"column":1,"header":"a","key":"a","cells":null},{"column":3,"header":null,"key":null,"cells":["x",null]},
             {"column":4,"header":"b","key":"b","cells":null}])",
         {"提示: 第 3 列的表头为空，未读取该列" + kFill, "表头数量不足: 期望至少 5 列,实际 2 列", "第 1 列表头错误: 期望 'donor',实际 'a'",
          "第 4 列表头错误: 期望 'replicate',实际 'b'", "缺少第 5 列: treat", "缺少第 6 列: AMT", "缺少第 7 列: Jmax"},
         {"valid", "valid"}},
        {"trailing empty header fields never filled: no list, as without them",
         "padded.csv",
         "donor,replicate,treat,AMT,Jmax,,,\n1,1,T,1,2,,,\n,,,,,,,\n",
         R"(["donor","replicate","treat","AMT","Jmax"])",
         R"([{"donor":1.0,"replicate":1.0,"treat":"T","AMT":1.0,"Jmax":2.0}])",
         nullptr,
         {},
         {"valid", "skipped"}},
        {"a repeated sheet header: cells of the kept rows only; a value under it alone keeps the row",
         "kept.xlsx",
         sheet("<row r=\"1\">" + is("A1", "x") + is("B1", "x") + "</row><row r=\"2\">" + num("A2", "1") + "</row><row r=\"4\">" +
               num("B4", "5") + "</row>"),
         R"(["x","x"])",
         R"([{"x":1.0},{"x":null}])",
         R"([{"column":1,"header":"x","key":"x","cells":null},{"column":2,"header":"x","key":null,"cells":[null,5.0]}])",
         {"提示: 第 1 列和第 2 列的表头都是 \"x\"（表头重复），只读取了第 1 列" + kRename, "表头数量不足: 期望至少 5 列,实际 2 列",
          "第 1 列表头错误: 期望 'donor',实际 'x'", "第 2 列表头错误: 期望 'replicate',实际 'x'", "缺少第 3 列: treat", "缺少第 4 列: AMT",
          "缺少第 5 列: Jmax"},
         {"valid", "skipped", "invalid"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // write_file places the content under the case's file name, and its extension decides
        // whether the CSV or the sheet reader runs.
        const TableRead r = read_one_table_file(write_file(c.file, c.content));
        // If the reader rejects a file, the failure shows the reader's own message instead of only
        // the variant mismatch.
        ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << std::get<ImportError>(r).display();
        // The reply is checked as the JSON text the page receives, not as the in-memory result, so
        // the serialization is tested too.
        const Json got = Json::parse(json_of(std::get<FileImportResult>(r)));
        // headers holds one text per keyed or repeated column in file order, and leaves out fields
        // under empty CSV headers. Sheet columns with an empty header cell appear under their
        // made-up name.
        EXPECT_EQ(got["headers"], Json::parse(c.headers));
        EXPECT_EQ(got["data"], Json::parse(c.data));
        // value() turns a missing list into null, so a reply without columns fails with a readable
        // difference instead of throwing.
        if (c.columns) EXPECT_EQ(got.value("columns", Json()), Json::parse(c.columns));
        else EXPECT_FALSE(got.contains("columns"));
        // The exact order of notes and messages is part of the reply, so a change in ordering
        // fails here.
        EXPECT_EQ(got["validation"]["header_errors"].get<std::vector<std::string>>(), c.header_errors);
        std::vector<std::string> statuses;
        // A status string is collected for every entry of row_validations, including the header
        // row's entry.
        for (const auto& v : got["validation"]["row_validations"]) statuses.push_back(v["status"].get<std::string>());
        // This guards the begin() + 1 below, which would be invalid on an empty list.
        ASSERT_FALSE(statuses.empty());
        // The first entry belongs to the header row and is dropped. For example, the repeated-Jmax
        // CSV yields three entries and only its last two are compared with valid and invalid.
        EXPECT_EQ(std::vector<std::string>(statuses.begin() + 1, statuses.end()), c.statuses);
    }
}

// The row check reads the first column of a repeated header: column 6 of the IVPT example holds
// values that break the rules, column 5 values that pass, and the other way round.
TEST(Columns, RowCheckReadsTheFirstColumnOfARepeatedHeader) {
    // The two files differ only in which Jmax column holds -5. The checked value comes from column
    // 5 in both, so ok passes and bad fails.
    const auto ok = read_one_table_file(write_file("first-ok.csv", "donor,replicate,treat,AMT,Jmax,Jmax\n1,1,T,10,2,-5\n"));
    const auto bad = read_one_table_file(write_file("first-bad.csv", "donor,replicate,treat,AMT,Jmax,Jmax\n1,1,T,10,-5,2\n"));
    ASSERT_TRUE(std::holds_alternative<FileImportResult>(ok) && std::holds_alternative<FileImportResult>(bad));
    // Row 2 counts the header as row 1, so it is the single data row. The -5 in column 6 of ok
    // raises no error because the row check never reads that column.
    EXPECT_TRUE(std::get<FileImportResult>(ok).errors_of(2).empty());
    const auto errors = std::get<FileImportResult>(bad).errors_of(2);
    ASSERT_EQ(errors.size(), 1u);
    // Only the Jmax rule fails in bad. Its other columns hold valid values, so exactly one error
    // is expected.
    EXPECT_EQ(errors[0].message, "Jmax必须是非负数");
    // The value is reported as the parsed number printed with a decimal point, not as the file's
    // text "-5".
    EXPECT_EQ(errors[0].value, "-5.0");
}

// Spreadsheet programs pad every line of a CSV file with commas. The reply of such a file is the
// reply of the file without the padding, and the padding holds no value in memory.
TEST(Columns, PaddingCommasAreNoColumns) {
    std::string plain = "donor,replicate,treat,AMT,Jmax,time,note\n";
    // Seven columns and 50 rows. Take r = 5: donor 5/4+1 = 2, replicate 5%2+1 = 2, treat T because
    // 5%4 = 1 < 2. The constant fields keep every row valid.
    for (int r = 0; r < 50; ++r) plain += std::to_string(r / 4 + 1) + "," + std::to_string(r % 2 + 1) + "," + (r % 4 < 2 ? "T" : "R") + ",1.5,2,0.25,n\n";
    // Adds the given number of commas before each line break, so every line, header included, ends
    // with that many empty fields.
    auto padded = [&](int commas) {
        std::string out;
        for (char ch : plain) {
            if (ch == '\n') out += std::string(static_cast<std::size_t>(commas), ',');
            out += ch;
        }
        return out;
    };
    const TableRead base = read_one_table_file(write_file("table.csv", plain));
    ASSERT_TRUE(std::holds_alternative<FileImportResult>(base));
    for (int commas : {1, 10, 100}) {
        SCOPED_TRACE(commas);
        // Each padding gets its own folder so every file can keep the base file's name, table.csv.
        // Any file name in the reply then matches the base reply.
        std::filesystem::create_directories(scratch_dir() / std::to_string(commas));
        const TableRead r = read_one_table_file(write_file(std::to_string(commas) + "/table.csv", padded(commas)));
        ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << std::get<ImportError>(r).display();
        const FileImportResult& f = std::get<FileImportResult>(r);
        // The whole serialized reply must be identical to the unpadded one: headers, data,
        // statuses, messages, and no columns list.
        EXPECT_EQ(json_of(f), json_of(std::get<FileImportResult>(base)));
        // The stride is the number of value slots per row. Seven means no slot was given to any
        // padding field, even with 100 commas per line.
        EXPECT_EQ(f.data.stride(), 7u);
        // 50 rows times 7 columns gives 350 values, so the padding adds no stored value in any
        // row.
        EXPECT_EQ(f.data.values.size(), 50u * 7u);
        // The reply size estimate must not grow with the padding either.
        EXPECT_EQ(f.reply_estimate, std::get<FileImportResult>(base).reply_estimate);
    }
}

}  // namespace
}  // namespace orlune::import

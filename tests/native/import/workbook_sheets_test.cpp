// Every sheet of a workbook as rows of raw values (read_workbook_sheets).
#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "import/table_reader.hpp"
#include "import/workbook_sheets.hpp"
#include "test_files.hpp"
#include "zip_builder.hpp"

namespace orlune::import {
namespace {
using namespace testing;

Reply invoke(const std::string& path) { return run_command("read_workbook_sheets", Payload::json(Json({{"path", path}}).dump())); }

// The expected replies were worked out by derive/make_fixtures.py from the cell lists that wrote
// the fixtures: empty rows kept as [], empty cells inside a row null, trailing empty cells and
// error values cut, dates as day numbers, sheets in workbook order (an empty one included).
TEST(WorkbookSheets, FixturesInEveryFormat) {
    for (const char* name : {"sheets.xlsx", "sheets.xlsb", "sheets.xls", "sheets.ods", "ivpt.csv"}) {
        SCOPED_TRACE(name);
        const Reply r = invoke(fixture(name));
        ASSERT_TRUE(r.ok) << r.body;
        EXPECT_EQ(Json::parse(r.body), Json::parse(read_bytes(fixture(std::string("expected/") + name + ".sheets.json"))));
    }
}

TEST(WorkbookSheets, RowsAndCellsOfOneSheet) {
    const Reply r = invoke(fixture("sheets.xls"));
    ASSERT_TRUE(r.ok) << r.body;
    const Json v = Json::parse(r.body);
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0]["name"], "参比制剂");
    const Json& rows = v[0]["rows"];
    EXPECT_EQ(rows[2], Json::array());                             // an empty row
    EXPECT_TRUE(rows[3][1].is_null());                             // an empty cell inside the row
    EXPECT_EQ(rows[4].size(), 4u);                                 // the trailing error value is cut
    EXPECT_EQ(rows[5][0], 45366);                                  // a date: its day number
    EXPECT_EQ(rows.size(), 6u);                                    // nothing after the last row
    EXPECT_EQ(v[1]["rows"], Json::array());                        // an empty sheet
    EXPECT_EQ(v[2]["rows"][0], Json::array({"说明文字"}));         // the used range starts at B2
    EXPECT_EQ(v[2]["firstRow"], 2);
    EXPECT_EQ(v[2]["firstColumn"], 2);
}

// Empty lines of a CSV file keep the rows at their numbers in the file: those before the first
// record move firstRow down, those between records are empty rows, those at the end are not written.
TEST(WorkbookSheets, CsvEmptyLinesKeepRowNumbers) {
    struct Case {
        const char* text;
        int first_row;
        const char* rows;
    };
    const Case cases[] = {
        {"a,b\n1,2\n", 1, R"([["a","b"],[1,2]])"},
        {"\n\na,b\n1,2\n\n\n3,4\n\n\n", 3, R"([["a","b"],[1,2],[],[],[3,4]])"},
        {"\xEF\xBB\xBF\r\na,b\r\n\r\n1,2\r", 2, R"([["a","b"],[],[1,2]])"},
        {"a,b\n\"x\ny\",2\n\n3,4\n", 1, R"([["a","b"],["x\ny",2],[],[3,4]])"},
        {"\n\n", 1, "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const SheetsRead r = csv_sheets_json(c.text, "t.csv");
        ASSERT_TRUE(r.ok) << r.text;
        const Json sheet = Json::parse(r.text).at(0);
        EXPECT_EQ(sheet["firstRow"], c.first_row);
        EXPECT_EQ(sheet["rows"], Json::parse(c.rows));
    }
}

TEST(WorkbookSheets, FailureTexts) {
    const std::string whole = read_bytes(fixture("sheets.xlsx"));
    const std::string cut = write_file("cut.xlsx", whole.substr(0, whole.size() / 2));
    const std::string gbk = write_file("gbk.csv", "\xC5\xFA\xB4\xCE,\xC8\xDD\xC6\xF7\n1,2\n");  // 批次,容器 in GBK
    const std::string ragged = write_file("ragged.csv", "a,b\n1\n");
    struct Case {
        std::string path;
        std::string starts_with;
    };
    const Case cases[] = {
        {cut, "文件 cut.xlsx 无法读取: 不是有效的 zip 压缩包；文件可能已损坏"},
        {(scratch_dir() / "missing.ods").string(), "文件 missing.ods 无法读取: 文件不存在"},
        {gbk, "文件 gbk.csv 无法读取: 第 1 行第 1 个字段不是 UTF-8 文本：文件不是 UTF-8 编码(看起来是 GBK 编码"},
        {ragged, "文件 ragged.csv 无法读取: 第 2 行有 1 个字段，但表头行有 2 个"},
        {scratch_dir().string(), "文件 orlune-import-test-"},
    };
    for (const auto& c : cases) {
        const Reply r = invoke(c.path);
        EXPECT_FALSE(r.ok) << c.path;
        EXPECT_EQ(r.body.rfind(c.starts_with, 0), 0u) << r.body;
    }
    const Reply no_path = run_command("read_workbook_sheets", Payload::json("{}"));
    EXPECT_FALSE(no_path.ok);
    EXPECT_NE(no_path.body.find("`path`"), std::string::npos) << no_path.body;
}

// An xlsx whose sheets A and B lead to the parts `a` and `b` (paths under xl/); the parts
// worksheets/one.xml and worksheets/two.xml exist.
std::string two_sheets(const std::string& a, const std::string& b) {
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    auto sheet = [&](const std::string& v) { return "<worksheet xmlns=\"" + ns + "\"><sheetData>" + num("A1", v) + "</sheetData></worksheet>"; };
    return make_zip({
        {"_rels/.rels", "<Relationships><Relationship Id=\"r\" Type=\"" + rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel +
                                "\"><sheets><sheet name=\"A\" sheetId=\"1\" r:id=\"a\"/><sheet name=\"B\" sheetId=\"2\" r:id=\"b\"/></sheets></workbook>"},
        {"xl/_rels/workbook.xml.rels", "<Relationships><Relationship Id=\"a\" Type=\"" + rel + "/worksheet\" Target=\"" + a +
                                           "\"/><Relationship Id=\"b\" Type=\"" + rel + "/worksheet\" Target=\"" + b + "\"/></Relationships>"},
        {"xl/worksheets/one.xml", sheet("1")},
        {"xl/worksheets/two.xml", sheet("2")},
    });
}

// Two sheets that lead to one part would have its cells read, and counted, twice: the file is
// refused as damaged, whichever way the part is named. read_excel_files reads the first sheet.
TEST(WorkbookSheets, SheetsSharingOnePartAreRefused) {
    struct Case {
        const char* b;
        const char* failure;  // null: both sheets are read
    };
    const Case cases[] = {
        {"worksheets/two.xml", nullptr},
        {"worksheets/one.xml", "工作表 'B' 与工作表 'A' 指向同一个部件 'xl/worksheets/one.xml'"},
        {"worksheets/ONE.xml", "工作表 'B' 与工作表 'A' 指向同一个部件 'xl/worksheets/ONE.xml'"},
        {"../xl/worksheets/one.xml", "工作表 'B' 与工作表 'A' 指向同一个部件 'xl/worksheets/one.xml'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.b);
        const std::string path = write_file("two-sheets.xlsx", two_sheets("worksheets/one.xml", c.b));
        const Reply r = invoke(path);
        if (!c.failure) {
            ASSERT_TRUE(r.ok) << r.body;
            EXPECT_EQ(Json::parse(r.body), Json::parse(R"([{"name":"A","firstRow":1,"firstColumn":1,"rows":[[1]]},{"name":"B","firstRow":1,"firstColumn":1,"rows":[[2]]}])"));
        } else {
            EXPECT_FALSE(r.ok);
            EXPECT_EQ(r.body.rfind(std::string("文件 two-sheets.xlsx 无法读取: ") + c.failure + "；", 0), 0u) << r.body;
        }
        const auto first = read_one_table_file(path);
        ASSERT_TRUE(std::holds_alternative<ImportError>(first));
        EXPECT_EQ(std::get<ImportError>(first).display(), "文件 two-sheets.xlsx 没有数据行");  // only its header row
    }
}

// Every field of a CSV file is a cell, against the same limit as the cells of a workbook and the
// values of a read_excel_files reply: both commands read 800,000 records of 5 fields and refuse one
// record more.
TEST(WorkbookSheets, CsvFieldsCountAsCellsInBothCommands) {
    std::string text = "a,b,c,d,e\n";
    for (int k = 1; k < 800'000; ++k) text += "1,2,3,4,5\n";
    for (const bool one_more : {false, true}) {
        SCOPED_TRACE(one_more);
        const std::string csv = one_more ? text + "1,2,3,4,5\n" : text;
        const SheetsRead sheets = csv_sheets_json(csv, "wide.csv");
        const TableRead table = table_from_csv(csv, "wide.csv");
        if (!one_more) {
            EXPECT_TRUE(sheets.ok) << sheets.text.substr(0, 200);
            EXPECT_TRUE(std::holds_alternative<FileImportResult>(table));
        } else {
            EXPECT_EQ(sheets.text, "文件 wide.csv 无法读取: " + too_many_cells_text());
            ASSERT_TRUE(std::holds_alternative<ImportError>(table));
            EXPECT_EQ(std::get<ImportError>(table).display(), "Excel解析失败: 读取CSV数据行失败: " + too_many_cells_text());
        }
    }
}

}  // namespace
}  // namespace orlune::import

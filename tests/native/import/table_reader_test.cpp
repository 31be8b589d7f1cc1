/*
 * Checks that read_one_table_file and table_from_workbook turn csv, xlsx, xlsb, xls and ods input
 * into the same FileImportResult, and that each kind of failure gives its exact ImportError text.
 * Each test writes or copies a file into the scratch folder, reads it, and checks either the
 * result (headers, rows as JSON, validation statuses) or the error's display text. Results are
 * compared through json_of, made canonical with nlohmann::json so that key order is ignored but 1
 * and 1.0 still differ. Sheets are built by hand with make_xlsx and make_zip, or in memory as a
 * sheet::Workbook.
 */
#include <filesystem>
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "import/table_reader.hpp"
#include "test_files.hpp"
#include "zip_builder.hpp"

namespace orlune::import {
namespace {
using namespace testing;

// Reduces a TableRead to one line for assertion output: a successful read prints only "(read)", a
// failure prints its full display text.
std::string display(const TableRead& r) {
    if (std::holds_alternative<FileImportResult>(r)) return "(read)";
    return std::get<ImportError>(r).display();
}

// Rows compared without key order, numbers with their kind (1 and 1.0 differ).
std::string canonical(const std::string& json_text) { return nlohmann::json::parse(json_text).dump(); }

// The expected results were worked out by derive/make_fixtures.py from the same cell lists that
// wrote the fixtures.
TEST(TableReader, FixturesInEveryFormat) {
    // The odd.* fixtures exist only in the four sheet formats, so the CSV reader is checked just
    // against ivpt.csv.
    for (const char* name : {"ivpt.xlsx", "ivpt.xlsb", "ivpt.xls", "ivpt.ods", "ivpt.csv", "odd.xlsx", "odd.xlsb", "odd.xls", "odd.ods"}) {
        SCOPED_TRACE(name);
        const TableRead r = read_one_table_file(fixture(name));
        ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << display(r);
        const std::string got = json_of(std::get<FileImportResult>(r));
        // Each expected file sits under expected/ with the fixture's full name plus ".json", for
        // example expected/ivpt.xlsx.json.
        EXPECT_EQ(canonical(got), canonical(read_bytes(fixture(std::string("expected/") + name + ".json"))));
    }
}

TEST(TableReader, FormatByExactExtensionOrDetection) {
    std::filesystem::copy_file(fixture("ivpt.csv"), scratch_dir() / "DATA.CSV", std::filesystem::copy_options::overwrite_existing);
    const std::string cases[][2] = {
        {"DATA.CSV", "ivpt.csv"},   // csv by the lower-cased path
        {"data.XLSX", "ivpt.xlsx"}, // other letter case: detected
        {"book", "ivpt.xlsb"},      // no extension: detected
        {"sheet.dat", "ivpt.ods"},
        {"old.bin", "ivpt.xls"},
        {"macro.xlsm", "ivpt.xlsx"},
        {"addin.xla", "ivpt.xls"},
    };
    // Each copy takes a name whose extension is upper case, missing, or not one of the usual five,
    // so the reader must either match the lower-cased extension or detect the format from the
    // bytes; the result keeps the new name.
    for (const auto& [name, source] : cases) {
        const std::string path = (scratch_dir() / name).string();
        std::filesystem::copy_file(fixture(source), path, std::filesystem::copy_options::overwrite_existing);
        const TableRead r = read_one_table_file(path);
        ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << name << ": " << display(r);
        EXPECT_EQ(std::get<FileImportResult>(r).name, name);
        // The CSV fixture gives five data rows and every sheet fixture four, so this count also
        // shows which reader ran.
        EXPECT_EQ(std::get<FileImportResult>(r).data.size(), source == "ivpt.csv" ? 5u : 4u) << name;
    }
}

TEST(TableReader, FailureTexts) {
    // The exact .xls extension sends xlsx bytes to the OLE2 reader without detection, so opening
    // fails instead of falling back to the right format.
    const std::string xlsx_as_xls = write_file("wrong.xls", read_bytes(fixture("ivpt.xlsx")));
    const std::string text = write_file("x.txt", "donor,replicate\n1,2\n");
    const std::string header_only = write_file("header.xlsx", make_xlsx("<row r=\"1\">" + is("A1", "donor") + "</row>"));
    // The only header cell holds a space and an ideographic space, which count as blank, so the
    // file has data but no column titles.
    const std::string blank_header =
        write_file("blank.xlsx", make_xlsx("<row r=\"2\">" + is("B2", " \u3000") + "</row><row r=\"3\">" + num("B3", "1") + "</row>"));
    const std::string date_header = write_file("date.ods", read_bytes(fixture("odd.ods")));
    // The false argument makes a workbook that the reader reports as having no worksheet.
    const std::string no_sheet = write_file("nosheet.xlsx", make_xlsx("", false));
    // The cell is never closed, and the reference 1A below puts the digits before the letters;
    // both fail while the sheet is parsed, not while the file is opened.
    const std::string bad_sheet = write_file("badsheet.xlsx", make_xlsx("<row r=\"1\"><c r=\"A1\"><v>1</v></row>"));
    const std::string bad_ref = write_file("badref.xlsx", make_xlsx("<row r=\"1\"><c r=\"1A\"><v>1</v></c></row>"));
    const std::string blank_rows = write_file(
        "blankrows.xlsx", make_xlsx("<row r=\"1\">" + is("A1", "donor") + "</row><row r=\"2\">" + is("A2", "\u00a0") + "</row>"));
    const std::string missing_dir = (scratch_dir() / "missing").string();
    struct Case {
        std::string path;
        std::string text;  // exact, or a prefix when it ends with "…"
    };
    // A missing .csv fails as a file read, while a missing .xlsx fails inside the workbook opener,
    // so the two texts carry different prefixes around the same OS message.
    const Case cases[] = {
        {text, "Excel解析失败: 无法打开文件: " + sheet::unknown_format_text()},
        {xlsx_as_xls, "Excel解析失败: 无法打开文件: 不是 Excel 97-2003 (OLE2 复合文档) 格式；文件可能已损坏…"},
        {missing_dir + "/a.csv", "文件读取失败: 文件不存在，请确认文件没有被移动或删除 (os error 2)"},
        {missing_dir + "/a.xlsx", "Excel解析失败: 无法打开文件: 文件不存在，请确认文件没有被移动或删除 (os error 2)"},
        {fixture("empty.xlsx"), "文件 empty.xlsx 工作表为空"},
        {fixture("empty.xls"), "文件 empty.xls 工作表为空"},
        {fixture("empty.xlsb"), "文件 empty.xlsb 工作表为空"},
        {fixture("empty.ods"), "文件 empty.ods 工作表为空"},
        {header_only, "文件 header.xlsx 没有数据行"},
        {blank_rows, "文件 blankrows.xlsx 没有数据行"},
        {blank_header, "文件 blank.xlsx 没有列标题"},
        {no_sheet, "文件 nosheet.xlsx 没有工作表"},
        {bad_sheet, "Excel解析失败: 读取工作表失败: …"},
        {bad_ref, "Excel解析失败: 读取工作表失败: …"},
    };
    for (const auto& c : cases) {
        const std::string got = display(read_one_table_file(c.path));
        // The ellipsis is three bytes in UTF-8, so dropping three bytes leaves the prefix, and
        // rfind at position 0 returning 0 means the text starts with it.
        if (c.text.ends_with("…"))
            EXPECT_EQ(got.rfind(c.text.substr(0, c.text.size() - 3), 0), 0u) << got;
        else
            EXPECT_EQ(got, c.text);
    }
    (void)date_header;
}

// The used range begins at the first stored cell, C3, so column C becomes the first header and the
// empty D3 gets a generated name from its sheet column number.
TEST(TableReader, UsedRangeStartsAtTheFirstStoredCell) {
    // A table at C3 whose header has a gap (named after its sheet column, D) and whose data row
    // has a date cell.
    const std::string path = write_file(
        "offset.xlsx", make_xlsx("<row r=\"3\">" + is("C3", "donor") + is("E3", "AMT") + "</row><row r=\"4\">" + num("C4", "2") +
                                 num("D4", "1.5") + "<c r=\"E4\" t=\"d\"><v>2024-01-01</v></c></row>"));
    const TableRead r = read_one_table_file(path);
    ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << display(r);
    const auto& f = std::get<FileImportResult>(r);
    EXPECT_EQ(f.headers, (std::vector<std::string>{"donor", "列 4", "AMT"}));
    // The number 2 is written as 2.0 because sheet numbers are floats; the date in E4 becomes null
    // under AMT.
    EXPECT_EQ(canonical(row_json(f, 0)), canonical(R"({"donor":2.0,"列 4":1.5,"AMT":null})"));
    EXPECT_EQ(f.validation.statuses.at(1), RowStatus::Invalid);  // AMT holds a date: missing
    // Statuses start at the table's header row, so index 1 is the one data row and total_rows
    // counts both rows.
    EXPECT_EQ(f.validation.total_rows, 2u);
}

// A numeric or boolean header cell is turned into text: 1e21 is written out in full, -1e-7 as a
// plain decimal, and a boolean as "true".
TEST(TableReader, HeaderTextsOfNumbers) {
    const std::string path = write_file(
        "numbers.xlsx", make_xlsx("<row r=\"1\">" + num("A1", "2") + num("B1", "0.5") + num("C1", "1e21") + num("D1", "-1e-7") +
                                  "<c r=\"E1\" t=\"b\"><v>1</v></c></row><row r=\"2\">" + num("A2", "1") + "</row>"));
    const TableRead r = read_one_table_file(path);
    ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << display(r);
    EXPECT_EQ(std::get<FileImportResult>(r).headers,
              (std::vector<std::string>{"2", "0.5", "1000000000000000000000", "-0.0000001", "true"}));
}

// The last path part is the name, and a trailing slash is skipped; a name of "..", the root, or
// bytes that are not valid UTF-8 give "unknown".
TEST(TableReader, FileNames) {
    EXPECT_EQ(file_name_of("/a/b/c.xlsx"), "c.xlsx");
    EXPECT_EQ(file_name_of("c.csv"), "c.csv");
    EXPECT_EQ(file_name_of("/a/b/"), "b");
    EXPECT_EQ(file_name_of("/a/.."), "unknown");
    EXPECT_EQ(file_name_of("/"), "unknown");
    EXPECT_EQ(file_name_of("/a/\xFF.csv"), "unknown");
}

}  // namespace
}  // namespace orlune::import

namespace orlune::import {
namespace {
using namespace testing;

// Rows and cells without an r attribute take the next position: the first row is row 1, and its
// unplaced cells fill A, C and the following columns. Rich text runs are joined while the phonetic
// rPh text is dropped; entities, CDATA and the _x000D_ escape are decoded.
TEST(XlsxSheet, MarkupForms) {
    // Entities and CDATA, a comment, rich inline text with a phonetic run, _xHHHH_ escapes, cells
    // and rows without positions, a prefixed namespace, a style-only cell.
    const std::string rows =
        "<!-- written by hand --><row><c t=\"inlineStr\"><is><r><t>do</t></r><r><t xml:space=\"preserve\">nor</t></r>"
        "<rPh><t>X</t></rPh></is></c>" +
        is("B1", "a&amp;b&#x4E2D;&#25991;") + "<c t=\"inlineStr\"><is><t><![CDATA[<c>]]></t></is></c><c r=\"E1\" t=\"str\"><v>x_x000D_y</v></c>"
        "</row><row r=\"3\"><c r=\"A3\"><f>1+1</f><v>2</v></c><c s=\"0\"/><c><v>3.5</v></c></row>";
    const std::string path = write_file("markup.xlsx", make_xlsx(rows));
    const TableRead r = read_one_table_file(path);
    ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << std::get<ImportError>(r).display();
    const auto& f = std::get<FileImportResult>(r);
    // Column D has no header cell and gets a generated name, and the E1 value decodes _x000D_ to a
    // carriage return.
    EXPECT_EQ(f.headers, (std::vector<std::string>{"donor", "a&b中文", "<c>", "列 4", "x\ry"}));
    ASSERT_EQ(f.data.size(), 1u);
    // Statuses run from the header row to sheet row 3, although only row 3 is data.
    EXPECT_EQ(f.validation.statuses.size(), 3u);  // row 2 of the sheet is empty
    EXPECT_EQ(f.data[0].find("donor")->number, 2);
    EXPECT_EQ(f.data[0].find("<c>")->number, 3.5);
    // In row 3 the formula cell gives its cached value 2, the style-only cell at B3 is empty and
    // so null, and the unplaced 3.5 lands in column C.
    EXPECT_TRUE(f.data[0].find("a&b中文")->is_null());
}

// The cases are: an unclosed cell, an unclosed row, a shared-string reference, row number 0, a
// value that is not a number, and an attribute whose quote never ends. Each must fail while the
// sheet is parsed, not while the file is opened.
TEST(XlsxSheet, BrokenMarkupIsASheetError) {
    for (const std::string rows : {"<row><c><v>1</v></row>", "<row><c r=\"A1\"><v>1</v></c>", "<row><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                                   "<row r=\"0\"/>", "<row><c r=\"A1\"><v>1x</v></c></row>", "<row><c r=\"A1\" a=\"b><v>1</v></c></row>"}) {
        const TableRead r = read_one_table_file(write_file("broken.xlsx", make_xlsx(rows)));
        ASSERT_TRUE(std::holds_alternative<ImportError>(r)) << rows;
        EXPECT_EQ(std::get<ImportError>(r).display().rfind("Excel解析失败: 读取工作表失败: ", 0), 0u) << std::get<ImportError>(r).display();
    }
}

}  // namespace
}  // namespace orlune::import

namespace orlune::import {
namespace {

// Stores the string in the workbook's text table and keeps in the cell the handle that add
// returns, so the cell is valid only with this workbook.
sheet::Cell text_cell(sheet::Workbook& wb, const char* s) {
    sheet::Cell c;
    c.type = sheet::CellType::Text;
    c.text = wb.texts.add(s);
    return c;
}

// An infinite number is written as null but still counts as content, so its row stays a data row
// and is Invalid; a row holding only a date counts as empty and is Skipped.
TEST(SheetTable, NonFiniteNumbersAreNullButCountAsContent) {
    sheet::Workbook wb;
    wb.sheet_names = {"S"};
    sheet::Sheet& sh = wb.begin_sheet("S");
    const char* headers[] = {"donor", "replicate", "treat", "AMT", "Jmax"};
    for (int c = 0; c < 5; ++c) sh.put(0, c, text_cell(wb, headers[c]));
    sheet::Cell inf;
    inf.type = sheet::CellType::Float;
    inf.f = std::numeric_limits<double>::infinity();
    sh.put(1, 3, inf);
    sheet::Cell date;
    date.type = sheet::CellType::DateTime;
    date.f = 45000;
    sh.put(2, 3, date);  // a row with only a date has no content
    // The sheet is finished before the workbook is moved into table_from_workbook.
    sh.finish();
    const TableRead r = table_from_workbook(std::move(wb), "s.xls");
    ASSERT_TRUE(std::holds_alternative<FileImportResult>(r));
    const auto& f = std::get<FileImportResult>(r);
    ASSERT_EQ(f.data.size(), 1u);
    EXPECT_TRUE(f.data[0].find("AMT")->is_null());
    EXPECT_EQ(f.validation.statuses[1], RowStatus::Invalid);
    // The skipped date-only row still reports one finding for each of its five columns.
    EXPECT_EQ(f.errors_of(2).size(), 5u);
    EXPECT_EQ(f.validation.statuses[2], RowStatus::Skipped);
}

}  // namespace
}  // namespace orlune::import

namespace orlune::import {
namespace {
using namespace testing;

// Checks how ODS cell text is built: annotation paragraphs are dropped, text:s with c=2 gives two
// spaces, spans are inlined, and separate paragraphs are joined with a newline. A string-value
// attribute takes the place of the shown text, and a float header uses office:value, not its
// formatted display.
TEST(OdsSheet, ParagraphsSpacesAndAnnotations) {
    const std::string content =
        "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body><office:spreadsheet>"
        "<table:table table:name=\"S\"><table:table-row>"
        "<table:table-cell office:value-type=\"string\"><office:annotation><text:p>comment</text:p></office:annotation>"
        "<text:p>a<text:s text:c=\"2\"/>b<text:span>c</text:span></text:p><text:p>d&amp;e</text:p></table:table-cell>"
        "<table:table-cell><text:p>no type</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"string\" office:string-value=\"given\"><text:p>shown</text:p></table:table-cell>"
        "<table:table-cell office:value-type=\"float\" office:value=\"1E3\"><text:p>1,000</text:p></table:table-cell>"
        "</table:table-row><table:table-row table:number-rows-repeated=\"2\">"
        "<table:table-cell table:number-columns-repeated=\"3\" office:value-type=\"boolean\" office:boolean-value=\"true\"/>"
        "</table:table-row></table:table><table:table table:name=\"Second\"/></office:spreadsheet></office:body></office:document-content>";
    const std::string path =
        write_file("markup.ods", make_zip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"}, {"content.xml", content}}));
    const TableRead r = read_one_table_file(path);
    ASSERT_TRUE(std::holds_alternative<FileImportResult>(r)) << std::get<ImportError>(r).display();
    const auto& f = std::get<FileImportResult>(r);
    // 1E3 becomes the header "1000", not the displayed "1,000", and the second, empty table is
    // never read.
    EXPECT_EQ(f.headers, (std::vector<std::string>{"a  bc\nd&e", "no type", "given", "1000"}));
    ASSERT_EQ(f.data.size(), 2u);
    // The row repeated twice with three repeated boolean cells gives two data rows; the fourth
    // column has no cell there and is null.
    EXPECT_TRUE(f.data[1].find("given")->boolean);
    EXPECT_TRUE(f.data[1].find("1000")->is_null());
}

}  // namespace
}  // namespace orlune::import

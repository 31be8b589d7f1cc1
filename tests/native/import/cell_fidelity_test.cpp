// Cells read as the spreadsheet programs that wrote them show them: an inline string without text
// is an empty cell, and a run of spaces counts as its number says, written as XML Schema allows.
#include <gtest/gtest.h>

#include "import/table_reader.hpp"
#include "import/workbook_sheets.hpp"
#include "test_files.hpp"
#include "zip_builder.hpp"

namespace orlune::import {
namespace {
using namespace testing;

FileImportResult result_of(TableRead read) {
    EXPECT_TRUE(std::holds_alternative<FileImportResult>(read)) << std::get<ImportError>(read).display();
    return std::get<FileImportResult>(std::move(read));
}

// donor, replicate, treat, AMT, Jmax over one row whose AMT cell is `amt`.
std::string ivpt_row_xlsx(const std::string& amt) {
    return make_xlsx("<row r=\"1\">" + is("A1", "donor") + is("B1", "replicate") + is("C1", "treat") + is("D1", "AMT") + is("E1", "Jmax") +
                     "</row><row r=\"2\">" + num("A2", "1") + num("B2", "1") + is("C2", "T") + amt + num("E2", "2") + "</row>");
}

// The writers of data frames mark a missing value with an inline string that holds nothing; it is
// a missing value to every check, not a text that is no number.
TEST(CellFidelity, InlineStringWithoutTextIsAnEmptyCell) {
    const std::pair<const char*, std::string> cells[] = {
        {"no content", "<c r=\"D2\" t=\"inlineStr\"></c>"},
        {"self-closing", "<c r=\"D2\" t=\"inlineStr\"/>"},
        {"empty is", "<c r=\"D2\" t=\"inlineStr\"><is/></c>"},
        {"empty t", "<c r=\"D2\" t=\"inlineStr\"><is><t></t></is></c>"},
    };
    for (const auto& [what, cell] : cells) {
        SCOPED_TRACE(what);
        const std::string path = write_file("missing-amt.xlsx", ivpt_row_xlsx(cell));
        const FileImportResult r = result_of(read_one_table_file(path));
        EXPECT_TRUE(r.data[0].find("AMT")->is_null());
        const auto errors = r.errors_of(2);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].message, "缺失值");
        const SheetsRead sheets = read_workbook_sheets(path);
        ASSERT_TRUE(sheets.ok) << sheets.text;
        EXPECT_EQ(Json::parse(sheets.text)[0]["rows"][1].dump(), "[1.0,1.0,\"T\",null,2.0]");
    }
    // A blank inline string is still the text it holds.
    const FileImportResult blank = result_of(read_one_table_file(write_file("blank-amt.xlsx", ivpt_row_xlsx(is("D2", " ")))));
    EXPECT_EQ(blank.data[0].find("AMT")->text(), " ");
}

std::string ods_spaces(const std::string& count) {
    return make_zip(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
         {"content.xml",
          "<office:document-content xmlns:office=\"o\" xmlns:table=\"t\" xmlns:text=\"x\"><office:body><office:spreadsheet>"
          "<table:table table:name=\"S\"><table:table-row><table:table-cell office:value-type=\"string\"><text:p>note</text:p>"
          "</table:table-cell></table:table-row><table:table-row><table:table-cell office:value-type=\"string\"><text:p>a<text:s text:c=\"" +
              count + "\"/>b</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></office:body>"
                      "</office:document-content>"}});
}

TEST(CellFidelity, OdsSpaceCountIsReadAsAnXmlInteger) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"5", 5}, {"+5", 5}, {" 5", 5}, {"5 ", 5}, {"\t+5\n", 5}, {"", 1}, {"0", 1}, {"-5", 1}, {"x", 1}, {"+", 1},
    };
    for (const auto& [count, spaces] : cases) {
        SCOPED_TRACE(std::string("text:c=\"") + count + "\"");
        const std::string path = write_file("spaces.ods", ods_spaces(count));
        const std::string want = "a" + std::string(spaces, ' ') + "b";
        EXPECT_EQ(result_of(read_one_table_file(path)).data[0].find("note")->text(), want);
        const SheetsRead sheets = read_workbook_sheets(path);
        ASSERT_TRUE(sheets.ok) << sheets.text;
        EXPECT_EQ(Json::parse(sheets.text)[0]["rows"][1][0].get<std::string>(), want);
    }
}

}  // namespace
}  // namespace orlune::import

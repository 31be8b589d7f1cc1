// Cells read as the spreadsheet programs that wrote them show them: a text of no characters, in
// whatever way a format stores it, is an empty cell, and a run of spaces counts as its number
// says, written as XML Schema allows.
#include <cstdio>
#include <stdexcept>
#include <variant>

#include <gtest/gtest.h>

#include "import/table_reader.hpp"
#include "import/workbook_sheets.hpp"
#include "test_files.hpp"
#include "xls_builder.hpp"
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

// The file of one IVPT row at `path` reads its AMT as missing: null, "缺失值", and null from the
// sheet reader.
void expect_missing_amt(const std::string& path) {
    const FileImportResult r = result_of(read_one_table_file(path));
    EXPECT_TRUE(r.data[0].find("AMT")->is_null());
    const auto errors = r.errors_of(2);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "缺失值");
    const SheetsRead sheets = read_workbook_sheets(path);
    ASSERT_TRUE(sheets.ok) << sheets.text;
    EXPECT_EQ(Json::parse(sheets.text)[0]["rows"][1].dump(), "[1.0,1.0,\"T\",null,2.0]");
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
        expect_missing_amt(write_file("missing-amt.xlsx", ivpt_row_xlsx(cell)));
    }
    // A blank inline string is still the text it holds.
    const FileImportResult blank = result_of(read_one_table_file(write_file("blank-amt.xlsx", ivpt_row_xlsx(is("D2", " ")))));
    EXPECT_EQ(blank.data[0].find("AMT")->text(), " ");
}

// ---- One sheet written in each workbook format ----------------------------------------------------

// A text of no characters, stored in the `way`-th of the ways its format has (Format::ways).
struct NoText {
    std::size_t way;
};
// Rows of cells from A1; a number, a text, a text of no characters, or no cell.
using Value = std::variant<std::monostate, double, std::string, NoText>;
using Grid = std::vector<std::vector<Value>>;

std::string number_text(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string xlsx_of(const Grid& grid) {
    std::string rows, items;
    std::size_t count = 0;
    auto shared = [&](const std::string& item) {
        items += item;
        return "<v>" + std::to_string(count++) + "</v>";
    };
    for (std::size_t r = 0; r < grid.size(); ++r) {
        rows += "<row r=\"" + std::to_string(r + 1) + "\">";
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            const std::string ref = "<c r=\"" + std::string(1, char('A' + c)) + std::to_string(r + 1) + "\"";
            const Value& v = grid[r][c];
            if (const auto* x = std::get_if<double>(&v)) {
                rows += ref + "><v>" + number_text(*x) + "</v></c>";
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                rows += ref + " t=\"s\">" + shared("<si><t xml:space=\"preserve\">" + *s + "</t></si>") + "</c>";
            } else if (const auto* e = std::get_if<NoText>(&v)) {
                switch (e->way) {
                    case 0: rows += ref + " t=\"s\">" + shared("<si><t/></si>") + "</c>"; break;
                    case 1: rows += ref + " t=\"s\">" + shared("<si><t></t></si>") + "</c>"; break;
                    case 2: rows += ref + " t=\"s\">" + shared("<si/>") + "</c>"; break;
                    case 3: rows += ref + " t=\"s\">" + shared("<si><r><t></t></r><r><rPr><b/></rPr><t/></r></si>") + "</c>"; break;
                    case 4: rows += ref + " t=\"str\"><f>IF(1,\"\",1)</f><v></v></c>"; break;
                    case 5: rows += ref + " t=\"str\"><f>IF(1,\"\",1)</f><v/></c>"; break;
                    case 6: rows += ref + " t=\"str\"><f>IF(1,\"\",1)</f></c>"; break;
                    case 7: rows += ref + " t=\"inlineStr\"><is><t/></is></c>"; break;
                    case 8: rows += ref + " t=\"d\"><v/></c>"; break;
                }
            }
        }
        rows += "</row>";
    }
    return make_xlsx_items(rows, items);
}

std::string ods_of(const Grid& grid) {
    std::string rows;
    for (const auto& line : grid) {
        rows += "<table:table-row>";
        for (const Value& v : line) {
            if (const auto* x = std::get_if<double>(&v)) {
                rows += "<table:table-cell office:value-type=\"float\" office:value=\"" + number_text(*x) + "\"/>";
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                std::string p;  // spaces as LibreOffice writes them
                for (const char ch : *s) p += ch == ' ' ? std::string("<text:s/>") : std::string(1, ch);
                rows += "<table:table-cell office:value-type=\"string\"><text:p>" + p + "</text:p></table:table-cell>";
            } else if (const auto* e = std::get_if<NoText>(&v)) {
                const char* const cells[] = {
                    "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"/>",
                    "<table:table-cell office:value-type=\"string\" office:string-value=\"\"/>",
                    "<table:table-cell table:formula=\"of:=IF(1;&quot;&quot;;1)\" office:value-type=\"string\" office:string-value=\"\" "
                    "calcext:value-type=\"string\"><text:p/></table:table-cell>",
                    "<table:table-cell><text:p/></table:table-cell>",
                    "<table:table-cell office:value-type=\"string\"><text:p></text:p></table:table-cell>",
                    "<table:table-cell office:value-type=\"string\"><text:p><text:span/></text:p></table:table-cell>",
                    "<table:table-cell office:value-type=\"date\" office:date-value=\"\"/>",
                    "<table:table-cell office:value-type=\"time\"/>",
                };
                rows += cells[e->way];
            } else {
                rows += "<table:table-cell/>";
            }
        }
        rows += "</table:table-row>";
    }
    return make_ods(rows);
}

std::string xlsb_of(const Grid& grid) {
    using xlsb::le32, xlsb::record, xlsb::wide;
    std::string sheet, strings;
    std::uint32_t count = 0;
    for (std::size_t r = 0; r < grid.size(); ++r) {
        sheet += record(0x00, le32(static_cast<std::uint32_t>(r)));  // BrtRowHdr
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            const std::string at = le32(static_cast<std::uint32_t>(c)) + le32(0);  // column, style
            const Value& v = grid[r][c];
            auto shared = [&](const std::string& s) {
                strings += record(0x13, std::string(1, '\0') + wide(s));
                return record(0x07, at + le32(count++));
            };
            if (const auto* x = std::get_if<double>(&v)) {
                sheet += record(0x05, at + xls::f64(*x));
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                sheet += shared(*s);
            } else if (const auto* e = std::get_if<NoText>(&v)) {
                const std::string formula = le32(0) + le32(0);  // no expression, no extra bytes
                switch (e->way) {
                    case 0: sheet += shared(""); break;
                    case 1: sheet += record(0x06, at + wide("")); break;
                    case 2:  // a short cell: its column is the one after the row's previous cell
                        if (c > 0 && std::holds_alternative<std::monostate>(grid[r][c - 1])) throw std::logic_error("short cell after a gap");
                        sheet += record(0x11, le32(0) + wide(""));
                        break;
                    case 3: sheet += record(0x08, at + wide("") + xls::le16(0) + formula); break;
                    case 4: sheet += record(0x08, at + le32(0xFFFFFFFF) + xls::le16(0) + formula); break;
                    case 5: sheet += record(0x3E, at + std::string(1, '\0') + wide("")); break;
                }
            }
        }
    }
    return xlsb::package(sheet, strings);
}

std::string xls_of(const Grid& grid) {
    std::string cells;
    std::vector<std::string> sst;
    for (std::size_t r = 0; r < grid.size(); ++r) {
        for (std::size_t c = 0; c < grid[r].size(); ++c) {
            const int row = static_cast<int>(r), col = static_cast<int>(c);
            auto shared = [&](const std::string& s) {
                sst.push_back(s);
                return xls::shared(row, col, static_cast<std::uint32_t>(sst.size() - 1));
            };
            const Value& v = grid[r][c];
            if (const auto* x = std::get_if<double>(&v)) {
                cells += xls::number(row, col, *x);
            } else if (const auto* s = std::get_if<std::string>(&v)) {
                cells += shared(*s);
            } else if (const auto* e = std::get_if<NoText>(&v)) {
                switch (e->way) {
                    case 0: cells += shared(""); break;
                    case 1: cells += xls::label(row, col, ""); break;
                    case 2: cells += xls::formula(row, col, 3); break;  // cached result: an empty text
                    case 3: cells += xls::text_formula(row, col, ""); break;
                }
            }
        }
    }
    return xls::workbook(cells, sst);
}

struct WorkbookFormat {
    const char* ext;
    std::vector<const char*> ways;  // how the format stores a text of no characters
    std::string (*write)(const Grid&);
};

const WorkbookFormat kFormats[] = {
    {"xlsx",
     {"empty shared string <t/> (LibreOffice)", "empty shared string <t></t>", "shared string <si/>", "shared string of empty rich-text runs",
      "formula text <v></v>", "formula text <v/>", "formula text without <v>", "inline string <t/>", "date text <v/>"},
     xlsx_of},
    {"ods",
     {"string cell without a paragraph", "empty string value", "formula with an empty result", "empty paragraph, no value type",
      "string cell with an empty paragraph", "paragraph of an empty span", "date without its value", "time without its value"},
     ods_of},
    {"xlsb",
     {"empty shared string", "text cell", "short text cell", "formula text", "formula text without a string", "rich text cell"},
     xlsb_of},
    {"xls", {"empty shared string", "LABEL", "FORMULA whose cached result is an empty text", "FORMULA with an empty STRING record"}, xls_of},
};

// donor, replicate, treat, AMT, Jmax over one row whose AMT cell is `amt`.
Grid ivpt_row(Value amt) {
    return {{std::string("donor"), std::string("replicate"), std::string("treat"), std::string("AMT"), std::string("Jmax")},
            {1.0, 1.0, std::string("T"), std::move(amt), 2.0}};
}

// Every way a format stores a text of no characters gives an empty cell: a missing AMT
// ("缺失值", not "AMT必须是数字") and null from the sheet reader. A text of blanks is still a text.
TEST(CellFidelity, TextOfNoCharactersIsAnEmptyCellInEveryFormat) {
    for (const auto& f : kFormats) {
        for (std::size_t way = 0; way < f.ways.size(); ++way) {
            SCOPED_TRACE(std::string(f.ext) + ": " + f.ways[way]);
            expect_missing_amt(write_file(std::string("no-text.") + f.ext, f.write(ivpt_row(NoText{way}))));
        }
        SCOPED_TRACE(std::string(f.ext) + ": a text of one space");
        const std::string path = write_file(std::string("blank.") + f.ext, f.write(ivpt_row(std::string(" "))));
        const FileImportResult r = result_of(read_one_table_file(path));
        EXPECT_EQ(r.data[0].find("AMT")->text(), " ");
        const auto errors = r.errors_of(2);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].message, "AMT必须是数字");
        const SheetsRead sheets = read_workbook_sheets(path);
        ASSERT_TRUE(sheets.ok) << sheets.text;
        EXPECT_EQ(Json::parse(sheets.text)[0]["rows"][1].dump(), "[1.0,1.0,\"T\",\" \",2.0]");
    }
}

// Such a cell is no cell of the table: a header cell of it gives no header (the column is named
// after its place), and a row or column of nothing else is not part of the used range, so the
// header row is the first row with content and the table ends with its last column of content.
TEST(CellFidelity, TextOfNoCharactersNeitherHeadsNorWidensTheTable) {
    for (const auto& f : kFormats) {
        for (std::size_t way = 0; way < f.ways.size(); ++way) {
            SCOPED_TRACE(std::string(f.ext) + ": " + f.ways[way]);
            const Value e = NoText{way};
            const Grid grid = {
                {e, e, e},
                {std::string("donor"), e, std::string("AMT"), e},
                {1.0, 2.0, 3.0, e},
                {4.0, 5.0, 6.0, e},
                {e},
            };
            const std::string path = write_file(std::string("range.") + f.ext, f.write(grid));
            const auto reply = Json::parse(json_of(result_of(read_one_table_file(path))));
            EXPECT_EQ(reply["headers"].dump(), "[\"donor\",\"列 2\",\"AMT\"]");
            EXPECT_EQ(reply["data"].dump(), "[{\"donor\":1.0,\"列 2\":2.0,\"AMT\":3.0},{\"donor\":4.0,\"列 2\":5.0,\"AMT\":6.0}]");
            ASSERT_EQ(reply["columns"].size(), 3u);
            EXPECT_EQ(reply["columns"][1].dump(), "{\"column\":2,\"header\":null,\"key\":\"列 2\",\"cells\":null}");
            EXPECT_EQ(reply["validation"]["total_rows"], 3);
            const SheetsRead sheets = read_workbook_sheets(path);
            ASSERT_TRUE(sheets.ok) << sheets.text;
            EXPECT_EQ(sheets.text,
                      "[{\"name\":\"S\",\"firstRow\":2,\"firstColumn\":1,\"rows\":[[\"donor\",null,\"AMT\"],[1.0,2.0,3.0],[4.0,5.0,6.0]]}]");
        }
    }
}

std::string ods_spaces(const std::string& count) {
    return make_ods("<table:table-row><table:table-cell office:value-type=\"string\"><text:p>note</text:p></table:table-cell></table:table-row>"
                    "<table:table-row><table:table-cell office:value-type=\"string\"><text:p>a<text:s text:c=\"" +
                    count + "\"/>b</text:p></table:table-cell></table:table-row>");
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

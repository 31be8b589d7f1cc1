/*
 * These tests cover the CSV layer in two steps. CsvReader splits text into records: line
 * terminators, byte order mark, quoting, and what it rejects. parse_csv_number decides which
 * fields count as numbers. table_from_csv builds the import result from a CSV text, and it is
 * checked for left-out empty header fields, non-finite numbers, failure messages and skipped blank
 * rows. The records helper drains a reader into owned strings so that whole results can be
 * compared.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "import/csv.hpp"
#include "import/table_reader.hpp"
#include "test_files.hpp"

namespace orlune::import {
namespace {
using testing::row_json;

// Copies each field into a std::string, so the result outlives the reader and its text pool.
std::vector<std::vector<std::string>> records(std::string_view text) {
    TextPool pool;
    CsvReader r(text, pool);
    std::vector<std::vector<std::string>> out;
    std::vector<std::string_view> f;
    while (r.next(f)) out.emplace_back(f.begin(), f.end());
    return out;
}

using Recs = std::vector<std::vector<std::string>>;

TEST(CsvReader, RecordsAndTerminators) {
    struct Case {
        const char* text;
        Recs want;
    };
    // CR, LF and CRLF each end a record, and empty lines give no record. A byte order mark is
    // dropped only at the start of the text. Quotes and spaces inside an unquoted field are kept
    // as written.
    const Case cases[] = {
        {"a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
        {"a,b\r\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"\xEF\xBB\xBF" "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"\n\r\na,b\n\n\r\n1,2\n\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\n\"x,\"\"y\"\"\",\"line\r\nbreak\"\n", {{"a", "b"}, {"x,\"y\"", "line\r\nbreak"}}},
        {"a,b\n\"\",\n", {{"a", "b"}, {"", ""}}},
        {"a,b\n 1 ,5\" \n", {{"a", "b"}, {" 1 ", "5\" "}}},
        {"a\xEF\xBB\xBF,b\n", {{"a\xEF\xBB\xBF", "b"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(records(c.text), c.want) << ::testing::PrintToString(std::string(c.text));
}

TEST(CsvReader, UnreadableRecords) {
    const char* cases[] = {
        "a,b\n1\n",           // short record
        "a,b\n1,2,3\n",       // long record
        "a,b\n\"1,2\n",       // unterminated quote
        "a,b\n1,\xC3\x28\n",  // bad UTF-8
    };
    // Every record must have as many fields as the header. Short and long records, an open quote,
    // and invalid UTF-8 all throw.
    for (const char* text : cases) EXPECT_THROW(records(text), CsvError) << ::testing::PrintToString(std::string(text));
}

TEST(CsvNumber, Grammar) {
    struct Case {
        const char* field;
        bool number;
        double value;
    };
    // A number has no surrounding spaces, needs a digit on at least one side of the point, and
    // needs digits after an exponent mark. It may not use hex, separators or non-ASCII digits.
    // 1e-400 underflows to 0 and still counts as a number.
    const Case cases[] = {
        {"12", true, 12},        {" 12", false, 0},    {"12 ", false, 0},   {"1.", true, 1},     {".5", true, 0.5},
        {"+5", true, 5},         {"-0.5", true, -0.5}, {"1e3", true, 1000}, {"1E-2", true, 0.01}, {"1e", false, 0},
        {"1e+", false, 0},       {".", false, 0},      {"+", false, 0},     {"", false, 0},       {"0x10", false, 0},
        {"1,5", false, 0},       {"1_000", false, 0},  {"١٢", false, 0},    {"1e-400", true, 0},  {"--1", false, 0},
        {"infinit", false, 0},   {"nan1", false, 0},
    };
    for (const auto& c : cases) {
        const auto got = parse_csv_number(c.field);
        EXPECT_EQ(got.has_value(), c.number) << c.field;
        if (got && c.number) {
            EXPECT_EQ(*got, c.value) << c.field;
        }
    }
    // Infinity words in any case and with either sign are accepted, and so are exponents beyond
    // double's range.
    for (const char* word : {"inf", "-Infinity", "INF", "+infinity", "1e400", "-1e400"}) {
        const auto got = parse_csv_number(word);
        ASSERT_TRUE(got) << word;
        EXPECT_TRUE(std::isinf(*got)) << word;
    }
    // NaN is accepted in any case and with a sign.
    for (const char* word : {"NaN", "nan", "-NAN"}) {
        const auto got = parse_csv_number(word);
        ASSERT_TRUE(got) << word;
        EXPECT_TRUE(std::isnan(*got)) << word;
    }
}

// An ImportError is reported as a test failure, and std::get then throws, which ends the test.
FileImportResult ok(const TableRead& r) {
    if (const auto* e = std::get_if<ImportError>(&r)) ADD_FAILURE() << e->display();
    return std::get<FileImportResult>(r);
}

std::string err(const TableRead& r) {
    // A successful read returns a text that starts with no expected prefix, so the case fails with
    // it shown.
    if (std::holds_alternative<FileImportResult>(r)) return "(read)";
    return std::get<ImportError>(r).display();
}

TEST(CsvTable, EmptyHeaderFieldsAreLeftOut) {
    const auto r = ok(table_from_csv("donor,,replicate\n1,x,2\n", "t.csv"));
    EXPECT_EQ(r.headers, (std::vector<std::string>{"donor", "replicate"}));
    ASSERT_EQ(r.data.size(), 1u);
    EXPECT_EQ(row_json(r, 0), R"({"donor":1.0,"replicate":2.0})");
}

TEST(CsvTable, NonFiniteNumbersAreNullButCountAsContent) {
    // The first data row holds only NaN, inf and 1e400 besides empty fields. These count as
    // content, so the row is kept, stored with nulls, and fails all five column rules.
    const auto r = ok(table_from_csv("donor,replicate,treat,AMT,Jmax\nNaN,,,inf,1e400\n1,1,T,1,1\n", "t.csv"));
    ASSERT_EQ(r.data.size(), 2u);
    EXPECT_TRUE(r.data[0].find("donor")->is_null());
    EXPECT_TRUE(r.data[0].find("AMT")->is_null());
    EXPECT_EQ(r.validation.statuses[1], RowStatus::Invalid);
    EXPECT_EQ(r.errors_of(2).size(), 5u);
    EXPECT_EQ(r.validation.valid_rows, 1u);
}

TEST(CsvTable, FailuresAndTheirTexts) {
    struct Case {
        const char* text;
        const char* starts_with;
    };
    // A header made only of empty fields counts as no header. Fields holding only blanks,
    // including the ideographic space, count as no data. Bytes that are not UTF-8 fail, and the
    // message names the stage, header or data row.
    const Case cases[] = {
        {"", "文件 t.csv 没有列标题"},
        {"\xEF\xBB\xBF", "文件 t.csv 没有列标题"},
        {",,\n1,2,3\n", "文件 t.csv 没有列标题"},
        {"a,b\n", "文件 t.csv 没有数据行"},
        {"a,b\n,\n \u3000,\n", "文件 t.csv 没有数据行"},
        {"a,\xB2\xE2\n1,2\n", "Excel解析失败: 读取CSV表头失败: "},   // a legacy code page in the header
        {"a,b\n1,\xB2\xE2\n", "Excel解析失败: 读取CSV数据行失败: "},  // ... and in a data row
        {"a,b\n1,2\n3\n", "Excel解析失败: 读取CSV数据行失败: "},
    };
    // rfind at position 0 checks a prefix, because the messages go on with the reader's detail.
    for (const auto& c : cases) EXPECT_EQ(err(table_from_csv(c.text, "t.csv")).rfind(c.starts_with, 0), 0u) << err(table_from_csv(c.text, "t.csv"));
}

TEST(CsvTable, BlankRowsAreSkippedWithTheirIndex) {
    // The lines give statuses for the header, " , " (skipped), 1,2, "" "" (skipped), and 3,4. The
    // empty line makes no record, which gives 5 entries, 2 skipped and 2 data rows.
    const auto r = ok(table_from_csv("a,b\n , \n1,2\n\n\"\",\"\"\n3,4\n", "t.csv"));
    const auto& got = r.validation.statuses;
    // The empty line is no record; the record of two empty quoted fields is one.
    EXPECT_EQ(got.size(), 5u);
    EXPECT_EQ(got[1], RowStatus::Skipped);
    EXPECT_EQ(got[3], RowStatus::Skipped);
    EXPECT_EQ(r.validation.total_rows, 5u);
    EXPECT_EQ(r.validation.skipped_rows, 2u);
    EXPECT_EQ(r.data.size(), 2u);
}

}  // namespace
}  // namespace orlune::import

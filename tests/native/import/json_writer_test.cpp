/*
 * Checks the exact JSON text that results_json and append_json_string produce. Each golden test
 * reads a small CSV with table_from_csv, moves the FileImportResult into results_json and compares
 * the reply byte for byte. That fixes key order, string escapes, number forms such as 1.0 and
 * 1e21, row statuses, findings, and the columns list that follows validation. The last test writes
 * single strings with control characters and ill-formed UTF-8.
 */
#include <gtest/gtest.h>

#include "import/json_writer.hpp"
#include "import/table_reader.hpp"
#include "test_files.hpp"

namespace orlune::import {
namespace {
using namespace testing;

// The reply bytes of one small file: key order, escapes, number forms, findings written from
// their compact form.
TEST(JsonWriter, GoldenReply) {
    // The header has a doubled quote and a backslash. Row 2 has a tab, a newline inside a quoted
    // field and UTF-8 Chinese text. Row 3 is all empty, so it is skipped.
    const std::string csv =
        "donor,replicate,treat,AMT,Jmax,\"quote\"\"back\\slash\"\n"
        "1,2,T,3,-0.5,\"tab\tnl\nx\xE4\xB8\xAD\xE6\x96\x87\"\n"
        ",,,,,\n"
        "0,1.5,R,1e21,abc,\n";
    std::vector<FileImportResult> results;
    results.push_back(std::get<FileImportResult>(table_from_csv(csv, "golden.csv")));
    // The sixth column is past the five expected ones, so its header error is only a hint. -0.5
    // fails Jmax, 0 and 1.5 fail donor and replicate, and row 4's empty last field is written as
    // null.
    const std::string want =
        R"([{"name":"golden.csv","data":[{"donor":1.0,"replicate":2.0,"treat":"T","AMT":3.0,"Jmax":-0.5,"quote\"back\\slash":"tab\tnl\nx中文"},)"
        R"({"donor":0.0,"replicate":1.5,"treat":"R","AMT":1e21,"Jmax":"abc","quote\"back\\slash":null}],)"
        R"("headers":["donor","replicate","treat","AMT","Jmax","quote\"back\\slash"],"validation":{"header_valid":true,)"
        R"("header_errors":["提示: 检测到 1 个额外列将被忽略: 第 6 列 'quote\"back\\slash'"],"expected_headers":["donor","replicate","treat","AMT","Jmax"],)"
        R"("actual_headers":["donor","replicate","treat","AMT","Jmax","quote\"back\\slash"],"row_validations":[{"row_index":1,"status":"header","errors":[]},)"
        R"({"row_index":2,"status":"invalid","errors":[{"row":2,"column":"Jmax","error_type":"invalid_value","message":"Jmax必须是非负数","value":"-0.5"}]},)"
        R"({"row_index":3,"status":"skipped","errors":[]},{"row_index":4,"status":"invalid","errors":[)"
        R"({"row":4,"column":"donor","error_type":"invalid_value","message":"donor必须是正整数","value":"0.0"},)"
        R"({"row":4,"column":"replicate","error_type":"invalid_value","message":"replicate必须是非负整数","value":"1.5"},)"
        R"({"row":4,"column":"Jmax","error_type":"invalid_type","message":"Jmax必须是数字","value":"abc"}]}],)"
        R"("total_rows":4,"valid_rows":0,"invalid_rows":2,"skipped_rows":1}}])";
    EXPECT_EQ(results_json(std::move(results)), want);
}

// The columns list after the validation: every column in file order, the unread ones with their
// value in each kept row.
TEST(JsonWriter, GoldenColumns) {
    std::vector<FileImportResult> results;
    // Columns 1 and 3 are both "a" and column 2 has no header, so only column 1 is read as key
    // "a". The columns list still carries column 2 ("x", "y") and column 3 (2.0, null) for the
    // kept rows 2 and 4.
    results.push_back(std::get<FileImportResult>(table_from_csv("a,,a\n1,x,2\n,,\n,y,\n", "c.csv")));
    const std::string want =
        R"([{"name":"c.csv","data":[{"a":1.0},{"a":null}],"headers":["a","a"],"validation":{"header_valid":false,"header_errors":[)"
        R"("提示: 第 1 列和第 3 列的表头都是 \"a\"（表头重复），只读取了第 1 列；如需读取其他列，请改成不同的表头后重新导入",)"
        R"("提示: 第 2 列的表头为空，未读取该列；如需读取，请填写表头后重新导入","表头数量不足: 期望至少 5 列,实际 2 列",)"
        R"("第 1 列表头错误: 期望 'donor',实际 'a'","第 3 列表头错误: 期望 'replicate',实际 'a'","缺少第 4 列: treat",)"
        R"("缺少第 5 列: AMT","缺少第 6 列: Jmax"],"expected_headers":["donor","replicate","treat","AMT","Jmax"],)"
        R"("actual_headers":["a","a"],"row_validations":[{"row_index":1,"status":"header","errors":[]},)"
        R"({"row_index":2,"status":"valid","errors":[]},{"row_index":3,"status":"skipped","errors":[]},)"
        R"({"row_index":4,"status":"invalid","errors":[{"row":4,"column":"a","error_type":"missing","message":"缺失值","value":""},)"
        R"({"row":4,"column":"a","error_type":"missing","message":"缺失值","value":""}]}],)"
        R"("total_rows":4,"valid_rows":1,"invalid_rows":1,"skipped_rows":1},"columns":[)"
        R"({"column":1,"header":"a","key":"a","cells":null},{"column":2,"header":null,"key":null,"cells":["x","y"]},)"
        R"({"column":3,"header":"a","key":null,"cells":[2.0,null]}]}])";
    EXPECT_EQ(results_json(std::move(results)), want);
}

TEST(JsonWriter, ControlCharactersAndIllFormedUtf8) {
    std::string out;
    append_json_string(out, std::string("a\x01\x1f\b\f\r", 6));
    // The lone 0xFF byte is written as U+FFFD, the bytes EF BF BD.
    append_json_string(out, "h\xFF");
    EXPECT_EQ(out, "\"a\\u0001\\u001f\\b\\f\\r\"\"h\xEF\xBF\xBD\"");
    // The first 21 bytes are exactly the first quoted string, and parsing them gives back the
    // original six bytes.
    EXPECT_EQ(Json::parse(out.substr(0, 21)), std::string("a\x01\x1f\b\f\r", 6));
}

}  // namespace
}  // namespace orlune::import

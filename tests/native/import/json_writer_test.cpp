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
    const std::string csv =
        "donor,replicate,treat,AMT,Jmax,\"quote\"\"back\\slash\"\n"
        "1,2,T,3,-0.5,\"tab\tnl\nx\xE4\xB8\xAD\xE6\x96\x87\"\n"
        ",,,,,\n"
        "0,1.5,R,1e21,abc,\n";
    std::vector<FileImportResult> results;
    results.push_back(std::get<FileImportResult>(table_from_csv(csv, "golden.csv")));
    const std::string want =
        R"([{"name":"golden.csv","data":[{"donor":1.0,"replicate":2.0,"treat":"T","AMT":3.0,"Jmax":-0.5,"quote\"back\\slash":"tab\tnl\nx中文"},)"
        R"({"donor":0.0,"replicate":1.5,"treat":"R","AMT":1e21,"Jmax":"abc","quote\"back\\slash":null}],)"
        R"("headers":["donor","replicate","treat","AMT","Jmax","quote\"back\\slash"],"validation":{"header_valid":true,)"
        R"("header_errors":["提示: 检测到 1 个额外列将被忽略: 'quote\"back\\slash'"],"expected_headers":["donor","replicate","treat","AMT","Jmax"],)"
        R"("actual_headers":["donor","replicate","treat","AMT","Jmax","quote\"back\\slash"],"row_validations":[{"row_index":1,"status":"header","errors":[]},)"
        R"({"row_index":2,"status":"invalid","errors":[{"row":2,"column":"Jmax","error_type":"invalid_value","message":"Jmax必须是非负数","value":"-0.5"}]},)"
        R"({"row_index":3,"status":"skipped","errors":[]},{"row_index":4,"status":"invalid","errors":[)"
        R"({"row":4,"column":"donor","error_type":"invalid_value","message":"donor必须是正整数","value":"0.0"},)"
        R"({"row":4,"column":"replicate","error_type":"invalid_value","message":"replicate必须是非负整数","value":"1.5"},)"
        R"({"row":4,"column":"Jmax","error_type":"invalid_type","message":"Jmax必须是数字","value":"abc"}]}],)"
        R"("total_rows":4,"valid_rows":0,"invalid_rows":2,"skipped_rows":1}}])";
    EXPECT_EQ(results_json(std::move(results)), want);
}

TEST(JsonWriter, ControlCharactersAndIllFormedUtf8) {
    std::string out;
    append_json_string(out, std::string("a\x01\x1f\b\f\r", 6));
    append_json_string(out, "h\xFF");
    EXPECT_EQ(out, "\"a\\u0001\\u001f\\b\\f\\r\"\"h\xEF\xBF\xBD\"");
    EXPECT_EQ(Json::parse(out.substr(0, 21)), std::string("a\x01\x1f\b\f\r", 6));
}

}  // namespace
}  // namespace orlune::import

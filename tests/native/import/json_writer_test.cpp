#include <gtest/gtest.h>

#include "import/json_writer.hpp"
#include "import/table_reader.hpp"
#include "test_files.hpp"

namespace orlune::import {
namespace {
using namespace testing;

// The reply text is written directly; it must say exactly what the JSON records say.
TEST(JsonWriter, SameAsTheRecordsJson) {
    std::vector<FileImportResult> results;
    for (const char* name : {"ivpt.xls", "odd.ods", "ivpt.csv"}) results.push_back(std::get<FileImportResult>(read_one_table_file(fixture(name))));
    // Texts that need escaping, non-ASCII text, a number without fraction, a large list.
    ImportRow odd{{"quote\"back\\slash", CellValue::of_text("tab\tnl\nnul" + std::string(1, '\0') + "\x1f中文")},
                  {"n", CellValue::of_float(3)},
                  {"e", CellValue::of_float(1e21)},
                  {"i", CellValue::of_integer(-9007199254740993)},
                  {"b", CellValue::of_bool(false)}};
    results[0].data.push_back(odd);
    for (int i = 0; i < 9000; ++i) results[2].validation.row_validations.push_back({static_cast<std::uint64_t>(i + 10), RowStatus::Skipped, {}});

    Json expected = Json::array();
    for (const auto& r : results) expected.push_back(to_json(r));
    const std::string text = results_json(results);
    EXPECT_EQ(Json::parse(text), expected);
    EXPECT_EQ(text.substr(0, 9), "[{\"name\":");
}

TEST(JsonWriter, IllFormedUtf8IsReplaced) {
    FileImportResult r;
    r.name = "a";
    r.headers = {"h\xFF"};
    const std::string text = results_json({r});
    EXPECT_NE(text.find("\"h\xEF\xBF\xBD\""), std::string::npos);
    EXPECT_NO_THROW(Json::parse(text));
}

}  // namespace
}  // namespace orlune::import

// The command: argument decoding, the empty list, the reply's shape and a failure text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ivpt/calculation.hpp"
#include "ivpt/command.hpp"
#include "ivpt_test_support.hpp"

namespace orlune::ivpt {
namespace {

// Wraps the JSON text as the arguments of a command named calculate_ivpt and runs it, so each test
// sees the reply exactly as a caller of the command would.
Reply call(const std::string& payload) {
    CommandArgs args("calculate_ivpt", Payload::json(payload));
    return calculate_ivpt_command(args);
}

// Returns the message of an InvalidArgs thrown for the payload, or "(no fault)" when the call
// returns normally; an exception of any other type escapes and fails the test.
std::string invalid_args(const std::string& payload) {
    try {
        call(payload);
    } catch (const InvalidArgs& e) {
        return e.what();
    }
    return "(no fault)";
}

// Argument faults are thrown rather than replied: the message puts the key and the command name in
// front of the decoder's own reason, here for a missing key and for an array record with only four
// items.
TEST(IvptCommand, ArgumentFaults) {
    EXPECT_EQ(invalid_args("{}"),
              "invalid args `dataList` for command `calculate_ivpt`: command calculate_ivpt missing required key dataList");
    EXPECT_EQ(invalid_args(R"({"dataList": [[1, 1, "R", 1.8]]})"),
              "invalid args `dataList` for command `calculate_ivpt`: invalid length 4, expected struct IvptData with 7 "
              "elements");
}

TEST(IvptCommand, EmptyListAndDataThatCannotBeEvaluated) {
    // An empty list is not an argument fault: it decodes, and the reply carries ok false with a
    // failure text in its body.
    const Reply empty = call(R"({"dataList": []})");
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.body, "数据列表为空");
    // Both records carry the label T, so the reply is the failure text about absent reference
    // records instead of a result.
    const Reply degenerate = call(R"({"dataList": [[1, 1, "T", 1, 1], [1, 2, "T", 1, 1]]})");
    EXPECT_FALSE(degenerate.ok);
    EXPECT_EQ(degenerate.body, "数据中没有参比制剂（R）记录，无法计算参比制剂的个体内变异");
}

TEST(IvptCommand, AnswersAmtThenJmaxWithEveryKey) {
    // The fixture file holds the bare array, so it is wrapped in an object to become the dataList
    // argument.
    const Reply r = call("{\"dataList\": " + testing::read_fixture("worked.json") + "}");
    ASSERT_TRUE(r.ok) << r.body;
    const Json v = json::parse(r.body);
    ASSERT_TRUE(v.is_array());
    ASSERT_EQ(v.size(), 2u);
    // Comparing vectors checks the order of the keys as well as their set.
    const std::vector<std::string> keys = {
        "endpoint",   "data_type",  "swr",        "swr2",          "ihat",     "test_mean", "ref_mean",
        "point_est",  "l_point_est", "ub",        "ci90_lower",    "ci90_upper", "ci95_lower", "ci95_upper",
        "be_conclusion", "n_total", "n_test",     "n_ref",         "n_donors", "replicates", "r_star",
        "df",         "se",         "t_value_90", "t_value_95",    "theta",    "sigma_w0",  "raw_data",
        "donor_summary"};
    for (const Json& result : v) {
        std::vector<std::string> got;
        for (auto it = result.begin(); it != result.end(); ++it) got.push_back(it.key());
        EXPECT_EQ(got, keys);
    }
    EXPECT_EQ(v[0]["endpoint"], "AMT");
    EXPECT_EQ(v[1]["endpoint"], "Jmax");
    EXPECT_EQ(v[0]["raw_data"][0].dump(), R"({"donor":1,"replicate":1,"treat":"R","value":1.1,"log_value":0.1})");
}

TEST(IvptCommand, IntervalNotFormedIsWrittenAsNull) {
    // Reference records only: sWR is estimated, the test/reference difference is not.
    const Reply r = call(R"({"dataList": [[1, 1, "r", 2, 3], [1, 2, "R", 2.5, 3.5]]})");
    ASSERT_TRUE(r.ok) << r.body;
    const Json v = json::parse(r.body);
    for (const char* k : {"ub", "ci90_lower", "ci90_upper", "ci95_lower", "ci95_upper"})
        EXPECT_TRUE(v[0][k].is_null()) << k;
    EXPECT_TRUE(v[0]["swr"].is_number());
    // With no test records the point estimate comes out as 1.0 and the conclusion is false.
    EXPECT_EQ(v[0]["point_est"], 1.0);
    EXPECT_EQ(v[0]["be_conclusion"], false);
    // A single reference record leaves sWR undefined: a failure text, not a result with null sWR.
    EXPECT_EQ(call(R"({"dataList": [[1, 1, "r", 2, 3]]})").body, kNoReferenceReplicates);
}

}  // namespace
}  // namespace orlune::ivpt

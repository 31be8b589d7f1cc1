/*
 * Runs calculate_ivrt_command on JSON argument strings and checks either the exact failure text or
 * the parsed JSON reply. The call helper turns an InvalidArgs exception into a failure Reply, so
 * every test sees one shape whether the command returned a failure or threw. call_ok also expects
 * success and parses the body. with_row builds a data list in which only the first row varies and
 * five fixed rows follow it. The worked-value tests load fixture files from ORLUNE_TEST_DATA_DIR
 * and compare each reported statistic with precomputed numbers under a relative tolerance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "ivrt/command.hpp"

namespace orlune::ivrt {
namespace {

Reply call(const std::string& args_json) {
    CommandArgs args("calculate_ivrt", Payload::json(args_json));
    try {
        return calculate_ivrt_command(args);
    } catch (const InvalidArgs& e) {  // the dispatcher turns these into the failure text
        // The body is e.what() verbatim, so RejectedInput's expected texts must match the
        // exception message character for character, prefix included.
        return Reply::failure(e.what());
    }
}

Json call_ok(const std::string& args_json) {
    Reply r = call(args_json);
    EXPECT_TRUE(r.ok) << r.body;
    // On failure a null Json is returned instead of parsing the failure text, so callers must
    // check is_null or is_object before indexing.
    return r.ok ? Json::parse(r.body) : Json();
}

std::string read_fixture(const std::string& name) {
    // Binary mode hands the fixture's bytes to the command unchanged, with no newline translation.
    std::ifstream f(std::string(ORLUNE_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(f) << name;
    // Reads the whole file into one string through the istreambuf_iterator range.
    return {std::istreambuf_iterator<char>(f), {}};
}

std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> out;
    // Keys are collected in the Json's iteration order, so the key-order checks below hold only if
    // parsing keeps the reply body's order.
    for (auto it = object.begin(); it != object.end(); ++it) out.push_back(it.key());
    return out;
}

// Three test and three reference cells (ranks 1 and 9), one row given as `row`.
std::string with_row(const std::string& row) {
    // The raw literals are joined around row, so row must be one complete JSON value, either an
    // object or an array, with no trailing comma of its own.
    return R"({"data":[)" + row + R"(,
        {"cell_id":2,"treat":"T","time_points":[0,1],"cumulative_release":[0,1]},
        {"cell_id":3,"treat":"T","time_points":[0,1],"cumulative_release":[0,1]},
        {"cell_id":4,"treat":"R","time_points":[0,1],"cumulative_release":[0,1]},
        {"cell_id":5,"treat":"R","time_points":[0,1],"cumulative_release":[0,1]},
        {"cell_id":6,"treat":"R","time_points":[0,1],"cumulative_release":[0,1]}]})";
}

TEST(CalculateIvrtCommand, RejectedInput) {
    // Each decoding error carries this prefix. The empty list is not a decoding error and is
    // expected with its own message and no prefix.
    const std::string p = "invalid args `data` for command `calculate_ivrt`: ";
    struct Case {
        std::string args, text;
    } cases[] = {
        {R"({"data":[]})", "数据列表为空"},
        {R"({"rows":[]})", p + "command calculate_ivrt missing required key data"},
        {R"({"data":{"cell_id":1}})", p + "invalid type: map, expected a sequence"},
        {R"({"data":[5]})", p + "invalid type: integer `5`, expected struct IvrtRawRow"},
        {R"({"data":["a"]})", p + "invalid type: string \"a\", expected struct IvrtRawRow"},
        {with_row(R"({"Cell_id":1,"treat":"T","time_points":[0,1],"cumulative_release":[0,2]})"),
         p + "missing field `cell_id`"},
        {with_row(R"({"cell_id":1,"time_points":[0,1],"cumulative_release":[0,2]})"), p + "missing field `treat`"},
        {with_row(R"({"cell_id":1,"treat":"T","cumulative_release":[0,2],"time_points":[0,1],"cell_id":1})"),
         p + "duplicate field `cell_id`"},
        {with_row(R"([1,"T",[0,1],[0,2]])"), p + "invalid length 4, expected struct IvrtRawRow with 5 elements"},
        {with_row(R"([1,"T",[0,1],[0,2],null,7])"), p + "invalid length 6, expected fewer elements in array"},
        {with_row(R"({"cell_id":1.5,"treat":"T","time_points":[0,1],"cumulative_release":[0,2]})"),
         p + "invalid type: floating point `1.5`, expected i32"},
        {with_row(R"({"cell_id":2147483648,"treat":"T","time_points":[0,1],"cumulative_release":[0,2]})"),
         p + "invalid value: integer `2147483648`, expected i32"},
        {with_row(R"({"cell_id":1,"treat":5,"time_points":[0,1],"cumulative_release":[0,2]})"),
         p + "invalid type: integer `5`, expected a string"},
        {with_row(R"({"cell_id":1,"treat":"T","time_points":[0,null],"cumulative_release":[0,2]})"),
         p + "invalid type: null, expected f64"},
        {with_row(R"({"cell_id":1,"treat":"T","time_points":[0,1],"cumulative_release":[0,2],"area":"2"})"),
         p + "invalid type: string \"2\", expected f64"},
        // Decoding comes first: a bad later row is reported although the first row's label is unusable.
        {R"({"data":[{"cell_id":1,"treat":"X","time_points":[],"cumulative_release":[]},[1]]})",
         p + "invalid length 1, expected struct IvrtRawRow with 5 elements"},
    };
    // Each case must fail, and its body must equal the text exactly. The args are streamed so that
    // a failing case names its input.
    for (const Case& c : cases) {
        Reply r = call(c.args);
        EXPECT_FALSE(r.ok) << c.args;
        EXPECT_EQ(r.body, c.text) << c.args;
    }
}

// Each accepted form of the first row gives it slope 2 (area 1) or 1 (area 2); the first ratio
// is that slope over the reference slope 1.
TEST(CalculateIvrtCommand, AcceptedRowForms) {
    struct Case {
        std::string row;
        int cell_id;
        double ratio;
    } cases[] = {
        {R"({"cell_id":1,"treat":"T","time_points":[0,1],"cumulative_release":[0,2]})", 1, 2.0},
        {R"({"cell_id":1,"treat":"T","time_points":[0,1],"cumulative_release":[0,2],"area":null})", 1, 2.0},
        {R"({"area":2,"cumulative_release":[0,2],"time_points":[0,1],"treat":"t","cell_id":-1})", -1, 1.0},
        {R"({"cell_id":1,"treat":"T","time_points":[0,1],"cumulative_release":[0,2],"note":{"x":[1]}})", 1, 2.0},
        {R"([1,"T",[0,1],[0,2],null])", 1, 2.0},
        {R"([-2147483648,"T",[0.0,1.0],[0,2],2.0])", -2147483648, 1.0},
    };
    // The forms cover a lower-case treat, null and numeric area, reordered keys, an unknown extra
    // key, and the five-element array form with a null or numeric area.
    for (const Case& c : cases) {
        const Json v = call_ok(with_row(c.row));
        // call_ok has already recorded the failure, so the case is skipped rather than indexing a
        // null Json.
        if (v.is_null()) continue;
        EXPECT_EQ(v["test_slopes"][0]["cell_id"], c.cell_id) << c.row;
        EXPECT_EQ(v["slope_ratios"][0]["ratio"], c.ratio) << c.row;
    }
}

TEST(CalculateIvrtCommand, ReplyKeysInOrderAndNonFiniteAsNull) {
    // One test cell against 39 references: ranks 1 and 39; the CV of one slope is undefined.
    std::string rows = R"({"cell_id":1,"treat":"T","time_points":[0,1],"cumulative_release":[0,1]})";
    // The reference ids run from 10 to 48, which keeps them apart from test cell 1 and gives 1 x
    // 39 = 39 ratios.
    for (int i = 0; i < 39; ++i)
        rows += R"(,{"cell_id":)" + std::to_string(10 + i) +
                R"(,"treat":"R","time_points":[0,1],"cumulative_release":[0,1]})";
    const Json v = call_ok(R"({"data":[)" + rows + "]}");
    ASSERT_TRUE(v.is_object());
    // The reply's keys must appear in exactly this order, not just as a set.
    EXPECT_EQ(keys_of(v), (std::vector<std::string>{"test_slopes", "ref_slopes", "test_mean_slope",
                                                    "ref_mean_slope", "test_cv", "ref_cv", "slope_ratios",
                                                    "sorted_ratios", "stage1", "stage2", "final_pass", "method"}));
    EXPECT_EQ(keys_of(v["test_slopes"][0]),
              (std::vector<std::string>{"cell_id", "treat", "slope", "intercept", "r_squared", "n_points"}));
    EXPECT_EQ(keys_of(v["slope_ratios"][0]),
              (std::vector<std::string>{"test_cell", "ref_cell", "test_slope", "ref_slope", "ratio"}));
    EXPECT_EQ(keys_of(v["stage1"]),
              (std::vector<std::string>{"stage", "n_test", "n_ref", "n_ratios", "ci90_lower", "ci90_upper",
                                        "ci90_lower_pct", "ci90_upper_pct", "lower_rank", "upper_rank", "pass"}));
    // A single test slope has no spread to divide, and the non-finite CV must be written as JSON
    // null rather than a number.
    EXPECT_TRUE(v["test_cv"].is_null());
    // All 39 references have slope 1, so their spread is zero and the CV is exactly 0.
    EXPECT_EQ(v["ref_cv"], 0.0);
    // With only one stage computed, stage2 is null and final_pass must equal stage1's pass.
    EXPECT_TRUE(v["stage2"].is_null());
    EXPECT_EQ(v["method"], "Mann-Whitney U");
    EXPECT_EQ(v["final_pass"], v["stage1"]["pass"]);
    // For 1 x 39 the ranks are 1 and 39, the full range of the 39 sorted ratios.
    EXPECT_EQ(v["stage1"]["lower_rank"], 1);
    EXPECT_EQ(v["stage1"]["upper_rank"], 39);
    EXPECT_EQ(v["stage1"]["n_ratios"], 39);
    // n_points counts the time points of the row, two here.
    EXPECT_EQ(v["test_slopes"][0]["n_points"], 2);
}

TEST(CalculateIvrtCommand, ZeroReferenceSlopeIsRefused) {
    std::string args = with_row(R"({"cell_id":1,"treat":"T","time_points":[0,1],"cumulative_release":[0,2]})");
    // Inserted just after the first '[', the flat reference row becomes the first element of data.
    // Its release of 5 then 5 gives slope 0, alongside four references in all.
    args.insert(args.find('[') + 1, R"({"cell_id":9,"treat":"R","time_points":[0,1],"cumulative_release":[5,5]},)");
    // Ratios against the flat reference would be infinite: no interval is formed around them.
    const Reply r = call(args);
    EXPECT_FALSE(r.ok);
    // The message names cell 9, the reference whose slope is zero.
    EXPECT_EQ(r.body, "参比制剂(R)扩散池 9的释放速率(斜率)为 0，无法计算斜率比；请检查该扩散池的数据");
}

// Worked data sets: every value below was computed by tests/native/ivrt/derive/derive_expected.py
// (statistics.linear_regression and statistics.stdev, an independent sort and the rank table),
// which also wrote the fixtures.
struct Expected {
    // Slopes are listed in the order the reply lists the test and reference rows.
    std::vector<double> test_slopes, ref_slopes;
    // Only the first test row's intercept and the first reference row's r_squared are checked.
    double test_intercept0, ref_r_squared0;
    // The CVs are percentages. For six_by_six, the test slopes' stdev of about 0.256 over their
    // mean of 8.905 gives about 2.87.
    double test_mean, ref_mean, test_cv, ref_cv;
    // n_ratios is n_test times n_ref: 6 x 6 = 36 and 7 x 6 = 42.
    unsigned lower_rank, upper_rank, n_ratios;
    // Bounds are plain ratios. The _pct fields are checked as these values times 100.
    double lower, upper;
    bool pass;
};

void expect_near_rel(const Json& actual, double expected, const std::string& what) {
    ASSERT_TRUE(actual.is_number()) << what;
    // The tolerance is 1e-12 times the expected magnitude, with a floor of 1e-12. For 8.9 that
    // allows about 8.9e-12.
    EXPECT_NEAR(actual.get<double>(), expected, 1e-12 * std::max(1.0, std::abs(expected))) << what;
}

void check_worked(const std::string& fixture, const Expected& e) {
    const Json v = call_ok(read_fixture(fixture));
    ASSERT_TRUE(v.is_object()) << fixture;
    // The sizes are asserted before the index loops, so the loops never read past the reply's
    // arrays.
    ASSERT_EQ(v["test_slopes"].size(), e.test_slopes.size());
    ASSERT_EQ(v["ref_slopes"].size(), e.ref_slopes.size());
    for (std::size_t i = 0; i < e.test_slopes.size(); ++i)
        expect_near_rel(v["test_slopes"][i]["slope"], e.test_slopes[i], fixture + " test slope");
    for (std::size_t i = 0; i < e.ref_slopes.size(); ++i)
        expect_near_rel(v["ref_slopes"][i]["slope"], e.ref_slopes[i], fixture + " ref slope");
    expect_near_rel(v["test_slopes"][0]["intercept"], e.test_intercept0, fixture + " intercept");
    expect_near_rel(v["ref_slopes"][0]["r_squared"], e.ref_r_squared0, fixture + " r_squared");
    expect_near_rel(v["test_mean_slope"], e.test_mean, fixture + " test mean");
    expect_near_rel(v["ref_mean_slope"], e.ref_mean, fixture + " ref mean");
    expect_near_rel(v["test_cv"], e.test_cv, fixture + " test cv");
    expect_near_rel(v["ref_cv"], e.ref_cv, fixture + " ref cv");
    const Json& s = v["stage1"];
    EXPECT_EQ(s["lower_rank"], e.lower_rank);
    EXPECT_EQ(s["upper_rank"], e.upper_rank);
    EXPECT_EQ(s["n_ratios"], e.n_ratios);
    // sorted_ratios holds every test-over-reference ratio, one per pair.
    EXPECT_EQ(v["sorted_ratios"].size(), e.n_ratios);
    expect_near_rel(s["ci90_lower"], e.lower, fixture + " lower");
    expect_near_rel(s["ci90_upper"], e.upper, fixture + " upper");
    // For six_by_six, a lower bound of 0.8986 must appear as 89.86.
    expect_near_rel(s["ci90_lower_pct"], e.lower * 100, fixture + " lower pct");
    expect_near_rel(s["ci90_upper_pct"], e.upper * 100, fixture + " upper pct");
    // final_pass must agree with stage1's pass. Six-by-six, with 0.8986 to 0.9676, passes, while
    // seven-by-six, with 1.3359 to 1.5481, does not.
    EXPECT_EQ(s["pass"], e.pass);
    EXPECT_EQ(v["final_pass"], e.pass);
}

// Six test and six reference cells take ranks 8 and 29 of the 36 sorted ratios.
TEST(CalculateIvrtCommand, SixBySixWorkedValues) {
    check_worked("six_by_six.json",
                 {{9.162502069759265, 9.204470986024505, 8.55949844782694, 8.988521341090092, 8.74416991556736,
                   8.768649902176316},
                  {9.236817097465071, 9.730735717917595, 9.430829700177014, 9.765865295860449, 9.289424191767168,
                   9.868567013541576},
                  -0.7744269732224218, 0.997211784082512,
                  8.904635443740746, 9.553706502788145, 2.8710186821359396, 2.811944905320917,
                  8, 29, 36,
                  0.8986134418866569, 0.9676080191338712,
                  true});
}

// Lower-case labels count; the rows " T" and "X" take no part; (7, 6) is found as (6, 7).
TEST(CalculateIvrtCommand, SevenBySixWorkedValues) {
    // Only the seven test and six reference rows that count enter the statistics, giving ranks 9
    // and 34 of 42 ratios.
    check_worked("seven_by_six.json",
                 {{13.406525702023526, 12.119367536332225, 13.001967562647495, 12.800482749952423,
                   13.418684572666342, 13.087714825068824, 12.984160620993675},
                  {8.76754442702584, 8.591397313185416, 9.732997395816838, 8.38739203995914, 9.947187119876558,
                   8.596745722296802},
                  -0.14928486094282079, 0.9971182856083765,
                  12.9741290813835, 9.0038773363601, 3.38777747049425, 7.3557974812722025,
                  9, 34, 42,
                  1.3358646914090035, 1.5480569596764584,
                  false});
}

}  // namespace
}  // namespace orlune::ivrt

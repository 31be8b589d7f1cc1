// The full result of each derived case, every field, against an independent calculation.
// Expected values: data/worked_cases.json and data/quantiles.json, written by
// derive/derive_expected.py (plain Python floats and R quantiles).
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "fixture.hpp"
#include "pbe/calculator.hpp"
#include "pbe/records_json.hpp"
#include "stats/quantiles.hpp"

namespace orlune::pbe {
namespace {

using testing::read_fixture;

// Values that involve no quantile are computed in the same order of operations as the script, so
// they must agree to the last bit. Values built on a quantile agree to a relative 1e-11 (the two
// quantile implementations may differ in their last bits). null must meet null, texts and booleans
// must be equal, and objects must have the same keys in the same order, except the step results,
// which are looked up by label.
bool uses_quantile(const std::string& key) {
    static const std::set<std::string> keys = {"HD",  "H1",  "H2",  "H3s",  "H4s",  "H3c",  "H4c",  "UD",
                                               "U1",  "U2",  "U3s", "U4s",  "U3c",  "U4c",  "UqR",  "UqT",
                                               "HetaR", "HetaT"};
    return keys.count(key) > 0;
}

void expect_same(const Json& actual, const Json& expected, const std::string& path, bool ordered = true,
                 const std::string& key = "") {
    if (expected.is_number()) {
        ASSERT_TRUE(actual.is_number()) << path << ": " << actual.dump();
        const double a = actual.get<double>(), e = expected.get<double>();
        if (uses_quantile(key))
            EXPECT_NEAR(a, e, 1e-11 * std::fabs(e) + 1e-16) << path;
        else
            EXPECT_EQ(a, e) << path;
        return;
    }
    if (expected.is_object()) {
        ASSERT_TRUE(actual.is_object()) << path;
        ASSERT_EQ(actual.size(), expected.size()) << path << ": " << actual.dump();
        if (ordered) {
            auto a = actual.begin();
            for (auto e = expected.begin(); e != expected.end(); ++e, ++a) {
                ASSERT_EQ(a.key(), e.key()) << path;
                expect_same(*a, *e, path + "." + e.key(), e.key() != "results", e.key());
            }
        } else {
            for (auto e = expected.begin(); e != expected.end(); ++e) {
                ASSERT_TRUE(actual.contains(e.key())) << path << ": no " << e.key();
                expect_same(actual.at(e.key()), *e, path + "." + e.key(), true, e.key());
            }
        }
        return;
    }
    if (expected.is_array()) {
        ASSERT_TRUE(actual.is_array()) << path;
        ASSERT_EQ(actual.size(), expected.size()) << path;
        for (std::size_t i = 0; i < expected.size(); ++i)
            expect_same(actual[i], expected[i], path + "[" + std::to_string(i) + "]");
        return;
    }
    EXPECT_EQ(actual, expected) << path;
}

TEST(PbeWorkedCases, EveryFieldMatchesTheIndependentCalculation) {
    const Json fixture = read_fixture("worked_cases.json");
    ASSERT_GE(fixture.at("cases").size(), 7u);
    for (const Json& c : fixture.at("cases")) {
        const std::string name = c.at("name").get<std::string>();
        SCOPED_TRACE(name);
        const PbeOutcome out = calculate_pbe_core(decode<PbeInputData>(c.at("input")));
        ASSERT_TRUE(out.result) << out.error;
        // Through text, as the reply carries it: non-finite numbers become null.
        const Json actual = json::parse(result_json(*out.result));
        expect_same(actual, c.at("expected"), name);
    }
}

TEST(PbeWorkedCases, CoverBothScalesAndBothVerdicts) {
    // Guards the fixture itself: the cases must keep exercising every branch of the decision.
    const Json fixture = read_fixture("worked_cases.json");
    int seen[2][2] = {};
    for (const Json& c : fixture.at("cases")) {
        const Json& e = c.at("expected");
        seen[e.at("scaleType") == "Reference"][e.at("isEquivalent").get<bool>()]++;
    }
    for (auto& row : seen)
        for (int n : row) EXPECT_GT(n, 0);
}

TEST(PbeQuantiles, MatchTheIndependentTable) {
    const Json table = read_fixture("quantiles.json").at("rows");
    ASSERT_FALSE(table.empty());
    for (const Json& row : table) {
        const double df = row.at("df").get<double>();
        SCOPED_TRACE(df);
        const double t = row.at("t").get<double>(), lo = row.at("chi2_lower").get<double>(),
                     hi = row.at("chi2_upper").get<double>();
        EXPECT_NEAR(-stats::student_t_quantile(kTProbability, df), t, 1e-12 * t);
        EXPECT_NEAR(stats::chi_squared_quantile(kLowerChiSqProbability, df), lo, 1e-12 * lo);
        EXPECT_NEAR(stats::chi_squared_quantile(kUpperChiSqProbability, df), hi, 1e-12 * hi);
    }
}

}  // namespace
}  // namespace orlune::pbe

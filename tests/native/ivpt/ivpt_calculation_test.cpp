// The calculation of both endpoints: results against independently derived values, the design
// decision, preparation, labels, conclusion boundaries and the data that cannot be evaluated.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ivpt/calculation.hpp"
#include "app/treatment_label.hpp"
#include "ivpt/prepare.hpp"
#include "ivpt_test_support.hpp"

namespace orlune::ivpt {
namespace {

using testing::load_fixture;
using testing::rec;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Compares by relative error with a tolerance of 1e-9. The scale has a floor of 1e-300, so an
// expected 0 does not divide by zero; it then needs a near-exact match instead. For example,
// expected 0.141421356 and actual 0.141421357 differ by about 7e-9 relative and fail, while a
// difference in the twelfth digit passes.
void expect_rel(double actual, double expected, const std::string& what) {
    const double scale = std::max(std::abs(expected), 1e-300);
    EXPECT_LE(std::abs(actual - expected) / scale, 1e-9) << what << ": " << actual << " vs " << expected;
}

// One row per fixture and endpoint. `values` is in the same order as the `got` and `names` arrays
// of MatchesIndependentlyDerivedResults, so a reordering there has to be made here too.
struct Derived {
    const char* fixture;
    const char* endpoint;
    const char* data_type;
    // swr, swr2, ihat, test_mean, ref_mean, point_est, ub, ci90_lower, ci90_upper, ci95_lower,
    // ci95_upper, df, se, t_value_90, t_value_95
    double values[15];
    // The expected bioequivalence conclusion for this endpoint.
    bool be;
    std::uint64_t counts[5];  // n_total, n_test, n_ref, n_donors, replicates
};

// Made by tests/native/ivpt/derive/derive_expected.py (numpy + scipy.stats, dense least squares).
// worked.json is the two-donor example with the documented AMT figures (swr 0.141421, ihat 0.075,
// ub 0.0394142, 90% interval [0.920495, 1.26218]).
const Derived kDerived[] = {
    {"worked.json", "AMT", "Balanced", {0.14142135623730948, 0.019999999999999993, 0.07500000000000001, 1.608014197485783, 1.4918246976412703, 1.0778841508846315, 0.03941415927330243, 0.9204949284630534, 1.2621842954291915, 0.7845420412248763, 1.4809075634931617, 1.0, 0.024999999999999967, 6.313751514800932, 12.706204736432095}, false, {8, 4, 4, 2, 2}},
    {"worked.json", "Jmax", "Balanced", {0.05478890122602776, 0.0030018236975554264, 0.11825982202496305, 2.2168141442444482, 1.969562177251256, 1.1255365125554249, 0.0920846532751384, 0.9316251447069327, 1.3598091982520972, 0.7693061410432824, 1.6467208221910634, 1.0, 0.029948054185304607, 6.313751514800932, 12.706204736432095}, false, {8, 4, 4, 2, 2}},
    {"unbalanced.json", "AMT", "Unbalanced", {0.14142135623730948, 0.019999999999999993, 0.07727272727272727, 1.6116729312845175, 1.4918246976412706, 1.0803366734930315, 0.03154151924488256, 0.9412854193912905, 1.2399292542412326, 0.9082586710528449, 1.2850164444244345, 6.0, 0.07090520579877327, 1.9431802803927816, 2.4469118487916806}, true, {9, 5, 4, 2, 0}},
    {"unbalanced.json", "Jmax", "Unbalanced", {0.05478890122602776, 0.0030018236975554264, 0.12396539874486856, 2.2294984987870947, 1.9695621772512557, 1.1319767025068532, 0.046851128111789944, 1.0264461978524861, 1.2483569598671154, 1.0007337763107482, 1.2804317045659477, 6.0, 0.05036221128161542, 1.9431802803927816, 2.4469118487916806}, true, {9, 5, 4, 2, 0}},
    {"scaled.json", "AMT", "Balanced", {0.3194393758931478, 0.10204151487100377, -0.08767613796812967, 2.8579752182439684, 3.11986442210878, 0.9160575049322831, 0.9370909516190701, 0.3646756706605352, 2.301116909781207, 0.23577179235889578, 3.559210132590308, 2.0, 0.315436748104637, 2.919985580355516, 4.302652729911275}, false, {18, 9, 9, 3, 3}},
    {"scaled.json", "Jmax", "Balanced", {0.08965891172152635, 0.008038720451088454, -0.1261616602904535, 1.0850684947545028, 1.2309728283064143, 0.8814723361906792, 0.1339578046985056, 0.68756946477395, 1.130058153069528, 0.6112623893489049, 1.271129212279983, 2.0, 0.08507944568468516, 2.919985580355516, 4.302652729911275}, false, {18, 9, 9, 3, 3}},
    {"many_donors.json", "AMT", "Unbalanced", {0.31825127539100545, 0.10128387428800158, 0.24260458211302716, 10.733023129758527, 8.42093342678076, 1.2745645388461, 0.07205188879780532, 1.1040787264240113, 1.4713758401500905, 1.073096206220291, 1.5138575220631079, 52.0, 0.08574327143584023, 1.6746891532047905, 2.0066468031022113}, false, {60, 23, 33, 7, 0}},
    {"many_donors.json", "Jmax", "Unbalanced", {0.19256067768647372, 0.03707961459107402, -0.0033396744719860205, 1.5832688526344199, 1.5885652944768722, 0.9966658960378482, -0.01718507539779349, 0.9104386042691986, 1.0910597416091277, 0.8942538359543183, 1.1108064269748015, 52.0, 0.05403339373700686, 1.6746891532047905, 2.0066468031022113}, true, {60, 23, 33, 7, 0}},
};

// Each fixture is computed once per row, and both endpoints come back in a fixed order (AMT first,
// then Jmax). The row's endpoint picks which of the two is checked. The counts are compared
// exactly and the fifteen figures relatively.
TEST(IvptCalculation, MatchesIndependentlyDerivedResults) {
    for (const Derived& d : kDerived) {
        SCOPED_TRACE(std::string(d.fixture) + " " + d.endpoint);
        const IvptOutcome out = compute_ivpt(load_fixture(d.fixture));
        // The message after << is only evaluated when the assertion fails, so `*out.failure` is
        // dereferenced only when a failure text is present.
        ASSERT_FALSE(out.failure) << *out.failure;
        ASSERT_EQ(out.results.size(), 2u);
        EXPECT_EQ(out.results[0].endpoint, "AMT");
        EXPECT_EQ(out.results[1].endpoint, "Jmax");
        // The endpoint is picked by index and not by a search, which relies on the order checked
        // by the two lines above.
        const IvptResult& r = out.results[std::string(d.endpoint) == "AMT" ? 0 : 1];
        EXPECT_EQ(r.data_type, d.data_type);
        const double got[15] = {r.swr,        r.swr2,       r.ihat,       r.test_mean,  r.ref_mean,
                                r.point_est,  r.ub,         r.ci90_lower, r.ci90_upper, r.ci95_lower,
                                r.ci95_upper, r.df,         r.se,         r.t_value_90, r.t_value_95};
        static const char* names[15] = {"swr",        "swr2",       "ihat", "test_mean",  "ref_mean",
                                        "point_est",  "ub",         "ci90_lower", "ci90_upper", "ci95_lower",
                                        "ci95_upper", "df",         "se",   "t_value_90", "t_value_95"};
        // Each figure is reported under its own name, so a mismatch says which statistic drifted.
        for (int i = 0; i < 15; ++i) expect_rel(got[i], d.values[i], names[i]);
        // The log-scale point estimate is stored twice; the copy must equal ihat bit for bit.
        EXPECT_EQ(r.l_point_est, r.ihat);
        EXPECT_EQ(r.be_conclusion, d.be);
        EXPECT_EQ(r.n_total, d.counts[0]);
        EXPECT_EQ(r.n_test, d.counts[1]);
        EXPECT_EQ(r.n_ref, d.counts[2]);
        EXPECT_EQ(r.n_donors, d.counts[3]);
        // Unbalanced rows expect 0 replicates, which is the value decide_design gives whenever the
        // design is unbalanced.
        EXPECT_EQ(r.replicates, d.counts[4]);
        EXPECT_EQ(r.r_star, r.n_ref);
        // theta and sigma_w0 do not depend on the data: every row expects the same two values,
        // compared exactly.
        EXPECT_EQ(r.theta, 0.7966887118898779);
        EXPECT_EQ(r.sigma_w0, 0.25);
        // Both pointers must be set before their sizes are read: raw_data has one entry per usable
        // record and donor_summary one entry per donor.
        ASSERT_TRUE(r.raw_data && r.donor_summary);
        EXPECT_EQ(r.raw_data->size(), r.n_total);
        EXPECT_EQ(r.donor_summary->size(), r.n_donors);
    }
}

// Reversing the records changes the order in which the sums are taken, but no result beyond the
// last digits. ref_mean gets the wider absolute tolerance because it lives on the original scale
// (about 8.42 for AMT here) rather than the log scale.
TEST(IvptCalculation, InputOrderChangesOnlyTheLastDigits) {
    auto data = load_fixture("many_donors.json");
    const IvptOutcome a = compute_ivpt(data);
    std::reverse(data.begin(), data.end());
    const IvptOutcome b = compute_ivpt(data);
    for (int e = 0; e < 2; ++e) {
        EXPECT_NEAR(a.results[e].ihat, b.results[e].ihat, 1e-12);
        EXPECT_NEAR(a.results[e].se, b.results[e].se, 1e-12);
        EXPECT_NEAR(a.results[e].ub, b.results[e].ub, 1e-12);
        EXPECT_NEAR(a.results[e].ref_mean, b.results[e].ref_mean, 1e-10);
    }
}

// A design is balanced when every donor that has a product has the same number of records of it.
// That common number is `replicates`, and it is 0 when the design is unbalanced. Donors missing a
// product, and labels other than T and R, do not break the balance.
TEST(IvptDesign, DecisionTable) {
    struct Case {
        const char* name;
        std::vector<IvptData> data;
        bool balanced;
        std::uint64_t replicates;
    };
    // "no test and no reference record" is unbalanced with 0 replicates. A single R record is
    // balanced with 1 replicate, a case that compute_ivpt later refuses for lack of reference
    // replicates.
    const std::vector<Case> cases = {
        {"two per donor and product",
         {rec(1, "R"), rec(1, "R"), rec(1, "T"), rec(1, "T"), rec(2, "R"), rec(2, "R"), rec(2, "T"), rec(2, "T")},
         true, 2},
        {"one extra test record",
         {rec(1, "R"), rec(1, "R"), rec(1, "T"), rec(1, "T"), rec(1, "T"), rec(2, "R"), rec(2, "R"), rec(2, "T"),
          rec(2, "T")},
         false, 0},
        {"a donor with test records only",
         {rec(1, "T"), rec(1, "T"), rec(1, "R"), rec(1, "R"), rec(2, "T"), rec(2, "T"), rec(2, "R"), rec(2, "R"),
          rec(3, "T"), rec(3, "T")},
         true, 2},
        {"other labels do not count", {rec(1, "R"), rec(1, "R"), rec(1, "X"), rec(2, "R"), rec(2, "R")}, true, 2},
        {"no test and no reference record", {rec(1, "X"), rec(2, "Test")}, false, 0},
        {"a single reference record", {rec(1, "R")}, true, 1},
    };
    for (const Case& c : cases) {
        // The design is decided on prepared records, so records dropped by preparation take no
        // part in it.
        const Design d = decide_design(prepare_ivpt_records(c.data));
        EXPECT_EQ(d.balanced, c.balanced) << c.name;
        EXPECT_EQ(d.replicates, c.replicates) << c.name;
    }
}

// Donors are sorted numerically with their sign, so -2 comes first. donor_index maps each input
// record, in input order, to its donor's position: the record of donor 7 maps to 3, donor 3 to 1,
// donor 5 to 2 and donor -2 to 0.
TEST(IvptDesign, DonorsSortedAsSignedIntegers) {
    const Design d = decide_design(prepare_ivpt_records({rec(7, "R"), rec(3, "T"), rec(5, "R"), rec(-2, "R")}));
    EXPECT_EQ(d.donors, (std::vector<std::int32_t>{-2, 3, 5, 7}));
    EXPECT_EQ(d.donor_index, (std::vector<std::uint32_t>{3, 1, 2, 0}));
}

// Traced on the log scale, the test mean averages the donor log means 1.1, 2.2 and 3.0. The
// reference mean averages 1.0 and 2.2. ihat averages the per-donor differences 1.1-1.0=0.1 and
// 2.2-2.2=0, taken only from the two donors that hold both products.
TEST(IvptCalculation, MeansCoverEveryDonorOfTheirProduct) {
    // Donor 3 has test records only: it enters the test mean but no difference.
    const auto out = compute_ivpt({rec(1, "T", std::exp(1.0)), rec(1, "T", std::exp(1.2)), rec(1, "R", std::exp(0.9)),
                                   rec(1, "R", std::exp(1.1)), rec(2, "T", std::exp(2.0)), rec(2, "T", std::exp(2.4)),
                                   rec(2, "R", std::exp(2.1)), rec(2, "R", std::exp(2.3)), rec(3, "T", std::exp(3.0)),
                                   rec(3, "T", std::exp(3.0))});
    ASSERT_FALSE(out.failure);
    const IvptResult& r = out.results[0];
    EXPECT_EQ(r.data_type, "Balanced");
    EXPECT_EQ(r.n_donors, 3u);
    // m counts donors with both products, and df is m-1.
    EXPECT_EQ(r.df, 1.0);  // m = 2
    EXPECT_NEAR(r.test_mean, std::exp((1.1 + 2.2 + 3.0) / 3), 1e-12);
    EXPECT_NEAR(r.ref_mean, std::exp((1.0 + 2.2) / 2), 1e-12);
    EXPECT_NEAR(r.ihat, (0.1 + 0.0) / 2, 1e-12);
}

// Preparation keeps the records in input order. A missing or non-finite log is replaced by the log
// of the raw value, and a supplied finite log is kept. A record is dropped when either endpoint
// still has no finite log.
TEST(IvptPreparation, LogValuesFilledAndUnusableRecordsDropped) {
    const double inf = std::numeric_limits<double>::infinity();
    // Sets both log fields directly, bypassing the values that rec computes from amt and jmax.
    auto with_logs = [](IvptData d, std::optional<double> lamt, std::optional<double> ljmax) {
        d.lamt = lamt;
        d.ljmax = ljmax;
        return d;
    };
    const std::vector<IvptData> in = {
        rec(1, "R", 2.718281828459045, 1.0, 1),             // lamt computed: 1
        with_logs(rec(1, "R", 2.0, 1.0, 2), kNaN, 0.4),     // NaN lamt replaced by ln 2; ljmax kept
        with_logs(rec(1, "R", 2.0, 1.0, 3), inf, -inf),     // both replaced
        with_logs(rec(1, "R", -1.0, 0.0, 4), 0.5, 0.25),    // supplied logs kept whatever the values
        rec(2, "R", 0.0, 1.0, 5),                           // amt = 0: dropped
        rec(2, "R", 1.0, -3.0, 6),                          // jmax < 0: dropped
        rec(2, "R", kNaN, 1.0, 7),                          // NaN amt: dropped
        rec(2, "R", inf, 1.0, 8),                           // ln(inf) is not finite: dropped
        with_logs(rec(2, "R", 0.0, 1.0, 9), kNaN, 0.0),     // NaN lamt and amt = 0: dropped
    };
    const auto u = prepare_ivpt_records(in);
    // Of nine records, the first four survive. The check of replicate 4 on u[3] shows that it is
    // the fourth input record and that no reordering happened.
    ASSERT_EQ(u.size(), 4u);
    EXPECT_EQ(u[0].lamt, 1.0);
    // rec gave this record jmax 1.0, so its computed ljmax is ln 1 = 0.
    EXPECT_EQ(u[0].ljmax, 0.0);
    EXPECT_EQ(u[1].lamt, std::log(2.0));
    EXPECT_EQ(u[1].ljmax, 0.4);
    EXPECT_EQ(u[2].lamt, std::log(2.0));
    EXPECT_EQ(u[2].ljmax, 0.0);
    EXPECT_EQ(u[3].lamt, 0.5);
    EXPECT_EQ(u[3].ljmax, 0.25);
    EXPECT_EQ(u[3].replicate, 4);
}

// Lower-case r and t count as R and T. Any other label is not a product, yet still counts in
// n_total, in raw_data and, through donor 10, in n_donors. With only four T and four R records
// spread two per donor, the design stays balanced.
TEST(IvptCalculation, OtherLabelsStayInRowsAndCounts) {
    const auto out = compute_ivpt({rec(1, "r", 1.0), rec(1, "r", 1.2), rec(1, "t", 1.1), rec(1, "t", 1.3),
                                   rec(2, "R", 2.0), rec(2, "R", 2.2), rec(2, "T", 2.1), rec(2, "T", 2.3),
                                   rec(2, "T ", 9.0), rec(10, "ß", 4.0)});
    ASSERT_FALSE(out.failure);
    const IvptResult& r = out.results[0];
    EXPECT_EQ(r.data_type, "Balanced");
    EXPECT_EQ(r.n_total, 10u);
    EXPECT_EQ(r.n_test, 4u);
    EXPECT_EQ(r.n_ref, 4u);
    EXPECT_EQ(r.n_donors, 3u);
    // Labels are stored upper-cased; "r" becomes "R".
    EXPECT_EQ((*r.raw_data)[0].treat, "R");
    EXPECT_EQ((*r.raw_data)[8].treat, "T ");
    // Upper-casing is done on full Unicode text, so "ß" becomes the two letters "SS" rather than
    // staying unchanged.
    EXPECT_EQ((*r.raw_data)[9].treat, "SS");
    EXPECT_EQ((*r.raw_data)[9].value, 4.0);
    EXPECT_EQ((*r.raw_data)[9].log_value, std::log(4.0));
    const IvptDonorSummary& two = (*r.donor_summary)[1];
    // The trailing space is kept: "T " is neither upper-cased into T nor trimmed, so its 9.0 does
    // not join donor 2's test values.
    EXPECT_EQ(two.test_values, (std::vector<double>{2.1, 2.3}));  // "T " is not a test record
}

// Summaries follow ascending donor order whatever the input order. Within a donor, values keep
// their input order for each endpoint. That is why donor 10's AMT references are 1.0, 5.0 while
// its Jmax references, from the same records, are 5.0, 1.0.
TEST(IvptCalculation, DonorSummariesInAscendingDonorOrder) {
    const auto out = compute_ivpt({rec(10, "R", 1.0, 5.0), rec(10, "T", 3.0, 6.0), rec(-2, "R", 2.0, 7.0),
                                   rec(1, "X", 4.0, 8.0), rec(-2, "R", 6.0, 9.0), rec(10, "R", 5.0, 1.0),
                                   rec(-2, "T", 8.0, 2.0)});
    ASSERT_FALSE(out.failure) << *out.failure;
    for (int e = 0; e < 2; ++e) {
        const auto& s = *out.results[e].donor_summary;
        ASSERT_EQ(s.size(), 3u);
        EXPECT_EQ(s[0].donor, -2);
        EXPECT_EQ(s[1].donor, 1);
        EXPECT_EQ(s[2].donor, 10);
        // Donor 1 holds neither product.
        EXPECT_TRUE(s[1].test_values.empty() && s[1].ref_values.empty());
        // A donor holding only an X record gets a summary with empty value lists, and its four
        // means add up to zero.
        EXPECT_EQ(s[1].test_mean + s[1].ref_mean + s[1].test_log_mean + s[1].ref_log_mean, 0.0);
    }
    const auto& amt = *out.results[0].donor_summary;
    EXPECT_EQ(amt[0].ref_values, (std::vector<double>{2.0, 6.0}));
    // ref_mean is the arithmetic mean of the raw values, (2+6)/2; ref_log_mean is the mean of
    // their logs.
    EXPECT_EQ(amt[0].ref_mean, 4.0);
    EXPECT_EQ(amt[0].test_mean, 8.0);
    EXPECT_NEAR(amt[0].ref_log_mean, (std::log(2.0) + std::log(6.0)) / 2, 1e-15);
    EXPECT_EQ(amt[2].ref_values, (std::vector<double>{1.0, 5.0}));
    const auto& jmax = *out.results[1].donor_summary;
    EXPECT_EQ(jmax[2].ref_values, (std::vector<double>{5.0, 1.0}));
    EXPECT_EQ(jmax[2].test_values, (std::vector<double>{6.0}));
}

TEST(IvptConclusion, Boundaries) {
    // The largest double below 0.294. The assertion guarantees that the literal really is that
    // neighbour, so these cases test the threshold's >= comparison at its exact edge.
    const double below = 0.29399999999999993;
    ASSERT_EQ(below, std::nextafter(0.294, 0.0));
    struct Case {
        double swr, ub, pe, lo, hi;
        bool be;
    };
    // be_conclusion takes swr, ub, point estimate and the 90% bounds. From 0.294 on, only ub and
    // the point estimate decide; below it, only the interval does. A NaN in any deciding figure
    // fails.
    const Case cases[] = {
        // Reference scaling from swr 0.294 on: ub <= 0 and 0.8 <= point estimate <= 1.25.
        {0.294, 0.0, 1.0, 0.1, 9.0, true},
        {0.294, -0.0, 0.8, 0.1, 9.0, true},
        {0.294, -1.0, 1.25, 0.1, 9.0, true},
        {0.294, 1e-300, 1.0, 0.9, 1.1, false},
        // The ratio limits count a figure within rounding (1e-12 relative) as on them.
        {0.294, -1.0, std::nextafter(0.8, 0.0), 0.1, 9.0, true},
        {0.294, -1.0, std::nextafter(1.25, 2.0), 0.1, 9.0, true},
        {0.294, -1.0, 0.8 * (1 - 2e-12), 0.9, 1.1, false},
        {0.294, -1.0, 1.25 * (1 + 2e-12), 0.9, 1.1, false},
        {0.294, -1.0, 0.7999, 0.9, 1.1, false},
        {0.294, kNaN, 1.0, 0.9, 1.1, false},
        {0.294, -1.0, kNaN, 0.9, 1.1, false},
        // Below 0.294: average bioequivalence on the 90% interval.
        {below, -1.0, 1.0, 0.1, 9.0, false},
        {below, 5.0, 1.0, 0.8, 1.25, true},
        {below, 5.0, 1.0, std::nextafter(0.8, 0.0), std::nextafter(1.25, 2.0), true},
        {below, 5.0, 1.0, 0.7999999999999996, 1.2500000000000009, true},
        {below, 5.0, 1.0, 0.8 * (1 - 2e-12), 1.25, false},
        {below, 5.0, 1.0, 0.8, 1.25 * (1 + 2e-12), false},
        {below, 5.0, 1.0, 0.7999, 1.1, false},
        {below, 5.0, 1.0, 0.9, 1.2501, false},
        {below, 5.0, 1.0, kNaN, 1.1, false},
        {kNaN, -1.0, 1.0, 0.9, 1.1, true},  // a NaN swr is not >= 0.294
        {kNaN, -1.0, 1.0, 0.9, kNaN, false},
    };
    // Each failure prints all five inputs, since NaN and nextafter values are hard to tell apart
    // from the case list.
    for (const Case& c : cases)
        EXPECT_EQ(be_conclusion(c.swr, c.ub, c.pe, c.lo, c.hi), c.be)
            << c.swr << " " << c.ub << " " << c.pe << " " << c.lo << " " << c.hi;
}

// Three donors with two replicates per product; every test value is its reference value times a
// decimal factor, so in real arithmetic the point estimate is the factor, se is 0 and the 90%
// interval is [factor, factor]. Rounding puts them a few units in the last place beside it: on a
// limit they pass, 0.0001 beyond it they fail. Made by tests/native/ivpt/derive/derive_limits.py.
TEST(IvptLimits, RatiosOnTheLimitPassUpToRounding) {
    // `sabe` says whether swr reaches the scaling threshold. `be` is the expected conclusion for
    // both endpoints.
    struct Case {
        const char* name;
        double ref[6], test[6];  // donor 1 replicates 1 and 2, then donor 2, then donor 3
        bool sabe;
        double factor;
        bool be;
    };
    // Each factor case is paired with one 0.0001 beyond it, built on the same reference values, so
    // only the test values move the deciding figure.
    const Case cases[] = {
        {"ABE, interval at 0.8", {52.5, 48, 55, 46, 49, 52.5}, {42, 38.4, 44, 36.8, 39.2, 42}, false, 0.8, true},
        {"ABE, interval at 0.7999", {52.5, 48, 55, 46, 49, 52.5}, {41.99475, 38.3952, 43.9945, 36.7954, 39.1951, 41.99475}, false, 0.7999, false},
        {"ABE, interval at 1.25", {49, 53.5, 46, 47, 51.5, 54.5}, {61.25, 66.875, 57.5, 58.75, 64.375, 68.125}, false, 1.25, true},
        {"ABE, interval at 1.2501", {49, 53.5, 46, 47, 51.5, 54.5}, {61.2549, 66.88035, 57.5046, 58.7547, 64.38015, 68.13045}, false, 1.2501, false},
        {"SABE, point estimate 0.8", {56, 20.5, 38, 47.5, 77.5, 58.5}, {44.8, 16.4, 30.4, 38, 62, 46.8}, true, 0.8, true},
        {"SABE, point estimate 0.7999", {56, 20.5, 38, 47.5, 77.5, 58.5}, {44.7944, 16.39795, 30.3962, 37.99525, 61.99225, 46.79415}, true, 0.7999, false},
        {"SABE, point estimate 1.25", {54.5, 44, 78.5, 23, 71.5, 37.5}, {68.125, 55, 98.125, 28.75, 89.375, 46.875}, true, 1.25, true},
        {"SABE, point estimate 1.2501", {54.5, 44, 78.5, 23, 71.5, 37.5}, {68.13045, 55.0044, 98.13285, 28.7523, 89.38215, 46.87875}, true, 1.2501, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<IvptData> data;
        // Six values give three donors with two replicates each. For example, i=3 becomes donor 2,
        // replicate 2. amt and jmax get the same value, so both endpoints see the same data.
        for (int i = 0; i < 6; ++i) {
            data.push_back(rec(i / 2 + 1, "R", c.ref[i], c.ref[i], i % 2 + 1));
            data.push_back(rec(i / 2 + 1, "T", c.test[i], c.test[i], i % 2 + 1));
        }
        const IvptOutcome out = compute_ivpt(data);
        ASSERT_FALSE(out.failure) << *out.failure;
        for (const IvptResult& r : out.results) {
            // Confirms that the reference values put swr on the intended side of kSwrThreshold, so
            // the case exercises the rule it names.
            EXPECT_EQ(r.swr >= kSwrThreshold, c.sabe);
            EXPECT_NEAR(r.point_est, c.factor, 1e-13);
            EXPECT_NEAR(r.ci90_lower, c.factor, 1e-13);
            EXPECT_NEAR(r.ci90_upper, c.factor, 1e-13);
            EXPECT_EQ(r.be_conclusion, c.be);
            if (c.be) {
                // Worth having only while rounding puts the deciding figure outside the limit.
                const bool low = c.factor < 1;
                // Under scaling the point estimate decides. Otherwise the interval bound on the
                // side of the limit decides: the lower bound for 0.8 and the upper bound for 1.25.
                const double deciding = c.sabe ? r.point_est : low ? r.ci90_lower : r.ci90_upper;
                EXPECT_TRUE(low ? deciding < c.factor : deciding > c.factor) << deciding;
            }
        }
    }
}

// The figures a result carries when no test-reference difference can be estimated. The log
// difference is 0, so the point estimate is exp(0)=1, the means are 0, ub and both intervals are
// NaN, df, se and t are 0, and the conclusion is negative.
void expect_no_interval(const IvptResult& r) {
    EXPECT_EQ(r.ihat, 0.0);
    EXPECT_EQ(r.l_point_est, 0.0);
    EXPECT_EQ(r.point_est, 1.0);
    EXPECT_EQ(r.test_mean, 0.0);
    EXPECT_EQ(r.ref_mean, 0.0);
    EXPECT_TRUE(std::isnan(r.ub));
    EXPECT_TRUE(std::isnan(r.ci90_lower) && std::isnan(r.ci90_upper));
    EXPECT_TRUE(std::isnan(r.ci95_lower) && std::isnan(r.ci95_upper));
    EXPECT_EQ(r.df, 0.0);
    EXPECT_EQ(r.se, 0.0);
    EXPECT_EQ(r.t_value_90, 0.0);
    EXPECT_EQ(r.t_value_95, 0.0);
    EXPECT_FALSE(r.be_conclusion);
}

// These data produce results, not a failure. Fewer than two donors hold both products, or none
// does, so no difference or interval exists. swr is still computed from the reference replicates
// and must be finite.
TEST(IvptCalculation, NoIntervalWithoutEvidenceOfADifference) {
    struct Case {
        const char* name;
        std::vector<IvptData> data;
        const char* data_type;
    };
    // In the first case only donor 1 holds T and R, which would leave m-1 = 0 degrees of freedom
    // for the difference.
    const std::vector<Case> cases = {
        {"balanced, one donor holds both products",
         {rec(1, "T", 1.0), rec(1, "T", 1.1), rec(1, "R", 1.2), rec(1, "R", 1.4), rec(2, "R", 2.0), rec(2, "R", 2.5)},
         "Balanced"},
        {"balanced, no test record", {rec(1, "R", 1.0), rec(1, "R", 1.3), rec(2, "R", 2.0), rec(2, "R", 2.4)}, "Balanced"},
        {"unbalanced, reference records only",
         {rec(1, "R", 1.0), rec(1, "R", 1.2), rec(1, "R", 1.5), rec(2, "R", 2.0), rec(2, "R", 2.5)},
         "Unbalanced"},
        {"unbalanced, every donor holds one product only",
         {rec(1, "T", 1.0), rec(1, "T", 1.2), rec(1, "T", 1.5), rec(2, "R", 2.0), rec(2, "R", 2.5), rec(3, "R", 3.0),
          rec(3, "R", 3.5)},
         "Unbalanced"},
        {"unbalanced with many donors, treatment confounded with donors",
         {rec(1, "T", 1.0), rec(1, "T", 1.2), rec(1, "T", 1.5), rec(2, "R", 2.0), rec(2, "R", 2.5), rec(3, "R", 3.0),
          rec(3, "R", 3.5), rec(4, "R", 1.0), rec(4, "X", 1.0), rec(5, "R", 1.1), rec(5, "R", 1.7), rec(6, "R", 1.1),
          rec(6, "R", 1.9)},
         "Unbalanced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IvptOutcome out = compute_ivpt(c.data);
        ASSERT_FALSE(out.failure) << *out.failure;
        for (const IvptResult& r : out.results) {
            EXPECT_EQ(r.data_type, c.data_type);
            EXPECT_TRUE(std::isfinite(r.swr));
            expect_no_interval(r);
        }
    }
}

// Supplies a log AMT directly, so a value can reach the calculation that no positive amount would
// give.
IvptData with_lamt(IvptData d, double lamt) {
    d.lamt = lamt;
    return d;
}

// Each case stops the whole calculation: the exact failure text is expected and no result is
// returned for either endpoint.
TEST(IvptCalculation, DataThatCannotBeEvaluated) {
    struct Case {
        const char* name;
        std::vector<IvptData> data;
        const char* failure;
    };
    // In the overflow case, the reference logs ±1e200 differ by 2e200, whose square exceeds the
    // largest double, so the spread for sWR cannot be formed. The last case has 3 usable records
    // against 2 donors plus 1, leaving no residual degree of freedom.
    const std::vector<Case> cases = {
        {"no usable record", {rec(1, "R", 0.0), rec(1, "T", 1.0, -3.0)},
         "没有可用的记录：每条记录的 AMT 或 Jmax 都无法得到有效的对数值"},
        {"balanced without reference records", {rec(1, "T"), rec(1, "T"), rec(2, "T"), rec(2, "T")},
         "数据中没有参比制剂（R）记录，无法计算参比制剂的个体内变异"},
        // sWR would be undefined (null): no reference replicate of any donor.
        {"balanced, one record per donor and product", {rec(1, "T"), rec(1, "R"), rec(2, "T"), rec(2, "R")},
         kNoReferenceReplicates},
        {"a single reference record", {rec(1, "R", 2.0)}, kNoReferenceReplicates},
        {"one record per donor and product, one donor with both", {rec(1, "T"), rec(1, "R"), rec(2, "T")},
         kNoReferenceReplicates},
        {"reference log values whose squared spread overflows",
         {rec(1, "T", 1.0), rec(1, "T", 1.1), with_lamt(rec(1, "R"), 1e200), with_lamt(rec(1, "R"), -1e200), rec(2, "T", 1.0),
          rec(2, "T", 1.2), rec(2, "R", 1.0), rec(2, "R", 1.3)},
         "AMT 的参比制剂个体内标准差 sWR 无法计算（对数值超出数值范围）；请检查该终点的数值或对数值"},
        {"unbalanced, as many reference records as donors",
         {rec(1, "T"), rec(1, "T"), rec(1, "R"), rec(2, "T"), rec(2, "R")},
         "参比制剂（R）记录数（2）不多于供体数（2），无法计算参比制剂的个体内变异"},
        {"unbalanced, fewer reference records than donors",
         {rec(1, "T"), rec(1, "T"), rec(1, "R"), rec(2, "T"), rec(3, "X")},
         "参比制剂（R）记录数（1）不多于供体数（3），无法计算参比制剂的个体内变异"},
        {"unbalanced, no residual degree of freedom", {rec(1, "R"), rec(1, "R"), rec(2, "R")},
         "可用记录数（3）不多于供体数加 1（3），回归模型没有剩余自由度"},
    };
    // A failure replaces the results entirely, so `results` must be empty whenever `failure` is
    // set.
    for (const Case& c : cases) {
        const IvptOutcome out = compute_ivpt(c.data);
        ASSERT_TRUE(out.failure) << c.name;
        EXPECT_EQ(*out.failure, c.failure) << c.name;
        EXPECT_TRUE(out.results.empty()) << c.name;
    }
}

}  // namespace
}  // namespace orlune::ivpt

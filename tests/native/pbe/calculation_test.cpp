// The calculation's pieces: constants, the log transform and its message, the grouping of the
// mean squares, the declared-count checks and the degenerate designs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "fixture.hpp"
#include "pbe/calculator.hpp"
#include "pbe/mean_squares.hpp"
#include "pbe/records_json.hpp"

namespace orlune::pbe {
namespace {

using testing::m;

TEST(PbeConstants, AreTheExactDoublesOfTheCriterion) {
    // Literal values checked with Python: 2.0891 * (0.1 * 0.1), -(1 + 2.0891), 1 - 0.95.
    EXPECT_EQ(kThetaPSigmaT0Sq, 0.020891000000000007);
    // The constant is the floating product, not the rounded literal 0.020891, and this pins that
    // difference.
    EXPECT_NE(kThetaPSigmaT0Sq, 0.020891);
    EXPECT_EQ(kMinusOnePlusThetaP, -3.0891);
    EXPECT_EQ(kLowerChiSqProbability, 0.050000000000000044);
    // Likewise 1 - 0.95 differs from the literal 0.05, and the constant must be the computed
    // difference.
    EXPECT_NE(kLowerChiSqProbability, 0.05);
    EXPECT_EQ(kUpperChiSqProbability, 0.95);
    EXPECT_EQ(kTProbability, 0.05);
    EXPECT_EQ(kSigmaT0, 0.1);
}

// The transform stops at the first value that is zero or negative. The message prints that value
// in plain decimal with no exponent, and -0 keeps its sign.
TEST(PbeLnTransform, FirstNonPositiveValueStopsWithItsPlainDecimalText) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.0, "0"},   {-0.0, "-0"},   {-2.0, "-2"},         {-2.5, "-2.5"},
        {-0.5, "-0.5"}, {-0.0000001, "-0.0000001"}, {-1e21, "-1000000000000000000000"},
    };
    for (const auto& c : cases) {
        // The third value, -7, is also non-positive, but only the second value is reported.
        const LnValues out = ln_transform_positive({m("B1", 1, 3.0), m("B1", 2, c.value), m("B1", 3, -7.0)});
        ASSERT_TRUE(out.error) << c.text;
        EXPECT_EQ(*out.error, std::string("测量值必须为正数，当前值: ") + c.text);
        // On error no partial results are kept.
        EXPECT_TRUE(out.values.empty());
    }
    // The smallest subnormal is still written without an exponent.
    const LnValues tiny = ln_transform_positive({m("B1", 1, -5e-324)});
    ASSERT_TRUE(tiny.error);
    // -5e-324 in plain decimal is "-0." followed by 323 zeros and then 5.
    EXPECT_EQ(*tiny.error, "测量值必须为正数，当前值: -0." + std::string(323, '0') + "5");
}

// NaN is not rejected by the positivity check, so its log stays NaN in its position.
TEST(PbeLnTransform, KeepsOrderAndLetsNaNThrough) {
    const LnValues out = ln_transform_positive({m("B1", 1, std::exp(1.0)), m("B1", 1, std::nan("")), m("B1", 1, 1.0)});
    ASSERT_FALSE(out.error);
    ASSERT_EQ(out.values.size(), 3u);
    EXPECT_EQ(out.values[0], std::log(std::exp(1.0)));
    EXPECT_TRUE(std::isnan(out.values[1]));
    // Order is kept, and ln 1 is exactly 0.
    EXPECT_EQ(out.values[2], 0.0);
}

// Each product has two batches of two containers with one measurement each, and the declared
// counts match: 1 stage x 2 batches x 2 containers.
PbeInputData small_input() {
    PbeInputData in;
    in.reference_data = {m("R1", 1, 10.0), m("R1", 2, 11.0), m("R2", 1, 9.5), m("R2", 2, 10.4)};
    in.test_data = {m("T1", 1, 10.2), m("T1", 2, 10.8), m("T2", 1, 9.9), m("T2", 2, 10.1)};
    in.stage_count = 1;
    in.reference_batch_count = in.test_batch_count = 2;
    in.reference_samples_per_batch = in.test_samples_per_batch = 2;
    return in;
}

// The reference data are checked before the test data. With reference 0 and test -1 the error
// quotes 0, and only after the reference is fixed does -1 surface.
TEST(PbeCalculation, ReferenceValueIsReportedBeforeTestValue) {
    PbeInputData in = small_input();
    in.reference_data[2].measurement = 0.0;
    in.test_data[0].measurement = -1.0;
    EXPECT_EQ(calculate_pbe_core(in).error, "测量值必须为正数，当前值: 0");
    in.reference_data[2].measurement = -2.5;
    EXPECT_EQ(calculate_pbe_core(in).error, "测量值必须为正数，当前值: -2.5");
    in.reference_data[2].measurement = 9.5;
    const PbeOutcome out = calculate_pbe_core(in);
    EXPECT_FALSE(out.result);
    EXPECT_EQ(out.error, "测量值必须为正数，当前值: -1");
}

TEST(PbeCalculation, UnusableDeclaredCountsAreRejectedBeforeAnyArithmetic) {
    constexpr std::uint64_t big = std::numeric_limits<std::uint64_t>::max();
    const struct {
        std::uint64_t PbeInputData::*field;
        std::uint64_t value;
        const char* text;
    } cases[] = {
        {&PbeInputData::stage_count, 0, "阶段数必须大于0"},
        {&PbeInputData::reference_batch_count, 0, "参比制剂批次数必须大于0"},
        {&PbeInputData::test_batch_count, 0, "受试制剂批次数必须大于0"},
        {&PbeInputData::reference_samples_per_batch, 0, "参比制剂每批样本数必须大于0"},
        {&PbeInputData::test_samples_per_batch, 0, "受试制剂每批样本数必须大于0"},
        {&PbeInputData::reference_samples_per_batch, big / 2 + 1, "阶段数、批次数与每批样本数过大，超出支持范围"},
        {&PbeInputData::stage_count, big / 2, "阶段数、批次数与每批样本数过大，超出支持范围"},
        {&PbeInputData::test_samples_per_batch, big / 2 - 1, "阶段数、批次数与每批样本数过大，超出支持范围"},
    };
    for (const auto& c : cases) {
        PbeInputData in = small_input();
        in.*c.field = c.value;
        // This negative value would raise the positive-value error if the data were examined, so
        // getting the count message proves the counts are checked first.
        in.reference_data[0].measurement = -1.0;  // the counts are checked first
        EXPECT_EQ(check_declared_counts(in), std::optional<std::string>(c.text)) << c.text;
        // The outcome carries no result, and its error repeats check_declared_counts' text.
        const PbeOutcome out = calculate_pbe_core(in);
        EXPECT_FALSE(out.result);
        EXPECT_EQ(out.error, c.text);
    }
    // The largest counts that still fit pass this check; the data then do not match them.
    PbeInputData in = small_input();
    // big/4 is 4611686018427387903, the figure quoted in the design-mismatch message.
    in.test_samples_per_batch = big / 4;
    EXPECT_EQ(check_declared_counts(in), std::nullopt);
    EXPECT_EQ(calculate_pbe_core(in).error,
              "受试制剂的数据与声明的设计不符：声明每批 4611686018427387903 个容器，批次 T1 中有 2 个容器；"
              "请检查文件中的批次、容器和阶段列");
}

// The declared stages x batches x containers per product must be the data's: the same
// measurements with other counts would give another verdict.
TEST(PbeCalculation, DataMustMatchTheDeclaredDesign) {
    // Two stages: every container of small_input() measured at B and at E.
    auto two_stages = [] {
        PbeInputData in = small_input();
        in.stage_count = 2;
        for (auto* list : {&in.reference_data, &in.test_data}) {
            // first is a copy, so push_back onto the list cannot invalidate the loop's iteration.
            const auto first = *list;
            for (PbeMeasurement x : first) {
                // The copies form stage E, scaled by 1.05, which gives each container a B and an E
                // measurement.
                x.stage = "E";
                x.measurement *= 1.05;
                list->push_back(x);
            }
        }
        return in;
    };
    // remedy ends the design-count messages and per_stage ends the per-container stage messages.
    const std::string remedy = "；请检查文件中的批次、容器和阶段列";
    const std::string per_stage = "；每个容器在每个阶段应各有一个测量值";
    struct Case {
        const char* name;
        std::function<void(PbeInputData&)> change;
        std::string text;
    } cases[] = {
        {"100 containers per batch declared", [](PbeInputData& in) { in.reference_samples_per_batch = in.test_samples_per_batch = 100; },
         "参比制剂的数据与声明的设计不符：声明每批 100 个容器，批次 R1 中有 2 个容器" + remedy},
        {"a batch more declared", [](PbeInputData& in) { in.reference_batch_count = 3; },
         "参比制剂的数据与声明的设计不符：声明 3 个批次，数据中有 2 个批次" + remedy},
        {"a container missing", [](PbeInputData& in) { in.reference_data.pop_back(); },
         "参比制剂的数据与声明的设计不符：声明每批 2 个容器，批次 R2 中有 1 个容器" + remedy},
        {"test batches", [](PbeInputData& in) { in.test_data[2].batch = "T1"; in.test_data[3].batch = "T1"; },
         "受试制剂的数据与声明的设计不符：声明 2 个批次，数据中有 1 个批次" + remedy},
        {"two stages declared, one measured", [](PbeInputData& in) { in.stage_count = 2; },
         "参比制剂的数据与声明的设计不符：声明 2 个阶段，数据中有 1 个阶段" + remedy},
    };
    // The first three cases break the reference design, which is reported before the test product
    // is looked at.
    for (const Case& c : cases) {
        PbeInputData in = small_input();
        c.change(in);
        EXPECT_EQ(calculate_pbe_core(in).error, c.text) << c.name;
    }
    // reference_data[5] is the E copy of R1 container 2. Moving it to B gives that container two B
    // values and no E. test_data.pop_back drops T2 container 2 at E.
    const Case staged[] = {
        {"a stage missing in one container", [](PbeInputData& in) { in.test_data.pop_back(); },
         "受试制剂的数据与声明的设计不符：声明 2 个阶段，批次 T2 的容器 2 有 1 个测量值" + per_stage},
        {"a stage twice, another missing", [](PbeInputData& in) { in.reference_data[5].stage = "B"; },
         "参比制剂的数据与声明的设计不符：批次 R1 的容器 2 在阶段 B 有不止一个测量值" + per_stage},
    };
    // The unchanged two-stage input must succeed, so each staged failure comes from its change
    // alone.
    ASSERT_TRUE(calculate_pbe_core(two_stages()).result);
    for (const Case& c : staged) {
        PbeInputData in = two_stages();
        c.change(in);
        EXPECT_EQ(calculate_pbe_core(in).error, c.text) << c.name;
    }
}

TEST(PbeMeanSquares, GroupByBatchAndContainerAcrossStages) {
    // Same batch and container at two stages: one group. Container 1 in two batches: two groups.
    const std::vector<PbeMeasurement> data = {m("A", 1, 2.0, "B"), m("A", 1, 8.0, "E"), m("B", 1, 4.0, "B"),
                                              m("B", 1, 4.0, "E")};
    std::vector<double> ln;
    for (const auto& x : data) ln.push_back(std::log(x.measurement));
    // Group means ln 4 and ln 4 equal the grand mean: nothing between, all within.
    EXPECT_NEAR(between_mean_square(data, ln, 2, 1, 2), 0.0, 1e-15);
    const double d = std::log(2.0);  // deviation of ln 2 and ln 8 from ln 4
    // Two deviations of ln 2 give a sum of squares of 2 d², divided by 2 here.
    EXPECT_NEAR(within_mean_square(data, ln, 2, 1, 2), (2 * d * d) / 2.0, 1e-15);
    // The key joins batch and container with an underscore, and a negative container keeps its
    // minus sign.
    EXPECT_EQ(group_key(m("B1", 3, 1.0)), "B1_3");
    EXPECT_EQ(group_key(m("B1", -3, 1.0)), "B1_-3");
}

TEST(PbeMeanSquares, DoNotDependOnTheOrderOfTheMeasurements) {
    const Json fixture = testing::read_fixture("worked_cases.json");
    PbeInputData in = decode<PbeInputData>(fixture.at("cases").at(0).at("input"));
    const PbeResult base = *calculate_pbe_core(in).result;
    // The fixed seed keeps the shuffles reproducible.
    std::mt19937 rng(7);
    for (int round = 0; round < 3; ++round) {
        std::shuffle(in.reference_data.begin(), in.reference_data.end(), rng);
        std::shuffle(in.test_data.begin(), in.test_data.end(), rng);
        const PbeResult r = *calculate_pbe_core(in).result;
        for (auto [a, b] : {std::pair{r.MSBR, base.MSBR}, {r.MSWR, base.MSWR}, {r.MSBT, base.MSBT},
                            {r.MSWT, base.MSWT}, {r.HetaR, base.HetaR}, {r.HetaT, base.HetaT}})
            EXPECT_NEAR(a, b, 1e-13 * std::fabs(b));
        EXPECT_EQ(r.isEquivalent, base.isEquivalent);
        EXPECT_EQ(r.scaleType, base.scaleType);
    }
}

TEST(PbeMeanSquares, DegenerateDesignsGiveZero) {
    const std::vector<PbeMeasurement> one = {m("A", 1, 2.0), m("A", 1, 3.0)};
    const std::vector<double> ln = {std::log(2.0), std::log(3.0)};
    EXPECT_EQ(between_mean_square(one, ln, 2, 1, 1), 0.0);  // one batch with one container
    EXPECT_EQ(within_mean_square(one, ln, 1, 1, 1), 0.0);   // one stage
    // With two stages the spread between 2 and 3 counts as within-group.
    EXPECT_GT(within_mean_square(one, ln, 2, 1, 1), 0.0);
}

TEST(PbeCalculation, SingleStageHasNoWithinTermsAndSigmaIsRootMsb) {
    const PbeResult r = *calculate_pbe_core(small_input()).result;
    EXPECT_EQ(r.MSWR, 0.0);
    EXPECT_EQ(r.MSWT, 0.0);
    // With no within terms, each sigma is exactly the square root of the between mean square.
    EXPECT_EQ(r.sigmaR, std::sqrt(r.MSBR));
    EXPECT_EQ(r.sigmaT, std::sqrt(r.MSBT));
    for (const PbeIntermediate* x : {&r.intermediateRef, &r.intermediateCon}) {
        EXPECT_EQ(x->E2, 0.0);
        EXPECT_EQ(x->H2, 0.0);
        EXPECT_EQ(x->U2, 0.0);
        // Positive zeros, not -0 from -(S - 1).
        EXPECT_FALSE(std::signbit(x->E4s) || std::signbit(x->E4c) || std::signbit(x->H4s) || std::signbit(x->H4c));
        EXPECT_EQ(x->E4s + x->E4c + x->H4s + x->H4c + x->U4s + x->U4c, 0.0);
    }
}

TEST(PbeCalculation, SwappingTheProductsKeepsHdForTheOppositeDelta) {
    PbeInputData in = small_input();
    const PbeResult a = *calculate_pbe_core(in).result;
    // Same spread, mirrored means: every test value moved by the same factor below the reference.
    for (auto& x : in.test_data) x.measurement = x.measurement * std::exp(-2 * a.intermediateRef.delta);
    const PbeResult b = *calculate_pbe_core(in).result;
    // Multiplying by exp(-2 delta) lowers each ln test value by 2 delta, so the test mean moves
    // from delta above the reference to delta below it. The spreads are unchanged, and HD stays
    // the same.
    EXPECT_NEAR(b.intermediateRef.delta, -a.intermediateRef.delta, 1e-14);
    EXPECT_NEAR(b.intermediateRef.HD, a.intermediateRef.HD, 1e-14);
}

}  // namespace
}  // namespace orlune::pbe

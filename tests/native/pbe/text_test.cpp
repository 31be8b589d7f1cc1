// Number texts and the texts of the decision steps.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "pbe/calculator.hpp"
#include "pbe/number_text.hpp"
#include "pbe/steps.hpp"

namespace orlune::pbe {
namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// The next double above 0.1: it prints as 0.100000 at six decimals, yet still counts as above the
// 0.1 threshold.
const double kAbove = std::nextafter(0.1, 1.0);  // 0.10000000000000002

TEST(PbeNumberText, SixDecimalsCorrectlyRounded) {
    // Expected texts from Python's f"{x:.6f}" (correctly rounded from the exact binary value).
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {5e-07, "0.000000"},          {1.0000005, "1.000001"},     {0.1234565, "0.123456"},
        {-0.0043214999, "-0.004321"}, {-4e-07, "-0.000000"},       {0.1, "0.100000"},
        {2.0, "2.000000"},            {123456.7890125, "123456.789012"},
        {1e20, "100000000000000000000.000000"}, {kNaN, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixed6(c.x), c.text) << c.x;
}

// plain_decimal gives the shortest digits that read back as the same double, never an exponent.
// 1e21 is written out in full, 1.5e-7 becomes 0.00000015, and integral values get no decimal
// point.
TEST(PbeNumberText, PlainDecimalIsShortestWithoutExponent) {
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0.0, "0"}, {-0.0, "-0"}, {3.0, "3"}, {-0.5, "-0.5"}, {-0.0000001, "-0.0000001"},
        {0.1, "0.1"}, {1e21, "1000000000000000000000"}, {1.5e-7, "0.00000015"}, {kNaN, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(plain_decimal(c.x), c.text) << c.x;
}

// Reference scaling holds only when σR is strictly above 0.1. Exactly 0.1, zero and NaN all take
// the constant scale. The text prints σR with fixed6 and picks ≤ or > from the choice, so kAbove
// reads "0.100000 > 0.1".
TEST(PbeDecision, ScaleChoiceAndStepThreeText) {
    const struct {
        double sigma_r;
        bool reference;
        const char* text;
    } cases[] = {
        {0.1, false, "σR = 0.100000 ≤ 0.1"},  // exactly σT0: constant-scaled
        {kAbove, true, "σR = 0.100000 > 0.1"},
        {0.123456, true, "σR = 0.123456 > 0.1"},
        {0.0, false, "σR = 0.000000 ≤ 0.1"},
        {kNaN, false, "σR = NaN ≤ 0.1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_reference_scaled(c.sigma_r), c.reference) << c.text;
        EXPECT_EQ(scale_description(c.sigma_r, is_reference_scaled(c.sigma_r)), c.text);
    }
}

// Equivalence holds when Hη ≤ 0, including -0.0. The smallest subnormal, 5e-324, is above 0 and
// fails even though it prints as 0.000000. NaN fails and is shown with ">".
TEST(PbeDecision, VerdictAndStepFiveText) {
    const struct {
        const char* scale;
        double heta;
        bool equivalent;
        const char* text;
    } cases[] = {
        {"Constant", -0.0043214999, true, "使用Constant标度, Hη = -0.004321 ≤ 0"},
        {"Reference", 0.0, true, "使用Reference标度, Hη = 0.000000 ≤ 0"},
        {"Reference", -0.0, true, "使用Reference标度, Hη = -0.000000 ≤ 0"},
        {"Constant", 5e-324, false, "使用Constant标度, Hη = 0.000000 > 0"},
        {"Reference", 0.0125, false, "使用Reference标度, Hη = 0.012500 > 0"},
        {"Constant", kNaN, false, "使用Constant标度, Hη = NaN > 0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_equivalent(c.heta), c.equivalent) << c.text;
        EXPECT_EQ(decision_description(c.scale, c.heta), c.text);
    }
}

// Step five's description uses the Hη argument passed here (0.0), not r.HetaR. Its verdict text
// follows r.isEquivalent. The NaN HetaR shows up as a null result in step four.
TEST(PbeSteps, FiveStepsWithTheirLabelsAndVerdictText) {
    PbeResult r;
    r.scaleType = "Constant";
    r.sigmaR = 0.1;
    r.isEquivalent = true;
    r.HetaR = kNaN;
    const auto steps = explained_steps(r, 0.0);
    ASSERT_EQ(steps.size(), 5u);
    const char* names[] = {"数据预处理", "计算MSB和MSW", "计算σR和σT", "计算线性点估计和置信区间", "等效性判定"};
    const std::size_t counts[] = {4, 4, 3, 8, 1};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(steps[i].stepNumber, i + 1);
        EXPECT_EQ(steps[i].name, names[i]);
        EXPECT_EQ(steps[i].results.size(), counts[i]);
    }
    EXPECT_EQ(steps[2].description, "σR = 0.100000 ≤ 0.1");
    EXPECT_EQ(steps[4].description, "使用Constant标度, Hη = 0.000000 ≤ 0");
    EXPECT_EQ(steps[4].results.at(0).second, "生物等效");
    EXPECT_TRUE(steps[3].results.at(3).second.is_null());  // HetaR NaN
    EXPECT_EQ(steps[3].results.at(7).first, "θP×σT0²");
    // Compared exactly, so the order of operations that produces this product must not change.
    EXPECT_EQ(steps[3].results.at(7).second.get<double>(), 0.020891000000000007);
    // Flipping only the flag flips the verdict text even though Hη is NaN, so the verdict entry
    // comes from isEquivalent alone.
    r.isEquivalent = false;
    EXPECT_EQ(explained_steps(r, kNaN)[4].results.at(0).second, "不满足生物等效");
}

}  // namespace
}  // namespace orlune::pbe

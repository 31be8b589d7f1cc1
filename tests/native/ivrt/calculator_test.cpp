#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ivrt/calculator.hpp"
#include "app/treatment_label.hpp"

namespace orlune::ivrt {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

IvrtRawRow row(int id, std::string treat, std::vector<double> t, std::vector<double> q,
               std::optional<double> area = std::nullopt) {
    return IvrtRawRow{id, std::move(treat), std::move(t), std::move(q), area};
}

// A cell at times 0 and 1 whose fitted slope is exactly `slope` (x = 0, 1; y = 0, slope).
IvrtRawRow cell_with_slope(int id, std::string treat, double slope) {
    return row(id, std::move(treat), {0, 1}, {0, slope});
}

std::string failure_of(const std::vector<IvrtRawRow>& rows) {
    auto out = calculate_ivrt_core(rows);
    if (auto* f = std::get_if<Failure>(&out)) return f->text;
    return "(no failure)";
}

IvrtResult result_of(const std::vector<IvrtRawRow>& rows) {
    auto out = calculate_ivrt_core(rows);
    if (auto* f = std::get_if<Failure>(&out)) ADD_FAILURE() << f->text;
    return std::get<IvrtResult>(std::move(out));
}

std::vector<IvrtRawRow> cells(int n, const std::string& treat, double slope, int first_id) {
    std::vector<IvrtRawRow> out;
    for (int i = 0; i < n; ++i) out.push_back(cell_with_slope(first_id + i, treat, slope + 0.01 * i));
    return out;
}

std::vector<IvrtRawRow> concat(std::vector<IvrtRawRow> a, const std::vector<IvrtRawRow>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(IvrtRegression, ExactLinesAndFlatRelease) {
    // Release exactly 4.5 * sqrt(t): r^2 = 1, intercept 0.
    auto exact = std::get<IvrtRegression>(regress_cell(row(3, "r", {0, 1, 4, 9, 16}, {0, 4.5, 9, 13.5, 18})));
    EXPECT_EQ(exact.cell_id, 3);
    EXPECT_EQ(exact.treat, "R");
    EXPECT_NEAR(exact.slope, 4.5, 1e-12);
    EXPECT_NEAR(exact.intercept, 0.0, 1e-12);
    EXPECT_NEAR(exact.r_squared, 1.0, 1e-12);
    EXPECT_EQ(exact.n_points, 5u);

    // Release all equal to 10: no spread, r^2 is 0 and the slope 0.
    auto flat = std::get<IvrtRegression>(regress_cell(row(4, "T", {0.5, 1, 2, 4}, {10, 10, 10, 10})));
    EXPECT_NEAR(flat.slope, 0.0, 1e-12);
    EXPECT_NEAR(flat.intercept, 10.0, 1e-12);
    EXPECT_EQ(flat.r_squared, 0.0);
}

TEST(IvrtRegression, AreaScalesSlopeAndIntercept) {
    const std::vector<double> t{0.5, 1, 2, 3, 4}, q{3.1, 5.2, 8.0, 10.1, 11.7};
    auto one = std::get<IvrtRegression>(regress_cell(row(1, "T", t, q)));
    auto unit = std::get<IvrtRegression>(regress_cell(row(1, "T", t, q, 1.0)));
    auto two = std::get<IvrtRegression>(regress_cell(row(1, "T", t, q, 2.0)));
    EXPECT_EQ(one.slope, unit.slope);  // no area means 1.0
    EXPECT_NEAR(two.slope, one.slope / 2, 1e-12);
    EXPECT_NEAR(two.intercept, one.intercept / 2, 1e-12);
    EXPECT_NEAR(two.r_squared, one.r_squared, 1e-12);
}

TEST(IvrtMeanCv, SignedCvAndSingleCell) {
    std::vector<IvrtRegression> three{{1, "T", 2.0}, {2, "T", 4.0}, {3, "T", 6.0}};
    auto m = mean_and_cv(three);
    EXPECT_DOUBLE_EQ(m.mean, 4.0);
    EXPECT_DOUBLE_EQ(m.cv, 50.0);  // sd 2 / mean 4
    std::vector<IvrtRegression> negative{{1, "T", -2.0}, {2, "T", -4.0}, {3, "T", -6.0}};
    EXPECT_DOUBLE_EQ(mean_and_cv(negative).cv, -50.0);
    std::vector<IvrtRegression> zero_mean{{1, "T", -1.0}, {2, "T", 1.0}};
    EXPECT_EQ(mean_and_cv(zero_mean).cv, 0.0);
    std::vector<IvrtRegression> single{{1, "T", 3.0}};
    EXPECT_TRUE(std::isnan(mean_and_cv(single).cv));
}

TEST(IvrtSort, NaNLastInfinitiesInOrderTiesStable) {
    std::vector<IvrtSlopeRatio> ratios;
    for (double r : {kNaN, 1.0, kInf, -kInf, kNaN, 0.0, -0.0, 0.5})
        ratios.push_back({1, 2, 0, 0, r});
    const auto sorted = sorted_ratio_values(ratios);
    ASSERT_EQ(sorted.size(), 8u);
    EXPECT_EQ(sorted[0], -kInf);
    // 0.0 and -0.0 compare equal: generation order kept.
    EXPECT_EQ(sorted[1], 0.0);
    EXPECT_FALSE(std::signbit(sorted[1]));
    EXPECT_TRUE(std::signbit(sorted[2]));
    EXPECT_EQ(sorted[3], 0.5);
    EXPECT_EQ(sorted[4], 1.0);
    EXPECT_EQ(sorted[5], kInf);
    EXPECT_TRUE(std::isnan(sorted[6]));
    EXPECT_TRUE(std::isnan(sorted[7]));
}

TEST(IvrtPass, BoundsAreInclusiveOnPercentages) {
    const double just_above_upper = std::nextafter(133.33, 200.0);
    const double just_below_lower = std::nextafter(75.0, 0.0);
    struct Case {
        double lower, upper;
        bool pass;
    } cases[] = {
        {75.0, 133.33, true},   {just_below_lower, 100, false}, {100, just_above_upper, false},
        {kNaN, 100, false},     {80, kNaN, false},              {-kInf, 100, false},
        {80, kInf, false},
    };
    for (const Case& c : cases) EXPECT_EQ(interval_passes(c.lower, c.upper), c.pass) << c.lower << " " << c.upper;
}

// 3 x 3 cells give ranks 1 and 9: the interval is the smallest and the largest ratio.
// Reference slopes are all exactly 1, so each ratio is the test slope itself.
TEST(IvrtPass, RatiosExactlyAtTheLimitsPass) {
    // 0.75 * 100 is exactly 75; 1.3333000000000002 * 100 is exactly 133.33 (checked in Python),
    // while the next double above gives 133.33000000000004.
    const double at_upper = 1.3333000000000002;
    const double above_upper = std::nextafter(at_upper, 2.0);
    struct Case {
        double low, high;
        bool pass;
    } cases[] = {
        {0.75, at_upper, true},
        {std::nextafter(0.75, 0.0), at_upper, false},
        {0.75, above_upper, false},
        {0.75, 1.3333, true},  // 133.32999999999998
    };
    for (const Case& c : cases) {
        std::vector<IvrtRawRow> rows{cell_with_slope(1, "T", c.low), cell_with_slope(2, "T", 1.0),
                                     cell_with_slope(3, "T", c.high)};
        for (int i = 0; i < 3; ++i) rows.push_back(cell_with_slope(10 + i, "R", 1.0));
        const IvrtResult r = result_of(rows);
        EXPECT_EQ(r.stage1.lower_rank, 1u);
        EXPECT_EQ(r.stage1.upper_rank, 9u);
        EXPECT_EQ(r.stage1.ci90_lower, c.low);
        EXPECT_EQ(r.stage1.ci90_upper, c.high);
        EXPECT_EQ(r.stage1.pass, c.pass) << c.low << " " << c.high;
        EXPECT_EQ(r.final_pass, c.pass);
    }
}

TEST(IvrtCore, RatiosTestOuterReferenceInner) {
    std::vector<IvrtRawRow> rows{cell_with_slope(5, "R", 2.0), cell_with_slope(1, "T", 1.0),
                                 cell_with_slope(6, "R", 4.0), cell_with_slope(2, "T", 3.0),
                                 cell_with_slope(3, "t", 8.0), cell_with_slope(7, "r", 1.0)};
    const IvrtResult r = result_of(rows);
    ASSERT_EQ(r.slope_ratios.size(), 9u);
    const int expect_cells[9][2] = {{1, 5}, {1, 6}, {1, 7}, {2, 5}, {2, 6}, {2, 7}, {3, 5}, {3, 6}, {3, 7}};
    const double expect_ratio[9] = {0.5, 0.25, 1.0, 1.5, 0.75, 3.0, 4.0, 2.0, 8.0};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(r.slope_ratios[i].test_cell, expect_cells[i][0]);
        EXPECT_EQ(r.slope_ratios[i].ref_cell, expect_cells[i][1]);
        EXPECT_EQ(r.slope_ratios[i].ratio, expect_ratio[i]);
    }
    EXPECT_EQ(r.sorted_ratios, (std::vector<double>{0.25, 0.5, 0.75, 1.0, 1.5, 2.0, 3.0, 4.0, 8.0}));
    EXPECT_EQ(r.test_slopes[2].treat, "T");
    EXPECT_EQ(r.ref_slopes[2].treat, "R");
    EXPECT_FALSE(r.stage2);
    EXPECT_EQ(r.method, "Mann-Whitney U");
}

TEST(IvrtCore, OneTestCellAgainstThirtyNineReferences) {
    auto rows = concat(cells(1, "T", 1.0, 1), cells(39, "R", 1.0, 100));
    const IvrtResult r = result_of(rows);
    EXPECT_EQ(r.stage1.lower_rank, 1u);
    EXPECT_EQ(r.stage1.upper_rank, 39u);
    EXPECT_EQ(r.stage1.n_ratios, 39u);
    EXPECT_TRUE(std::isnan(r.test_cv));
    EXPECT_EQ(failure_of(concat(cells(1, "T", 1.0, 1), cells(38, "R", 1.0, 100))),
              "样本量 (n_test=1, n_ref=38) 不足以计算90%置信区间");
}

// Failure texts in the order the conditions are tested.
TEST(IvrtCore, FailurePrecedence) {
    const IvrtRawRow good_t = cell_with_slope(1, "T", 1.0);
    const IvrtRawRow good_r = cell_with_slope(2, "R", 1.0);
    const IvrtRawRow mismatch = row(7, "T", {1}, {1, 2});
    const IvrtRawRow one_point = row(8, "T", {1}, {1});
    const IvrtRawRow equal_times = row(9, "T", {4, 4, 4}, {1, 2, 3});
    auto as_ref = [](IvrtRawRow r) {
        r.treat = "R";
        return r;
    };
    struct Case {
        const char* name;
        std::vector<IvrtRawRow> rows;
        std::string text;
    } cases[] = {
        {"labels that are neither", {row(1, "X", {1, 2}, {1, 2}), row(2, " T", {1, 2}, {1, 2}), row(3, "Test", {1, 2}, {1, 2})},
         "受试制剂(T)数据为空"},
        {"only references", {good_r}, "受试制剂(T)数据为空"},
        {"only tests, even faulty ones", {good_t, mismatch}, "参比制剂(R)数据为空"},
        {"lengths differ before too few points", {good_r, mismatch, one_point},
         "扩散池 7 的时间点数量(1)与释放量数量(2)不匹配"},
        {"too few points", {good_r, one_point, mismatch}, "扩散池 8 的数据点不足(至少需要2个)"},
        {"zero determinant", {good_r, good_t, equal_times}, "线性回归分母为零，数据可能有问题"},
        {"faulty test cell before faulty reference cell", {as_ref(one_point), good_t, equal_times},
         "线性回归分母为零，数据可能有问题"},
        {"faulty reference cell", {good_t, as_ref(mismatch)}, "扩散池 7 的时间点数量(1)与释放量数量(2)不匹配"},
        {"too few cells after sound fits", concat(cells(2, "T", 1.0, 1), cells(2, "R", 1.0, 10)),
         "样本量 (n_test=2, n_ref=2) 不足以计算90%置信区间"},
        {"negative cell id", {good_r, row(-1, "t", {}, {})}, "扩散池 -1 的数据点不足(至少需要2个)"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_of(c.rows), c.text) << c.name;
}

// Degenerate numbers are computed on, not rejected; nothing may be undefined behaviour.
TEST(IvrtCore, DegenerateInputComputesOn) {
    std::vector<IvrtRawRow> rows{
        row(1, "T", {0, 1, 4, 9}, {10, 10, 10, 10}),  // slope exactly 0: 0/0 against a zero reference
        row(2, "T", {-1, 1, 4}, {1, 2, 3}),           // negative time: undefined sums
        row(3, "T", {0, 1, 4}, {1, 2, 3}, 0.0),       // area 0: infinite release per area
        row(4, "R", {0, 1, 4, 9}, {10, 10, 10, 10}),  // reference slope exactly 0
        row(5, "R", {0, 1, 4}, {0, 1, 2}),
        row(6, "R", {0, 1, 4}, {0, 2, 4}, -2.0),
    };
    const IvrtResult r = result_of(rows);
    ASSERT_EQ(r.sorted_ratios.size(), 9u);
    EXPECT_TRUE(std::isnan(r.slope_ratios[0].ratio));  // 0 / 0
    bool seen_nan = false;
    for (double v : r.sorted_ratios) {
        if (std::isnan(v)) seen_nan = true;
        else EXPECT_FALSE(seen_nan) << "a number after an undefined ratio";
    }
    EXPECT_TRUE(std::isnan(r.stage1.ci90_upper));
    EXPECT_FALSE(r.stage1.pass);
    EXPECT_FALSE(r.final_pass);
}

}  // namespace
}  // namespace orlune::ivrt

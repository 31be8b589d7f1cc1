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

    // Release all equal: no spread, r^2 is 0 and the slope exactly 0 (rounding would leave ~1e-16).
    auto flat = std::get<IvrtRegression>(regress_cell(row(4, "T", {0.5, 1, 2, 4}, {10.1, 10.1, 10.1, 10.1})));
    EXPECT_EQ(flat.slope, 0.0);
    EXPECT_NEAR(flat.intercept, 10.1, 1e-12);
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

// Inclusive limits, where a figure within rounding (1e-12 relative) of a limit counts as on it.
TEST(IvrtPass, BoundsAreInclusiveUpToRounding) {
    struct Case {
        double lower, upper;
        bool pass;
    } cases[] = {
        {75.0, 133.33, true},
        {std::nextafter(75.0, 0.0), std::nextafter(133.33, 200.0), true},
        {74.99999999999993, 133.33000000000015, true},
        {75.0 * (1 - 2e-12), 100, false},
        {100, 133.33 * (1 + 2e-12), false},
        {74.99, 100, false},
        {74.9999, 100, false},
        {100, 133.331, false},
        {kNaN, 100, false},
        {80, kNaN, false},
        {-kInf, 100, false},
        {80, kInf, false},
    };
    for (const Case& c : cases) EXPECT_EQ(interval_passes(c.lower, c.upper), c.pass) << c.lower << " " << c.upper;
}

// 3 x 3 cells give ranks 1 and 9: the interval is the smallest and the largest ratio.
// Reference slopes are all exactly 1, so each ratio is the test slope itself.
TEST(IvrtPass, RatiosAtTheLimitsPass) {
    // 0.75 * 100 is exactly 75; 1.3333000000000002 * 100 is exactly 133.33, 1.3333 * 100 is
    // 133.32999999999998 and the next double above 1.3333000000000002 gives 133.33000000000004.
    const double at_upper = 1.3333000000000002;
    struct Case {
        double low, high;
        bool pass;
    } cases[] = {
        {0.75, at_upper, true},
        {0.75, 1.3333, true},
        {std::nextafter(0.75, 0.0), std::nextafter(at_upper, 2.0), true},
        {0.7499, at_upper, false},
        {0.75, 1.3334, false},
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

// Cells releasing exactly slope x sqrt(t) at 0.5, 1, 2, 4 and 6 h. The fits round, so an interval
// end that is exactly 75 % or 133.33 % in real arithmetic comes out a little beside it; it still
// passes. Expected figures from tests/native/ivrt/derive/derive_limits.py.
TEST(IvrtLimits, IntervalOnTheLimitPassesFromFittedSlopes) {
    const std::vector<double> times{0.5, 1, 2, 4, 6};
    auto root_time_cell = [&](int id, const char* treat, double slope) {
        std::vector<double> q;
        for (double t : times) q.push_back(slope * std::sqrt(t));
        return row(id, treat, times, q);
    };
    auto product = [&](const char* treat, std::vector<double> slopes) {
        std::vector<IvrtRawRow> out;
        for (std::size_t i = 0; i < slopes.size(); ++i) out.push_back(root_time_cell(static_cast<int>(i) + 1, treat, slopes[i]));
        return out;
    };
    struct Case {
        const char* name;
        std::vector<double> test, ref;
        std::uint64_t lower_rank, upper_rank;
        double lower_pct, upper_pct;  // in real arithmetic
        bool pass;
    } cases[] = {
        {"six by six, exactly [75, 133] %", {6, 7.5, 9, 11, 13.3, 14}, std::vector<double>(6, 10), 8, 29, 75, 133, true},
        {"lower end exactly 75 %", {7.5, 9, 11}, std::vector<double>(3, 10), 1, 9, 75, 110, true},
        {"upper end exactly 133.33 %", {5, 6.5, 8.66645}, std::vector<double>(3, 6.5), 1, 9, 76.92307692307692, 133.33, true},
        {"lower end 74.99 %", {7.499, 9, 11}, std::vector<double>(3, 10), 1, 9, 74.99, 110, false},
        {"upper end 133.331 %", {5, 6.5, 8.666515}, std::vector<double>(3, 6.5), 1, 9, 76.92307692307692, 133.331, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const IvrtResult r = result_of(concat(product("T", c.test), product("R", c.ref)));
        EXPECT_EQ(r.stage1.lower_rank, c.lower_rank);
        EXPECT_EQ(r.stage1.upper_rank, c.upper_rank);
        EXPECT_NEAR(r.stage1.ci90_lower_pct, c.lower_pct, 1e-13 * c.lower_pct);
        EXPECT_NEAR(r.stage1.ci90_upper_pct, c.upper_pct, 1e-13 * c.upper_pct);
        EXPECT_EQ(r.stage1.pass, c.pass);
        EXPECT_EQ(r.final_pass, c.pass);
    }
    // The cases are worth having only while rounding puts the figures beside the limits: the
    // six-by-six interval computes to 74.99999999999993 % (the figure that failed before), and the
    // upper end of 133.33 % to 133.33000000000015 %.
    EXPECT_LT(result_of(concat(product("T", cases[0].test), product("R", cases[0].ref))).stage1.ci90_lower_pct, 75.0);
    EXPECT_GT(result_of(concat(product("T", cases[2].test), product("R", cases[2].ref))).stage1.ci90_upper_pct, 133.33);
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

const std::string kEqualTimes9 =
    "受试制剂(T)扩散池 9：线性回归分母为零，数据可能有问题(各时间点的平方根相同或几乎相同)；请检查该扩散池的时间点";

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
        {"zero determinant", {good_r, good_t, equal_times}, kEqualTimes9},
        {"faulty test cell before faulty reference cell", {as_ref(one_point), good_t, equal_times}, kEqualTimes9},
        {"faulty reference cell", {good_t, as_ref(mismatch)}, "扩散池 7 的时间点数量(1)与释放量数量(2)不匹配"},
        {"too few cells after sound fits", concat(cells(2, "T", 1.0, 1), cells(2, "R", 1.0, 10)),
         "样本量 (n_test=2, n_ref=2) 不足以计算90%置信区间"},
        {"negative cell id", {good_r, row(-1, "t", {}, {})}, "扩散池 -1 的数据点不足(至少需要2个)"},
    };
    for (const Case& c : cases) EXPECT_EQ(failure_of(c.rows), c.text) << c.name;
}

// A cell that cannot give a release rate stops the comparison with a text naming the cell and its
// product: no interval is ever formed around it. Each case is one faulty cell among sound 6 x 6.
TEST(IvrtCore, BrokenCellsFailInsteadOfAVerdict) {
    const std::vector<double> t{0.5, 1, 2, 4, 6}, q{3, 5, 8, 11, 13};
    struct Case {
        const char* name;
        IvrtRawRow cell;
        std::string text;
    } cases[] = {
        {"negative time", row(3, "T", {-1, 1, 2, 4, 6}, q),
         "受试制剂(T)扩散池 3的第 1 个时间点为负数(-1)，时间不能小于 0；请检查该扩散池的时间数据"},
        {"infinite time", row(3, "t", {0.5, 1, kInf, 4, 6}, q),
         "受试制剂(T)扩散池 3的第 3 个时间点不是有效数值；请检查该扩散池的时间数据"},
        {"undefined release", row(4, "R", t, {3, 5, 8, 11, kNaN}),
         "参比制剂(R)扩散池 4的第 5 个释放量不是有效数值；请检查该扩散池的释放量数据"},
        {"area 0", row(3, "T", t, q, 0.0), "受试制剂(T)扩散池 3的扩散面积(0)必须是大于 0 的有限数值；请检查面积数据"},
        {"negative area", row(4, "r", t, q, -1.0),
         "参比制剂(R)扩散池 4的扩散面积(-1)必须是大于 0 的有限数值；请检查面积数据"},
        {"infinite area", row(4, "R", t, q, kInf),
         "参比制剂(R)扩散池 4的扩散面积(inf)必须是大于 0 的有限数值；请检查面积数据"},
        {"equal times, D rounded to 3.6e-15", row(3, "T", {2, 2, 2}, {1, 2, 3}),
         "受试制剂(T)扩散池 3：线性回归分母为零，数据可能有问题(各时间点的平方根相同或几乎相同)；请检查该扩散池的时间点"},
        {"times equal to rounding", row(4, "R", {1, 1, 1, 1.0000001}, {1, 2, 3, 4}),
         "参比制剂(R)扩散池 4：线性回归分母为零，数据可能有问题(各时间点的平方根相同或几乎相同)；请检查该扩散池的时间点"},
        {"release beyond the double range per area", row(3, "T", t, {1, 1e308, 1e308, 1e308, 1e308}, 1e-10),
         "受试制剂(T)扩散池 3的回归结果超出数值范围(数值过大或面积过小)；请检查该扩散池的数据"},
        {"falling test release", cell_with_slope(3, "t", -2.0),
         "受试制剂(T)扩散池 3的释放速率(斜率)为负数(-2)，累积释放量随时间下降；请检查该扩散池的释放量数据"},
        {"falling reference release", row(4, "R", t, {13, 11, 8, 5, 3}),
         "参比制剂(R)扩散池 4的释放速率(斜率)为负数(-5.750812630290551)，累积释放量随时间下降；请检查该扩散池的释放量数据"},
        {"flat reference", row(4, "R", t, {10.1, 10.1, 10.1, 10.1, 10.1}),
         "参比制剂(R)扩散池 4的释放速率(斜率)为 0，无法计算斜率比；请检查该扩散池的数据"},
        {"ratio beyond the double range", row(4, "R", {0, 1}, {0, 1e-310}),
         "受试制剂(T)扩散池 1 与参比制剂(R)扩散池 4 的斜率比超出数值范围；请检查这两个扩散池的数据"},
        {"a test cell twice", cell_with_slope(2, "t", 1.0),
         "受试制剂(T)中扩散池编号 2 出现了 2 次；同一制剂的扩散池编号不能重复，请检查扩散池编号"},
        {"a reference cell twice", cell_with_slope(5, "R", 1.0),
         "参比制剂(R)中扩散池编号 5 出现了 2 次；同一制剂的扩散池编号不能重复，请检查扩散池编号"},
    };
    for (const Case& c : cases) {
        // Test cells 1..6 and reference cells 1..6 (one id in both products is fine); the case's
        // cell takes the place of the cell with its id and product, or is added.
        std::vector<IvrtRawRow> rows = concat(cells(6, "T", 1.0, 1), cells(6, "R", 1.0, 1));
        const bool test = product_of_label(c.cell.treat) == Product::Test;
        const bool duplicate = std::string(c.name).find("twice") != std::string::npos;
        if (duplicate)
            rows.push_back(c.cell);
        else
            rows[(test ? 0 : 6) + static_cast<std::size_t>(c.cell.cell_id - 1)] = c.cell;
        EXPECT_EQ(failure_of(rows), c.text) << c.name;
    }
    // Every cell falling: each ratio of two negative slopes is positive and would pass.
    EXPECT_EQ(failure_of(concat(cells(6, "T", -1.0, 1), cells(6, "R", -1.0, 1))),
              "受试制剂(T)扩散池 1的释放速率(斜率)为负数(-1)，累积释放量随时间下降；请检查该扩散池的释放量数据");
    // A flat test cell has slope 0 and takes part (its ratios are 0).
    auto flat = concat(cells(6, "T", 1.0, 1), cells(6, "R", 1.0, 1));
    flat[0] = row(1, "T", t, {10.1, 10.1, 10.1, 10.1, 10.1});
    EXPECT_EQ(result_of(flat).test_slopes[0].slope, 0.0);
    // The same id in both products, and an id that repeats among the ignored labels, are fine.
    auto rows = concat(cells(6, "T", 1.0, 1), cells(6, "R", 1.0, 1));
    rows.push_back(cell_with_slope(1, "X", 1.0));
    rows.push_back(cell_with_slope(1, "X", 1.0));
    EXPECT_TRUE(std::holds_alternative<IvrtResult>(calculate_ivrt_core(rows)));
}

// The ratio list is bounded before any fit: 316 x 316 cells still run, 317 x 316 are refused.
TEST(IvrtCore, RatioListIsBounded) {
    EXPECT_FALSE(too_many_ratios(316, 316).has_value());
    EXPECT_FALSE(too_many_ratios(1, 100'000).has_value());
    EXPECT_TRUE(too_many_ratios(1, 100'001).has_value());
    EXPECT_TRUE(too_many_ratios(std::uint64_t{1} << 32, std::uint64_t{1} << 32).has_value());  // the product overflows
    auto rows = concat(cells(3000, "T", 1.0, 1), cells(3000, "R", 1.0, 1));
    rows[0].time_points = {1, 1};  // refused before any fit
    EXPECT_EQ(failure_of(rows), "受试制剂 3000 个扩散池 × 参比制剂 3000 个扩散池的斜率比超过 100000 个的上限；请减少扩散池数量后重试");
    const IvrtResult r = result_of(concat(cells(316, "T", 1.0, 1), cells(316, "R", 1.0, 1)));
    EXPECT_EQ(r.stage1.n_ratios, 99'856u);
}

}  // namespace
}  // namespace orlune::ivrt

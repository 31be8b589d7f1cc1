#include "ivrt/calculator.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "app/treatment_label.hpp"
#include "ivrt/ranks.hpp"
#include "stats/acceptance_limits.hpp"

namespace orlune::ivrt {
namespace {

constexpr double kDefaultArea = 1.0;
// The smallest |D| a fit accepts and the smallest |mean slope| that gets a CV: absolute,
// as the established results were computed with.
constexpr double kTiny = 1e-15;
// D = n·Sxx − Sx² loses its digits to cancellation: its rounding error is a few n·eps·n·Sxx
// whatever the unit of time, so equal times leave a D of that size (times [2, 2, 2] give 3.6e-15
// against n·Sxx = 18). A D within 16 n·eps of n·Sxx is taken as zero.
constexpr double kRelativeDenominator = 16 * std::numeric_limits<double>::epsilon();
constexpr double kLowestPct = 75.0;
constexpr double kHighestPct = 133.33;

RowRefs select_rows(const std::vector<IvrtRawRow>& rows, Product product) {
    RowRefs out;
    for (const IvrtRawRow& r : rows)
        if (product_of_label(r.treat) == product) out.push_back(&r);
    return out;
}

// Plain ascending order, with undefined values after every number and equal among themselves.
bool ratio_less(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

std::string product_name(Product p) { return p == Product::Test ? "受试制剂(T)" : "参比制剂(R)"; }

// "受试制剂(T)扩散池 3": the cell as the user finds it in the file (ids repeat across products).
std::string cell_name(const IvrtRawRow& row) {
    return product_name(product_of_label(row.treat)) + "扩散池 " + std::to_string(row.cell_id);
}

// The shortest text that reads back as the same double ("-1", "0.5", "1e+300", "nan").
std::string number_text(double v) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// The first value of a cell that no fit can use, or none.
std::optional<Failure> unusable_value(const IvrtRawRow& row) {
    const std::string cell = cell_name(row);
    if (row.area && !(std::isfinite(*row.area) && *row.area > 0))
        return Failure{cell + "的扩散面积(" + number_text(*row.area) + ")必须是大于 0 的有限数值；请检查面积数据"};
    for (std::size_t i = 0; i < row.time_points.size(); ++i) {
        const double t = row.time_points[i];
        if (!std::isfinite(t))
            return Failure{cell + "的第 " + std::to_string(i + 1) + " 个时间点不是有效数值；请检查该扩散池的时间数据"};
        if (t < 0)
            return Failure{cell + "的第 " + std::to_string(i + 1) + " 个时间点为负数(" + number_text(t) +
                           ")，时间不能小于 0；请检查该扩散池的时间数据"};
    }
    for (std::size_t i = 0; i < row.cumulative_release.size(); ++i)
        if (!std::isfinite(row.cumulative_release[i]))
            return Failure{cell + "的第 " + std::to_string(i + 1) + " 个释放量不是有效数值；请检查该扩散池的释放量数据"};
    return std::nullopt;
}

// Two cells of one product with the same id, or none.
std::optional<Failure> repeated_cell(const RowRefs& rows) {
    std::vector<std::int32_t> ids;
    ids.reserve(rows.size());
    for (const IvrtRawRow* r : rows) ids.push_back(r->cell_id);
    std::sort(ids.begin(), ids.end());
    for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
        if (ids[i] != ids[i + 1]) continue;
        std::size_t j = i;
        while (j < ids.size() && ids[j] == ids[i]) ++j;
        return Failure{product_name(product_of_label(rows.front()->treat)) + "中扩散池编号 " + std::to_string(ids[i]) +
                       " 出现了 " + std::to_string(j - i) + " 次；同一制剂的扩散池编号不能重复，请检查扩散池编号"};
    }
    return std::nullopt;
}

}  // namespace

RowRefs select_test_rows(const std::vector<IvrtRawRow>& rows) { return select_rows(rows, Product::Test); }
RowRefs select_reference_rows(const std::vector<IvrtRawRow>& rows) {
    return select_rows(rows, Product::Reference);
}

Outcome<IvrtRegression> regress_cell(const IvrtRawRow& row) {
    const std::size_t n = row.time_points.size();
    if (n != row.cumulative_release.size())
        return Failure{"扩散池 " + std::to_string(row.cell_id) + " 的时间点数量(" + std::to_string(n) +
                       ")与释放量数量(" + std::to_string(row.cumulative_release.size()) + ")不匹配"};
    if (n < 2) return Failure{"扩散池 " + std::to_string(row.cell_id) + " 的数据点不足(至少需要2个)"};
    if (auto bad = unusable_value(row)) return std::move(*bad);

    const double area = row.area.value_or(kDefaultArea);
    std::vector<double> x(n), y(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = std::sqrt(row.time_points[i]);
        y[i] = row.cumulative_release[i] / area;
    }
    double sx = 0, sy = 0, sxy = 0, sxx = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += x[i];
        sy += y[i];
        sxy += x[i] * y[i];
        sxx += x[i] * x[i];
    }
    const double nd = static_cast<double>(n);
    const double det = nd * sxx - sx * sx;
    if (!(std::fabs(det) >= kTiny) || std::fabs(det) <= kRelativeDenominator * nd * (nd * sxx))
        return Failure{cell_name(row) + "：线性回归分母为零，数据可能有问题(各时间点的平方根相同或几乎相同)；请检查该扩散池的时间点"};

    // Release without spread has slope 0 exactly; the formula would leave rounding noise (~1e-16)
    // that a reference cell would turn into a huge but finite ratio.
    bool flat = true;
    for (std::size_t i = 1; i < n && flat; ++i) flat = y[i] == y[0];
    const double slope = flat ? 0.0 : (nd * sxy - sx * sy) / det;
    const double intercept = (sy - sx * slope) / nd;
    const double mean_y = sy / nd;
    double ss_tot = 0, ss_res = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double d = y[i] - mean_y;
        ss_tot += d * d;
        const double r = y[i] - (x[i] * slope + intercept);
        ss_res += r * r;
    }
    const double r_squared = ss_tot > 0 ? 1.0 - ss_res / ss_tot : 0.0;
    if (!std::isfinite(slope) || !std::isfinite(intercept) || !std::isfinite(r_squared))
        return Failure{cell_name(row) + "的回归结果超出数值范围(数值过大或面积过小)；请检查该扩散池的数据"};
    // A cumulative release never falls; a falling one is a mistake in the data (columns swapped,
    // values entered in reverse), and two falling cells would give a positive, plausible ratio.
    if (slope < 0)
        return Failure{cell_name(row) + "的释放速率(斜率)为负数(" + number_text(slope) +
                       ")，累积释放量随时间下降；请检查该扩散池的释放量数据"};
    return IvrtRegression{row.cell_id, upper_label(row.treat), slope, intercept, r_squared,
                          static_cast<std::uint64_t>(n)};
}

Outcome<std::vector<IvrtRegression>> regress_cells(const RowRefs& rows) {
    std::vector<IvrtRegression> out;
    out.reserve(rows.size());
    for (const IvrtRawRow* row : rows) {
        auto fit = regress_cell(*row);
        if (auto* f = std::get_if<Failure>(&fit)) return std::move(*f);
        out.push_back(std::move(std::get<IvrtRegression>(fit)));
    }
    return out;
}

MeanCv mean_and_cv(const std::vector<IvrtRegression>& regressions) {
    const double m = static_cast<double>(regressions.size());
    double sum = 0;
    for (const auto& r : regressions) sum += r.slope;
    const double mean = sum / m;
    double ss = 0;
    for (const auto& r : regressions) ss += (r.slope - mean) * (r.slope - mean);
    const double cv = std::fabs(mean) > kTiny ? std::sqrt(ss / (m - 1.0)) / mean * 100.0 : 0.0;
    return {mean, cv};
}

std::vector<IvrtSlopeRatio> slope_ratios(const std::vector<IvrtRegression>& test,
                                         const std::vector<IvrtRegression>& ref) {
    std::vector<IvrtSlopeRatio> out;
    out.reserve(test.size() * ref.size());
    for (const auto& t : test)
        for (const auto& r : ref) out.push_back({t.cell_id, r.cell_id, t.slope, r.slope, t.slope / r.slope});
    return out;
}

std::vector<double> sorted_ratio_values(const std::vector<IvrtSlopeRatio>& ratios) {
    std::vector<double> out;
    out.reserve(ratios.size());
    for (const auto& r : ratios) out.push_back(r.ratio);
    std::stable_sort(out.begin(), out.end(), ratio_less);
    return out;
}

std::optional<Failure> too_many_ratios(std::uint64_t n_test, std::uint64_t n_ref) {
    std::uint64_t n = 0;
    if (!__builtin_mul_overflow(n_test, n_ref, &n) && n <= kMaxRatios) return std::nullopt;
    return Failure{"受试制剂 " + std::to_string(n_test) + " 个扩散池 × 参比制剂 " + std::to_string(n_ref) +
                   " 个扩散池的斜率比超过 " + std::to_string(kMaxRatios) + " 个的上限；请减少扩散池数量后重试"};
}

bool interval_passes(double lower_pct, double upper_pct) {
    return stats::meets_lower_limit(lower_pct, kLowestPct) && stats::meets_upper_limit(upper_pct, kHighestPct);
}

Outcome<IvrtResult> calculate_ivrt_core(const std::vector<IvrtRawRow>& rows) {
    const RowRefs test_rows = select_test_rows(rows);
    const RowRefs ref_rows = select_reference_rows(rows);
    if (test_rows.empty()) return Failure{"受试制剂(T)数据为空"};
    if (ref_rows.empty()) return Failure{"参比制剂(R)数据为空"};
    if (auto f = repeated_cell(test_rows)) return std::move(*f);
    if (auto f = repeated_cell(ref_rows)) return std::move(*f);
    if (auto f = too_many_ratios(test_rows.size(), ref_rows.size())) return std::move(*f);

    IvrtResult result;
    {
        auto fits = regress_cells(test_rows);
        if (auto* f = std::get_if<Failure>(&fits)) return std::move(*f);
        result.test_slopes = std::move(std::get<0>(fits));
    }
    {
        auto fits = regress_cells(ref_rows);
        if (auto* f = std::get_if<Failure>(&fits)) return std::move(*f);
        result.ref_slopes = std::move(std::get<0>(fits));
    }
    const MeanCv test = mean_and_cv(result.test_slopes);
    const MeanCv ref = mean_and_cv(result.ref_slopes);
    result.test_mean_slope = test.mean;
    result.test_cv = test.cv;
    result.ref_mean_slope = ref.mean;
    result.ref_cv = ref.cv;

    const std::uint64_t n_test = result.test_slopes.size();
    const std::uint64_t n_ref = result.ref_slopes.size();
    // The ranks depend on the counts only; settle them before building n_test x n_ref ratios.
    const std::optional<Ranks> ranks = ci90_ranks(n_test, n_ref);
    if (!ranks)
        return Failure{"样本量 (n_test=" + std::to_string(n_test) + ", n_ref=" + std::to_string(n_ref) +
                       ") 不足以计算90%置信区间"};

    // A ratio over a flat reference is not a number: no interval is formed around it.
    for (const IvrtRegression& r : result.ref_slopes)
        if (r.slope == 0)
            return Failure{"参比制剂(R)扩散池 " + std::to_string(r.cell_id) +
                           "的释放速率(斜率)为 0，无法计算斜率比；请检查该扩散池的数据"};
    result.slope_ratios = slope_ratios(result.test_slopes, result.ref_slopes);
    for (const IvrtSlopeRatio& r : result.slope_ratios)
        if (!std::isfinite(r.ratio))
            return Failure{"受试制剂(T)扩散池 " + std::to_string(r.test_cell) + " 与参比制剂(R)扩散池 " +
                           std::to_string(r.ref_cell) + " 的斜率比超出数值范围；请检查这两个扩散池的数据"};
    result.sorted_ratios = sorted_ratio_values(result.slope_ratios);

    IvrtStage& s = result.stage1;
    s.stage = 1;
    s.n_test = n_test;
    s.n_ref = n_ref;
    s.n_ratios = result.sorted_ratios.size();
    s.lower_rank = ranks->lower;
    s.upper_rank = ranks->upper;
    s.ci90_lower = result.sorted_ratios.at(ranks->lower - 1);
    s.ci90_upper = result.sorted_ratios.at(ranks->upper - 1);
    s.ci90_lower_pct = s.ci90_lower * 100.0;
    s.ci90_upper_pct = s.ci90_upper * 100.0;
    s.pass = interval_passes(s.ci90_lower_pct, s.ci90_upper_pct);
    result.final_pass = s.pass;
    return result;
}

}  // namespace orlune::ivrt

#include "ivrt/calculator.hpp"

#include <algorithm>
#include <cmath>

#include "app/treatment_label.hpp"
#include "ivrt/ranks.hpp"

namespace orlune::ivrt {
namespace {

constexpr double kDefaultArea = 1.0;
constexpr double kTiny = 1e-15;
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
    if (std::fabs(det) < kTiny) return Failure{"线性回归分母为零，数据可能有问题"};

    const double slope = (nd * sxy - sx * sy) / det;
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

bool interval_passes(double lower_pct, double upper_pct) {
    return kLowestPct <= lower_pct && upper_pct <= kHighestPct;
}

Outcome<IvrtResult> calculate_ivrt_core(const std::vector<IvrtRawRow>& rows) {
    const RowRefs test_rows = select_test_rows(rows);
    const RowRefs ref_rows = select_reference_rows(rows);
    if (test_rows.empty()) return Failure{"受试制剂(T)数据为空"};
    if (ref_rows.empty()) return Failure{"参比制剂(R)数据为空"};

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

    result.slope_ratios = slope_ratios(result.test_slopes, result.ref_slopes);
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

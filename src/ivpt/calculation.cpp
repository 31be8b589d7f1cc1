/*
 * Computes bioequivalence statistics for the AMT and Jmax endpoints. compute_ivpt prepares the
 * records, and decide_design classifies them as balanced or unbalanced from per-donor test and
 * reference counts. degenerate_reason then rejects designs lacking degrees of freedom before any
 * estimate is made. For each endpoint, compute_endpoint estimates within-reference variance from
 * per-donor reference means. It takes the log test/reference difference from paired donor means
 * when balanced, or from the donor regression when unbalanced, then derives intervals, the
 * reference-scaled bound and the conclusion. All results are dropped when sWR is not finite for an
 * endpoint.
 */
#include "ivpt/calculation.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <utility>

#include "ivpt/regression.hpp"
#include "ivpt/summaries.hpp"
#include "stats/acceptance_limits.hpp"
#include "stats/quantiles.hpp"

namespace orlune::ivpt {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using DonorMeans = std::vector<std::pair<std::int32_t, double>>;

// Records of one product, ordered by (donor, replicate); equal keys keep input order.
std::vector<std::size_t> product_order(const std::vector<PreparedRecord>& records, Product p) {
    std::vector<std::size_t> idx;
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].product == p) idx.push_back(i);
    // Stable sorting keeps records with equal donor and replicate in input order, so per-donor
    // sums are taken in a reproducible order.
    std::stable_sort(idx.begin(), idx.end(), [&](std::size_t a, std::size_t b) {
        const auto& ra = records[a];
        const auto& rb = records[b];
        return ra.donor != rb.donor ? ra.donor < rb.donor : ra.replicate < rb.replicate;
    });
    return idx;
}

// Mean log value of each donor over `order` (donors ascending); adds the squared deviations from
// those means to *ss when given.
DonorMeans mean_log_by_donor(const std::vector<PreparedRecord>& records, const std::vector<std::size_t>& order,
                             Endpoint e, double* ss = nullptr) {
    DonorMeans out;
    // Relies on `order` keeping each donor's records together, as product_order's sort does; a
    // donor split into two runs would yield two entries.
    for (std::size_t i = 0; i < order.size();) {
        const std::int32_t donor = records[order[i]].donor;
        std::size_t j = i;
        double sum = 0.0;
        while (j < order.size() && records[order[j]].donor == donor) sum += records[order[j++]].log_value(e);
        // j is always past i here, so the count is at least one.
        const double mean = sum / static_cast<double>(j - i);
        if (ss) {
            double dev = 0.0;
            for (std::size_t k = i; k < j; ++k) {
                const double d = records[order[k]].log_value(e) - mean;
                dev += d * d;
            }
            *ss += dev;
        }
        out.emplace_back(donor, mean);
        i = j;
    }
    return out;
}

double sgn(double x) {
    // NaN stays NaN; -0.0 gives -1 by its sign bit and +0.0 gives +1, so zero is never returned.
    if (std::isnan(x)) return kNaN;
    return std::signbit(x) ? -1.0 : 1.0;
}

// The values of a result whose test/reference difference is not estimated.
void leave_without_interval(IvptResult& r) {
    r.ihat = 0.0;
    r.test_mean = 0.0;
    r.ref_mean = 0.0;
    // A ratio of 1.0 and log 0.0 mean no difference; the interval fields below are NaN rather than
    // zero.
    r.point_est = 1.0;
    r.l_point_est = 0.0;
    r.ub = r.ci90_lower = r.ci90_upper = r.ci95_lower = r.ci95_upper = kNaN;
    r.df = r.se = r.t_value_90 = r.t_value_95 = 0.0;
    r.be_conclusion = false;
}

std::string count_text(std::uint64_t n) { return std::to_string(n); }

}  // namespace

double ivpt_theta() {
    // Computed once, on first call, as (ln 1.25 / kSigmaW0)².
    static const double theta = [] {
        const double a = std::log(1.25) / kSigmaW0;
        return a * a;
    }();
    return theta;
}

Design decide_design(const std::vector<PreparedRecord>& records) {
    Design d;
    d.n_total = records.size();
    d.donors.reserve(records.size());
    for (const auto& r : records) d.donors.push_back(r.donor);
    std::sort(d.donors.begin(), d.donors.end());
    d.donors.erase(std::unique(d.donors.begin(), d.donors.end()), d.donors.end());
    d.n_donors = d.donors.size();

    const std::size_t g = d.donors.size();
    std::vector<std::uint64_t> tests(g, 0), refs(g, 0), others(g, 0);
    d.donor_index.reserve(records.size());
    for (const auto& r : records) {
        // Each record's position in the sorted donor list, stored in record order for the
        // regression.
        const auto pos = static_cast<std::uint32_t>(std::lower_bound(d.donors.begin(), d.donors.end(), r.donor) - d.donors.begin());
        d.donor_index.push_back(pos);
        switch (r.product) {
            case Product::Test: ++tests[pos]; ++d.n_test; break;
            case Product::Reference: ++refs[pos]; ++d.n_ref; break;
            case Product::Other: ++others[pos]; break;
        }
    }
    // Balanced means every nonzero per-donor test and reference count is equal: donors with 3 T
    // and 3 R give {3} and replicates 3; one donor with only 2 R gives {2, 3}, unbalanced,
    // replicates 0. With no test or reference records the set is empty and the design unbalanced.
    std::set<std::uint64_t> counts;
    for (std::size_t j = 0; j < g; ++j) {
        if (tests[j] > 0) counts.insert(tests[j]);
        if (refs[j] > 0) {
            counts.insert(refs[j]);
            ++d.ref_donors;
        }
        if (tests[j] > 0 && refs[j] > 0) ++d.paired_donors;
        if (tests[j] > 0 && refs[j] + others[j] > 0) d.treatment_separable = true;
    }
    d.balanced = counts.size() == 1;
    d.replicates = d.balanced ? *counts.begin() : 0;
    return d;
}

std::optional<std::string> degenerate_reason(const Design& d) {
    if (d.n_total == 0) return std::string("没有可用的记录：每条记录的 AMT 或 Jmax 都无法得到有效的对数值");
    if (d.balanced) {
        if (d.ref_donors == 0) return std::string("数据中没有参比制剂（R）记录，无法计算参比制剂的个体内变异");
        // One reference record per donor leaves sWR without a degree of freedom.
        if (d.replicates == 1) return std::string(kNoReferenceReplicates);
        return std::nullopt;
    }
    // n_donors counts every donor, including those without reference records.
    if (d.n_ref <= d.n_donors)
        return "参比制剂（R）记录数（" + count_text(d.n_ref) + "）不多于供体数（" + count_text(d.n_donors) +
               "），无法计算参比制剂的个体内变异";
    if (d.n_total <= d.n_donors + 1)
        return "可用记录数（" + count_text(d.n_total) + "）不多于供体数加 1（" + count_text(d.n_donors + 1) +
               "），回归模型没有剩余自由度";
    return std::nullopt;
}

// Howe's approximation (Howe 1974) of the 95% upper bound of (μT − μR)² − θ·σ²WR, in the form of
// the FDA IVPT guidance (October 2022): each term's confidence limit, combined as a signed root
// of the sum of squared differences.
double reference_scaled_bound(double ihat, double se, double t90, double swr2, double df_chi, double x) {
    const double theta = ivpt_theta();
    // yb turns -θ·sWR² into its limit through the chi-squared 95% quantile, and xb squares the
    // upper 90% limit of |ihat|.
    const double chi = stats::chi_squared_quantile(0.95, df_chi);
    const double y = -theta * swr2;
    const double xb_root = std::abs(ihat) + se * t90;
    const double xb = xb_root * xb_root;
    const double yb = df_chi * (-theta) * swr2 / chi;
    const double dx = xb - x;
    const double dy = yb - y;
    // Each difference keeps its own sign, so a term whose limit lies below its estimate lowers the
    // bound.
    const double v = sgn(dx) * (dx * dx) + sgn(dy) * (dy * dy);
    return sgn(v) * std::sqrt(std::abs(v)) + (y + x);
}

bool be_conclusion(double swr, double ub, double point_est, double ci90_lower, double ci90_upper) {
    const auto in_range = [](double lower, double upper) {
        return stats::meets_lower_limit(lower, kLowerRatioLimit) && stats::meets_upper_limit(upper, kUpperRatioLimit);
    };
    // At or above the threshold the bound must be non-positive and the point estimate alone must
    // fall within the ratio limits; below it the whole 90% interval must.
    if (swr >= kSwrThreshold) return ub <= 0.0 && in_range(point_est, point_est);
    return in_range(ci90_lower, ci90_upper);
}

IvptResult compute_endpoint(const std::vector<PreparedRecord>& records, const Design& d, Endpoint e) {
    IvptResult r;
    r.endpoint = e == Endpoint::Amt ? "AMT" : "Jmax";
    r.data_type = d.balanced ? "Balanced" : "Unbalanced";
    r.n_total = d.n_total;
    r.n_test = d.n_test;
    r.n_ref = d.n_ref;
    r.n_donors = d.n_donors;
    r.replicates = d.replicates;
    r.r_star = d.n_ref;
    r.theta = ivpt_theta();
    r.sigma_w0 = kSigmaW0;

    const auto test_order = product_order(records, Product::Test);
    const auto ref_order = product_order(records, Product::Reference);

    // Within-reference variability.
    double ss_w = 0.0;
    const DonorMeans mu_r = mean_log_by_donor(records, ref_order, e, &ss_w);
    // Balanced: reference donors times (replicates − 1), e.g. 6 donors with 18 reference records
    // give 6 × (3 − 1) = 12. Unbalanced: reference records minus all donors.
    const std::uint64_t df_w = d.balanced ? d.ref_donors * (d.n_ref / d.ref_donors - 1) : d.n_ref - d.n_donors;
    r.swr2 = ss_w / static_cast<double>(df_w);
    r.swr = std::sqrt(r.swr2);

    double ihat = 0.0, se = 0.0, df = 0.0, df_chi = 0.0, x = 0.0;
    bool formed = false;
    if (d.balanced) {
        const DonorMeans mu_t = mean_log_by_donor(records, test_order, e);
        std::vector<double> diffs;
        // Merges the two donor-ascending lists; only donors with both test and reference means
        // contribute a difference.
        for (std::size_t i = 0, j = 0; i < mu_t.size() && j < mu_r.size();) {
            if (mu_t[i].first < mu_r[j].first) {
                ++i;
            } else if (mu_r[j].first < mu_t[i].first) {
                ++j;
            } else {
                diffs.push_back(mu_t[i++].second - mu_r[j++].second);
            }
        }
        const std::uint64_t m = diffs.size();
        // At least two paired donors are needed for the m − 1 divisor; with fewer, the result is
        // left without an interval.
        if (m >= 2) {
            formed = true;
            double sum = 0.0;
            for (double v : diffs) sum += v;
            ihat = sum / static_cast<double>(m);
            double dev = 0.0;
            for (double v : diffs) dev += (v - ihat) * (v - ihat);
            // Variance of the mean difference, the sample variance divided by m: dev 0.08 over m =
            // 5 gives 0.08 / 4 / 5 = 0.004.
            const double var = dev / static_cast<double>(m - 1) / static_cast<double>(m);
            se = std::sqrt(var);
            df = static_cast<double>(m - 1);
            double sum_t = 0.0, sum_r = 0.0;
            for (const auto& [donor, mean] : mu_t) sum_t += mean;
            for (const auto& [donor, mean] : mu_r) sum_r += mean;
            // Geometric means over every donor holding records of that product, not only the
            // paired ones.
            r.test_mean = std::exp(sum_t / static_cast<double>(mu_t.size()));
            r.ref_mean = std::exp(sum_r / static_cast<double>(mu_r.size()));
            df_chi = static_cast<double>((d.replicates - 1) * m);
            x = ihat * ihat - var;
        }
    } else if (d.treatment_separable && d.n_ref > 0) {
        // The treatment effect is estimable only when some donor holds both test and other records;
        // otherwise it is confounded with the donor effects.
        formed = true;
        RegressionInput in;
        in.donor_count = d.donors.size();
        // Every record goes to the regression, and reference and other products both enter as
        // non-test.
        in.donor_index = d.donor_index;
        in.is_test.reserve(records.size());
        in.y.reserve(records.size());
        for (const auto& rec : records) {
            in.is_test.push_back(rec.product == Product::Test ? 1 : 0);
            in.y.push_back(rec.log_value(e));
        }
        const RegressionFit fit = fit_ivpt_regression(in);
        ihat = fit.ihat;
        se = fit.se;
        df = fit.df;
        r.test_mean = fit.test_mean;
        r.ref_mean = fit.ref_mean;
        df_chi = static_cast<double>(d.n_ref - d.n_donors);
        x = ihat * ihat - se * se;
    }

    if (!formed) {
        leave_without_interval(r);
    } else {
        r.ihat = ihat;
        r.se = se;
        r.df = df;
        r.point_est = std::exp(ihat);
        r.l_point_est = ihat;
        // Negating the lower-tail quantiles yields the positive critical values for the two-sided
        // 90% and 95% intervals.
        const double t90 = -stats::student_t_quantile(0.05, df);
        const double t95 = -stats::student_t_quantile(0.025, df);
        r.t_value_90 = t90;
        r.t_value_95 = t95;
        r.ci90_lower = std::exp(ihat - se * t90);
        r.ci90_upper = std::exp(ihat + se * t90);
        r.ci95_lower = std::exp(ihat - t95 * se);
        r.ci95_upper = std::exp(t95 * se + ihat);
        r.ub = reference_scaled_bound(ihat, se, t90, r.swr2, df_chi, x);
        r.be_conclusion = be_conclusion(r.swr, r.ub, r.point_est, r.ci90_lower, r.ci90_upper);
    }

    r.raw_data = build_raw_data_rows(records, e);
    r.donor_summary = build_donor_summaries(records, e);
    return r;
}

IvptOutcome compute_ivpt(const std::vector<IvptData>& data) {
    const std::vector<PreparedRecord> records = prepare_ivpt_records(data);
    const Design design = decide_design(records);
    IvptOutcome out;
    if (auto reason = degenerate_reason(design)) {
        out.failure = std::move(reason);
        return out;
    }
    // Both endpoints share the one design, so the degenerate check covers both.
    out.results.push_back(compute_endpoint(records, design, Endpoint::Amt));
    out.results.push_back(compute_endpoint(records, design, Endpoint::Jmax));
    // The design has degrees of freedom for sWR; log values so far apart that their squares
    // overflow still leave it undefined, and no conclusion may rest on it.
    for (const IvptResult& r : out.results) {
        // Checked only after both endpoints are computed, so one non-finite sWR discards both
        // results.
        if (!std::isfinite(r.swr)) {
            out.results.clear();
            out.failure = r.endpoint + " 的参比制剂个体内标准差 sWR 无法计算（对数值超出数值范围）；请检查该终点的数值或对数值";
            break;
        }
    }
    return out;
}

}  // namespace orlune::ivpt

#include "ivpt/regression.hpp"

#include <cmath>

#include <Eigen/Dense>
#include <Eigen/SVD>

namespace orlune::ivpt {
namespace {

// Counts and sums per donor and overall, gathered in one pass over the records.
struct Sums {
    std::vector<double> n_d;   // records of each donor
    std::vector<double> t_d;   // test records of each donor
    std::vector<double> y_d;   // sum of y over each donor
    double n = 0, n_t = 0;     // all records, test records
    double y = 0, y_t = 0;     // sum of y, over all and over test records
};

Sums gather(const RegressionInput& in) {
    const std::size_t g = in.donor_count;
    Sums s;
    s.n_d.assign(g, 0.0);
    s.t_d.assign(g, 0.0);
    s.y_d.assign(g, 0.0);
    for (std::size_t i = 0; i < in.y.size(); ++i) {
        const std::uint32_t d = in.donor_index[i];
        const double yi = in.y[i];
        s.n_d[d] += 1;
        s.y_d[d] += yi;
        s.n += 1;
        s.y += yi;
        if (in.is_test[i]) {
            s.t_d[d] += 1;
            s.n_t += 1;
            s.y_t += yi;
        }
    }
    return s;
}

// X'X and X'y with columns: 0 intercept, 1..g-1 donors d_1..d_{g-1}, g treatment.
void normal_equations(const Sums& s, std::size_t g, Eigen::MatrixXd& a, Eigen::VectorXd& b) {
    const Eigen::Index p = static_cast<Eigen::Index>(g + 1);
    const Eigen::Index tc = p - 1;
    a.setZero(p, p);
    b.setZero(p);
    a(0, 0) = s.n;
    a(0, tc) = a(tc, 0) = s.n_t;
    a(tc, tc) = s.n_t;
    b(0) = s.y;
    b(tc) = s.y_t;
    for (std::size_t j = 1; j < g; ++j) {
        const Eigen::Index c = static_cast<Eigen::Index>(j);
        a(0, c) = a(c, 0) = s.n_d[j - 1];
        a(c, c) = s.n_d[j - 1];
        a(c, tc) = a(tc, c) = s.t_d[j - 1];
        b(c) = s.y_d[j - 1];
    }
}

Eigen::MatrixXd pseudo_inverse(const Eigen::MatrixXd& a) {
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(a, Eigen::ComputeFullU | Eigen::ComputeFullV);
    Eigen::VectorXd inv = svd.singularValues();
    // Absolute cut-off, as the established results use: X'X holds record counts, so its singular
    // values scale with the counts and never with the unit of the measurements.
    for (Eigen::Index i = 0; i < inv.size(); ++i) inv(i) = inv(i) > 1e-10 ? 1.0 / inv(i) : 0.0;
    return svd.matrixV() * inv.asDiagonal() * svd.matrixU().transpose();
}

template <int P>
bool closed_form_inverse(const Eigen::MatrixXd& a, Eigen::MatrixXd& m) {
    Eigen::Matrix<double, P, P> fixed = a;
    Eigen::Matrix<double, P, P> inv;
    bool invertible = false;
    // Threshold 0: only an exactly zero determinant counts as singular (near-singular systems keep
    // the plain inverse, as the established results do; the pseudo-inverse serves rank deficiency).
    fixed.computeInverseWithCheck(inv, invertible, 0.0);
    if (invertible) m = inv;
    return invertible;
}

// M = A^-1 (closed formula up to 4 x 4, LU with partial pivoting above), or the pseudo-inverse
// when the inversion meets an exactly singular matrix.
Eigen::MatrixXd inverse_or_pseudo_inverse(const Eigen::MatrixXd& a) {
    Eigen::MatrixXd m;
    bool ok = false;
    switch (a.rows()) {
        case 1: ok = closed_form_inverse<1>(a, m); break;
        case 2: ok = closed_form_inverse<2>(a, m); break;
        case 3: ok = closed_form_inverse<3>(a, m); break;
        case 4: ok = closed_form_inverse<4>(a, m); break;
        default: {
            Eigen::PartialPivLU<Eigen::MatrixXd> lu(a);
            ok = !(lu.matrixLU().diagonal().array() == 0.0).any();
            if (ok) m = lu.inverse();
        }
    }
    return ok ? m : pseudo_inverse(a);
}

// ihat, se, df and the back-transformed means from the coefficients and M_gg.
RegressionFit finish(const RegressionInput& in, const std::vector<double>& donor_effect, double beta0, double beta_t,
                     double m_gg) {
    const std::size_t g = in.donor_count;
    double sse = 0.0;
    for (std::size_t i = 0; i < in.y.size(); ++i) {
        const double fitted = beta0 + donor_effect[in.donor_index[i]] + (in.is_test[i] ? beta_t : 0.0);
        const double e = in.y[i] - fitted;
        sse += e * e;
    }
    RegressionFit fit;
    fit.ihat = beta_t;
    const std::uint64_t df = static_cast<std::uint64_t>(in.y.size()) - static_cast<std::uint64_t>(g + 1);
    fit.df = static_cast<double>(df);
    fit.se = std::sqrt(sse / fit.df * m_gg);
    double donor_sum = 0.0;
    for (std::size_t j = 0; j + 1 < g; ++j) donor_sum += donor_effect[j];
    const double c = donor_sum / static_cast<double>(g) + beta0;
    fit.ref_mean = std::exp(c);
    fit.test_mean = std::exp(beta_t + c);
    return fit;
}

RegressionFit fit_dense(const RegressionInput& in, const Sums& s) {
    const std::size_t g = in.donor_count;
    Eigen::MatrixXd a;
    Eigen::VectorXd b;
    normal_equations(s, g, a, b);
    const Eigen::MatrixXd m = inverse_or_pseudo_inverse(a);
    const Eigen::VectorXd beta = m * b;
    std::vector<double> donor_effect(g, 0.0);  // the baseline donor keeps 0
    for (std::size_t j = 1; j < g; ++j) donor_effect[j - 1] = beta(static_cast<Eigen::Index>(j));
    const Eigen::Index tc = static_cast<Eigen::Index>(g);
    return finish(in, donor_effect, beta(0), beta(tc), m(tc, tc));
}

}  // namespace

RegressionFit fit_ivpt_regression_dense(const RegressionInput& in) { return fit_dense(in, gather(in)); }

RegressionFit fit_ivpt_regression(const RegressionInput& in) {
    const std::size_t g = in.donor_count;
    const Sums s = gather(in);
    if (g + 1 <= 4) return fit_dense(in, s);

    // X'X = [[D, C], [C', B]] with D the diagonal donor block (donors d_1..d_{g-1}) and the
    // border columns intercept and treatment. Eliminating D (pivots are the donor counts, never
    // 0) leaves the 2 x 2 Schur complement S = B - C' D^-1 C; (X'X)^-1 restricted to the border is
    // S^-1, so M_gg = (S^-1)_11 and the border coefficients solve S beta_B = b_B - C' D^-1 b_D.
    double s00 = s.n, s01 = s.n_t, s11 = s.n_t;
    double r0 = s.y, r1 = s.y_t;
    for (std::size_t j = 0; j + 1 < g; ++j) {
        const double inv = 1.0 / s.n_d[j];
        s00 -= s.n_d[j] * s.n_d[j] * inv;
        s01 -= s.n_d[j] * s.t_d[j] * inv;
        s11 -= s.t_d[j] * s.t_d[j] * inv;
        r0 -= s.n_d[j] * s.y_d[j] * inv;
        r1 -= s.t_d[j] * s.y_d[j] * inv;
    }
    const double det = s00 * s11 - s01 * s01;
    // An exactly singular complement means X'X is singular: take the general route, which ends in
    // the pseudo-inverse.
    if (det == 0.0 || !std::isfinite(det)) return fit_dense(in, s);

    const double i00 = s11 / det, i01 = -s01 / det, i11 = s00 / det;
    const double beta0 = i00 * r0 + i01 * r1;
    const double beta_t = i01 * r0 + i11 * r1;
    std::vector<double> donor_effect(g, 0.0);
    for (std::size_t j = 0; j + 1 < g; ++j)
        donor_effect[j] = (s.y_d[j] - s.n_d[j] * beta0 - s.t_d[j] * beta_t) / s.n_d[j];
    return finish(in, donor_effect, beta0, beta_t, i11);
}

}  // namespace orlune::ivpt

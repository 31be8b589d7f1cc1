// The unbalanced-design fit: the fast path against the dense normal equations, the small cases
// with known answers and the singular design.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "ivpt/regression.hpp"

namespace orlune::ivpt {
namespace {

RegressionInput random_input(std::size_t g, std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<std::size_t> donor(0, g - 1);
    std::uniform_int_distribution<int> label(0, 5);  // 0-2 test, 3-4 reference, 5 other
    std::normal_distribution<double> noise(0.0, 0.3);
    RegressionInput in;
    in.donor_count = g;
    for (std::size_t i = 0; i < n; ++i) {
        // Every donor gets records of both kinds first, then the rest fall anywhere.
        const std::size_t d = i < 2 * g ? i / 2 : donor(rng);
        const bool test = i < 2 * g ? i % 2 == 0 : label(rng) < 3;
        in.donor_index.push_back(static_cast<std::uint32_t>(d));
        in.is_test.push_back(test ? 1 : 0);
        in.y.push_back(1.0 + 0.05 * static_cast<double>(d) + (test ? 0.1 : 0.0) + noise(rng));
    }
    return in;
}

void expect_same_fit(const RegressionFit& a, const RegressionFit& b, double tol) {
    EXPECT_NEAR(a.ihat, b.ihat, tol * std::max(1.0, std::abs(b.ihat)));
    EXPECT_NEAR(a.se, b.se, tol * b.se);
    EXPECT_EQ(a.df, b.df);
    EXPECT_NEAR(a.test_mean, b.test_mean, tol * b.test_mean);
    EXPECT_NEAR(a.ref_mean, b.ref_mean, tol * b.ref_mean);
}

TEST(IvptRegression, FastPathAgreesWithTheDenseNormalEquations) {
    for (std::size_t g : {1u, 2u, 3u, 4u, 5u, 12u, 60u}) {
        SCOPED_TRACE(g);
        const RegressionInput in = random_input(g, 5 * g + 4, static_cast<unsigned>(g));
        expect_same_fit(fit_ivpt_regression(in), fit_ivpt_regression_dense(in), 1e-11);
    }
}

TEST(IvptRegression, OneDonorComparesTheProductMeans) {
    // Two test and three reference records: p = 2, df = 3.
    RegressionInput in;
    in.donor_count = 1;
    in.donor_index = {0, 0, 0, 0, 0};
    in.is_test = {1, 0, 1, 0, 0};
    in.y = {0.5, 0.1, 0.7, 0.2, 0.6};
    const RegressionFit fit = fit_ivpt_regression(in);
    EXPECT_EQ(fit.df, 3.0);
    EXPECT_NEAR(fit.ihat, 0.6 - 0.3, 1e-14);
    EXPECT_NEAR(fit.ref_mean, std::exp(0.3), 1e-14);
    EXPECT_NEAR(fit.test_mean, std::exp(0.6), 1e-14);
    // SSE = (0.01 + 0.01) + (0.04 + 0.01 + 0.09) = 0.16; M_gg = 1/2 + 1/3.
    EXPECT_NEAR(fit.se, std::sqrt(0.16 / 3 * (1.0 / 2 + 1.0 / 3)), 1e-14);
}

TEST(IvptRegression, SingularDesignUsesThePseudoInverse) {
    // No test record: the treatment column is zero, so X'X is singular.
    for (std::size_t g : {2u, 6u}) {
        SCOPED_TRACE(g);
        RegressionInput in = random_input(g, 4 * g, 11);
        std::fill(in.is_test.begin(), in.is_test.end(), 0);
        const RegressionFit fit = fit_ivpt_regression(in);
        EXPECT_NEAR(fit.ihat, 0.0, 1e-12);
        EXPECT_NEAR(fit.se, 0.0, 1e-12);
        EXPECT_TRUE(std::isfinite(fit.ref_mean));
        EXPECT_NEAR(fit.test_mean, fit.ref_mean, 1e-10);
    }
}

}  // namespace
}  // namespace orlune::ivpt

#pragma once
// Least-squares fit of the unbalanced design: log value ~ intercept + donor effects (the largest
// donor is the baseline) + treatment effect of the test product.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orlune::ivpt {

// The usable records of one endpoint, reduced to what the fit needs (all vectors of length n).
struct RegressionInput {
    std::size_t donor_count = 0;             // g: distinct donors
    std::vector<std::uint32_t> donor_index;  // 0..g-1, the rank of the record's donor in ascending order
    std::vector<unsigned char> is_test;      // 1 for a test record, 0 for every other label
    std::vector<double> y;                   // the record's log value
};

struct RegressionFit {
    double ihat = 0.0;
    double se = 0.0;
    double df = 0.0;
    double test_mean = 0.0;
    double ref_mean = 0.0;
};

// Requires g >= 1 and n > g + 1. The p = g + 1 normal equations are solved through
// M = (X'X)^-1, or its pseudo-inverse (singular values <= 1e-10 dropped) when the inversion meets
// an exactly singular matrix; se = sqrt(SSE / df * M_gg).
RegressionFit fit_ivpt_regression(const RegressionInput& in);

// The same fit through the dense p x p matrix for every p (no use of the diagonal donor block).
// Slower for many donors; kept as the reference the fast path is checked against.
RegressionFit fit_ivpt_regression_dense(const RegressionInput& in);

}  // namespace orlune::ivpt

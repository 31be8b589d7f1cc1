#pragma once
// The records of an IVRT comparison: one input row per diffusion cell and the result with its
// regressions, slope ratios and interval stage.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orlune::ivrt {

// One diffusion cell as the page sends it.
struct IvrtRawRow {
    std::int32_t cell_id = 0;
    std::string treat;
    std::vector<double> time_points;
    std::vector<double> cumulative_release;
    std::optional<double> area;  // none means 1.0
};

// The straight-line fit of one cell's release per area against the square root of time.
struct IvrtRegression {
    std::int32_t cell_id = 0;
    std::string treat;  // upper-cased label
    double slope = 0;
    double intercept = 0;
    double r_squared = 0;
    std::uint64_t n_points = 0;
};

// One test/reference pair.
struct IvrtSlopeRatio {
    std::int32_t test_cell = 0;
    std::int32_t ref_cell = 0;
    double test_slope = 0;
    double ref_slope = 0;
    double ratio = 0;
};

// One stage of the interval test.
struct IvrtStage {
    std::int32_t stage = 1;
    std::uint64_t n_test = 0;
    std::uint64_t n_ref = 0;
    std::uint64_t n_ratios = 0;
    double ci90_lower = 0;
    double ci90_upper = 0;
    double ci90_lower_pct = 0;
    double ci90_upper_pct = 0;
    std::uint64_t lower_rank = 0;
    std::uint64_t upper_rank = 0;
    bool pass = false;
};

struct IvrtResult {
    std::vector<IvrtRegression> test_slopes;
    std::vector<IvrtRegression> ref_slopes;
    double test_mean_slope = 0;
    double ref_mean_slope = 0;
    double test_cv = 0;
    double ref_cv = 0;
    std::vector<IvrtSlopeRatio> slope_ratios;
    std::vector<double> sorted_ratios;
    IvrtStage stage1;
    std::optional<IvrtStage> stage2;  // never filled: there is one stage
    bool final_pass = false;
    std::string method = "Mann-Whitney U";
};

}  // namespace orlune::ivrt

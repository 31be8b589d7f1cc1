#pragma once
// The IVRT calculation: release rate of each cell (regression of release per area on the square
// root of time), mean slopes and CVs, every test/reference slope ratio and the rank-based 90%
// interval with its 75-133.33% verdict. Pure functions; bad input ends in one failure text.
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ivrt/records.hpp"

namespace orlune::ivrt {

// A failure text for the page, passed on unchanged.
struct Failure {
    std::string text;
};

template <class T>
using Outcome = std::variant<T, Failure>;

using RowRefs = std::vector<const IvrtRawRow*>;

// Rows whose upper-cased label is exactly "T" (resp. "R"), in input order.
RowRefs select_test_rows(const std::vector<IvrtRawRow>& rows);
RowRefs select_reference_rows(const std::vector<IvrtRawRow>& rows);

// The fit of one cell, or its failure text. A cell is fitted only when every time is finite and
// not negative, every release finite, its area (when given) finite and positive, its times spread
// (D not zero relative to n·Sxx), its slope, intercept and r² finite and its slope not negative
// (a cumulative release does not fall; a flat one has slope 0).
Outcome<IvrtRegression> regress_cell(const IvrtRawRow& row);

// One fit per row in the given order; the first cell that cannot be fitted ends it.
Outcome<std::vector<IvrtRegression>> regress_cells(const RowRefs& rows);

struct MeanCv {
    double mean;
    double cv;  // per cent, signed like the mean; undefined (NaN) for a single slope
};

// Mean slope and coefficient of variation of at least one regression.
MeanCv mean_and_cv(const std::vector<IvrtRegression>& regressions);

// Every test slope over every reference slope: test cells outer, reference cells inner.
std::vector<IvrtSlopeRatio> slope_ratios(const std::vector<IvrtRegression>& test,
                                         const std::vector<IvrtRegression>& ref);

// The ratio values sorted ascending, stable; undefined values (0/0) go last so that the order
// stays a strict weak order.
std::vector<double> sorted_ratio_values(const std::vector<IvrtSlopeRatio>& ratios);

// The most slope ratios one comparison may have (316 x 316 cells): the ratios are listed in the
// reply, about 120 bytes each.
inline constexpr std::uint64_t kMaxRatios = 100'000;

// The refusal of a comparison whose ratio list would be longer than kMaxRatios, or none.
std::optional<Failure> too_many_ratios(std::uint64_t n_test, std::uint64_t n_ref);

// 75 <= lower_pct and upper_pct <= 133.33, a figure within rounding of a limit counting as on it
// (stats/acceptance_limits.hpp); false when either is undefined.
bool interval_passes(double lower_pct, double upper_pct);

Outcome<IvrtResult> calculate_ivrt_core(const std::vector<IvrtRawRow>& rows);

}  // namespace orlune::ivrt

#pragma once
// Ranks of the 90% interval limits among the n_test x n_ref sorted slope ratios.
#include <array>
#include <cstdint>
#include <optional>

namespace orlune::ivrt {

struct RankRow {
    std::uint64_t n_test;
    std::uint64_t n_ref;
    std::uint64_t lower;
    std::uint64_t upper;
};

// Tabulated ranks (1-based). Each upper rank is n_test * n_ref - lower + 1, except (12, 12),
// which holds 113.
// Provenance: (6, 6) -> 8, 29 and (18, 18) -> 110, 215 are the two stages of the FDA SUPAC-SS
// guidance (1997); the other rows are the program's own established table, kept as it is.
inline constexpr std::array<RankRow, 13> ci90_rank_table{{
    {6, 6, 8, 29},
    {6, 7, 9, 34},
    {6, 8, 10, 39},
    {6, 9, 11, 44},
    {6, 10, 12, 49},
    {6, 12, 14, 59},
    {7, 7, 11, 39},
    {7, 8, 12, 45},
    {8, 8, 14, 51},
    {9, 9, 18, 64},
    {10, 10, 22, 79},
    {12, 12, 31, 113},
    {18, 18, 110, 215},
}};

struct Ranks {
    std::uint64_t lower;
    std::uint64_t upper;
};

// The table row for (n_test, n_ref), else for (n_ref, n_test).
std::optional<Ranks> table_ranks(std::uint64_t n_test, std::uint64_t n_ref);

// Normal approximation of the lower rank:
// round(0.5 N - 1.645 sqrt((n_test + n_ref + 1) N / 12)), halves away from zero, with
// N = n_test * n_ref; a negative or undefined value gives 0.
std::uint64_t approx_lower_rank(std::uint64_t n_test, std::uint64_t n_ref);

// The ranks for a study: (6, 6) gives 8 and 29, then the table, then the approximation with
// upper = N - lower + 1. None when no usable pair exists (lower 0, or upper beyond N).
std::optional<Ranks> ci90_ranks(std::uint64_t n_test, std::uint64_t n_ref);

}  // namespace orlune::ivrt

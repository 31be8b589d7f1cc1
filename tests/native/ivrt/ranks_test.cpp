#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "ivrt/ranks.hpp"

namespace orlune::ivrt {
namespace {

TEST(Ci90Ranks, EveryTableRowAndItsSwappedPair) {
    for (const RankRow& row : ci90_rank_table) {
        for (bool swapped : {false, true}) {
            const auto nt = swapped ? row.n_ref : row.n_test;
            const auto nr = swapped ? row.n_test : row.n_ref;
            const auto r = ci90_ranks(nt, nr);
            ASSERT_TRUE(r) << nt << "x" << nr;
            EXPECT_EQ(r->lower, row.lower) << nt << "x" << nr;
            EXPECT_EQ(r->upper, row.upper) << nt << "x" << nr;
        }
    }
}

TEST(Ci90Ranks, TableValues) {
    struct Case {
        std::uint64_t nt, nr, lower, upper;
    } cases[] = {
        {6, 6, 8, 29}, {7, 6, 9, 34},       {6, 7, 9, 34},
        {12, 12, 31, 113},  // not 114: the tabulated value is kept
        {18, 18, 110, 215}, {12, 6, 14, 59},
    };
    for (const Case& c : cases) {
        const auto r = ci90_ranks(c.nt, c.nr);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->lower, c.lower) << c.nt << "x" << c.nr;
        EXPECT_EQ(r->upper, c.upper) << c.nt << "x" << c.nr;
    }
}

// Sizes just outside the table go to the normal approximation:
// L = round(0.5 N - 1.645 sqrt((nt + nr + 1) N / 12)), U = N - L + 1.
// Values by hand / derive_expected.py's ranks():
//   3x3: 4.5 - 1.645 sqrt(5.25) = 0.731 -> 1;   6x11: 33 - 1.645 sqrt(99) = 16.63 -> 17
//   7x9: 31.5 - 1.645 sqrt(89.25) = 15.96 -> 16; 13x13: 84.5 - 1.645 sqrt(380.25) = 52.42 -> 52
//   1x39: 19.5 - 1.645 sqrt(133.25) = 0.511 -> 1
TEST(Ci90Ranks, NormalApproximationOutsideTheTable) {
    struct Case {
        std::uint64_t nt, nr, lower, upper;
    } cases[] = {
        {3, 3, 1, 9}, {6, 11, 17, 50}, {11, 6, 17, 50}, {7, 9, 16, 48}, {13, 13, 52, 118}, {1, 39, 1, 39},
    };
    for (const Case& c : cases) {
        const auto r = ci90_ranks(c.nt, c.nr);
        ASSERT_TRUE(r) << c.nt << "x" << c.nr;
        EXPECT_EQ(r->lower, c.lower) << c.nt << "x" << c.nr;
        EXPECT_EQ(r->upper, c.upper) << c.nt << "x" << c.nr;
    }
}

TEST(Ci90Ranks, TooFewCellsHaveNoRanks) {
    // 2x2: 2 - 1.645 sqrt(5/3) < 0; 1x38: 19 - 1.645 sqrt(126.67) = 0.486 rounds to 0.
    for (auto [nt, nr] : {std::pair<std::uint64_t, std::uint64_t>{2, 2}, {1, 38}, {1, 1}, {0, 0}, {0, 5}})
        EXPECT_FALSE(ci90_ranks(nt, nr)) << nt << "x" << nr;
}

TEST(Ci90Ranks, ExtremeCountsStayDefined) {
    constexpr auto max = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(approx_lower_rank(0, 0), 0u);
    // Huge counts (the product wraps) must neither trap nor produce a rank beyond N.
    for (auto [nt, nr] : {std::pair<std::uint64_t, std::uint64_t>{max, 1}, {max, max}, {1ull << 32, 1ull << 32},
                          {1ull << 40, 3}}) {
        const auto r = ci90_ranks(nt, nr);
        if (r) {
            EXPECT_GE(r->lower, 1u);
            EXPECT_LE(r->upper, nt * nr);
            EXPECT_LE(r->lower, r->upper);
        }
    }
}

}  // namespace
}  // namespace orlune::ivrt

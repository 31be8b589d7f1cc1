// The quantiles against data/quantiles.json, written by derive/derive_expected.py (mpmath, 60
// digits, independent of Boost), and their behaviour outside the domain.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "app/json.hpp"
#include "stats/quantiles.hpp"

namespace orlune::stats {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Reads the whole fixture file from the test data directory and parses it as JSON.
Json read_fixture(const std::string& name) {
    std::ifstream f(std::string(ORLUNE_TEST_DATA_DIR) + "/" + name);
    std::stringstream ss;
    ss << f.rdbuf();
    return Json::parse(ss.str());
}

// Each row names a distribution ("t" or otherwise chi-squared), p, df and the expected quantile.
// More than 30 rows are required. The relative tolerance makes an expected 0 an exact comparison.
TEST(StatsQuantiles, AgreeWithTheIndependentTable) {
    const Json rows = read_fixture("quantiles.json").at("rows");
    ASSERT_GT(rows.size(), 30u);
    for (const Json& row : rows) {
        const std::string dist = row.at("dist").get<std::string>();
        const double p = row.at("p").get<double>(), df = row.at("df").get<double>(), want = row.at("q").get<double>();
        const double got = dist == "t" ? student_t_quantile(p, df) : chi_squared_quantile(p, df);
        EXPECT_NEAR(got, want, 1e-13 * std::abs(want)) << dist << " p=" << p << " df=" << df;
    }
}

// Outside the domain every call returns NaN instead of throwing: df ≤ 0, a NaN argument, or p
// outside [0, 1]. At the ends, t gives -∞ at p=0 and +∞ at p=1, while chi-squared gives 0 at p=0
// and +∞ at p=1.
TEST(StatsQuantiles, OutsideTheDomainWithoutThrowing) {
    const double nan = std::nan("");
    const double undefined[] = {
        chi_squared_quantile(0.95, 0), chi_squared_quantile(0.95, -3), chi_squared_quantile(nan, 4),
        student_t_quantile(0.05, 0),   student_t_quantile(0.05, nan),  student_t_quantile(1.5, 4),
        student_t_quantile(-0.1, 4),
        student_t_quantile(4, 0.95),  // degrees of freedom and probability swapped
    };
    for (double v : undefined) EXPECT_TRUE(std::isnan(v)) << v;
    EXPECT_EQ(student_t_quantile(0, 4), -kInf);
    EXPECT_EQ(student_t_quantile(1, 4), kInf);
    EXPECT_EQ(chi_squared_quantile(1, 4), kInf);
    EXPECT_EQ(chi_squared_quantile(0, 4), 0.0);
}

}  // namespace
}  // namespace orlune::stats

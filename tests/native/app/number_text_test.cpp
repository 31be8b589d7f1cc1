// Number texts of replies and messages: shortest digits, JSON layout and plain layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "app/number_text.hpp"

namespace orlune {
namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The digits are Python's repr() of the same double (its shortest round-trip digits); the layout
// is the JSON one: a point for whole values, an exponent below 1e-5 and from 1e16 up, written
// without a plus sign or leading zeros.
TEST(JsonNumberText, ShortestDigitsInJsonLayout) {
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0, "1.0"},
        {2.0, "2.0"},
        {-1.5, "-1.5"},
        {100.0, "100.0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {355.841819673402, "355.841819673402"},  // a Grisu-style writer gives 355.84181967340197
        {4.35, "4.35"},
        {12345.678, "12345.678"},
        {1.0000000000000002, "1.0000000000000002"},
        {0.000123, "0.000123"},
        {1e-5, "0.00001"},
        {1.234e-5, "0.00001234"},
        {1e-6, "1e-6"},
        {1e-7, "1e-7"},
        {-1e-7, "-1e-7"},
        {1.5e-7, "1.5e-7"},
        {1e15, "1000000000000000.0"},
        {9007199254740992.0, "9007199254740992.0"},
        {1e16, "1e16"},
        {123456789012345680.0, "1.2345678901234568e17"},
        {1e21, "1e21"},
        {-1e23, "-1e23"},
        {1e300, "1e300"},
        {1.7976931348623157e308, "1.7976931348623157e308"},
        {2.2250738585072014e-308, "2.2250738585072014e-308"},
        {5e-324, "5e-324"},
        {kNaN, "null"},
        {kInf, "null"},
        {-kInf, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_number_text(c.x), c.text) << c.text;

    std::string out = "[";
    append_json_number(out, 2.5);
    out += ',';
    append_json_number(out, kNaN);
    EXPECT_EQ(out, "[2.5,null");
}

TEST(PlainDecimalText, ShortestDigitsWithoutExponent) {
    const struct {
        double x;
        std::string text;
    } cases[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {-2.0, "-2"},
        {-0.5, "-0.5"},
        {-2.5, "-2.5"},
        {-0.0000001, "-0.0000001"},
        {1.5e-7, "0.00000015"},
        {0.1, "0.1"},
        {355.841819673402, "355.841819673402"},
        {1e21, "1000000000000000000000"},
        {-1e23, "-100000000000000000000000"},  // not the exact binary value -99999999999999991611392
        {-5e-324, "-0." + std::string(323, '0') + "5"},
        {kNaN, "NaN"},
        {kInf, "inf"},
        {-kInf, "-inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(plain_decimal_text(c.x), c.text) << c.x;
}

// Every text reads back to the same double: a broad sample of bit patterns, checked with strtod.
TEST(JsonNumberText, ReadsBackToTheSameValue) {
    std::mt19937_64 rng(20261213);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = rng();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        if (!std::isfinite(x)) continue;
        const std::string json = json_number_text(x);
        const std::string plain = plain_decimal_text(x);
        const double a = std::strtod(json.c_str(), nullptr);
        const double b = std::strtod(plain.c_str(), nullptr);
        ASSERT_EQ(std::memcmp(&a, &x, sizeof x), 0) << json;
        ASSERT_EQ(std::memcmp(&b, &x, sizeof x), 0) << plain;
        ASSERT_EQ(json.find('+'), std::string::npos) << json;
        ASSERT_EQ(plain.find('e'), std::string::npos) << plain;
    }
}

}  // namespace
}  // namespace orlune

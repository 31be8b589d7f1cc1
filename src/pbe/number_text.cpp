#include "pbe/number_text.hpp"

#include <charconv>
#include <cmath>

namespace orlune::pbe {
namespace {

// Room for the longest fixed-notation double: about 310 integer digits or 1074 decimals.
constexpr std::size_t kBuffer = 1200;

}  // namespace

std::string plain_decimal(double x) {
    if (std::isnan(x)) return "NaN";
    char buf[kBuffer];
    const auto res = std::to_chars(buf, buf + kBuffer, x, std::chars_format::fixed);
    return std::string(buf, res.ptr);
}

std::string fixed6(double x) {
    if (std::isnan(x)) return "NaN";
    char buf[kBuffer];
    const auto res = std::to_chars(buf, buf + kBuffer, x, std::chars_format::fixed, 6);
    return std::string(buf, res.ptr);
}

}  // namespace orlune::pbe

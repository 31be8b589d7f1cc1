#include "pbe/number_text.hpp"

#include <charconv>
#include <cmath>

#include "app/number_text.hpp"

namespace orlune::pbe {
namespace {

// Room for the longest fixed-notation double with six decimals: about 310 integer digits.
constexpr std::size_t kBuffer = 400;

}  // namespace

std::string plain_decimal(double x) { return plain_decimal_text(x); }

std::string fixed6(double x) {
    if (std::isnan(x)) return "NaN";
    char buf[kBuffer];
    const auto res = std::to_chars(buf, buf + kBuffer, x, std::chars_format::fixed, 6);
    return std::string(buf, res.ptr);
}

}  // namespace orlune::pbe

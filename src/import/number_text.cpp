#include "import/number_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>

namespace orlune::import {

void append_float(std::string& out, double x) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    if (std::signbit(x)) out += '-';
    if (x == 0) {
        out += "0.0";
        return;
    }
    // The shortest round-trip digits in scientific form "d.ddde±xx": x = 0.d1d2...dn × 10^point.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    char digits[24];
    int n = 0;
    const char* p = buf;
    for (; p < res.ptr && *p != 'e'; ++p)
        if (*p != '.') digits[n++] = *p;
    int exponent = 0;
    std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
    const int point = exponent + 1;
    const std::string_view d(digits, static_cast<std::size_t>(n));
    if (n <= point && point <= 16) {
        out += d;
        out.append(static_cast<std::size_t>(point - n), '0');
        out += ".0";
    } else if (0 < point && point <= 16) {
        out += d.substr(0, static_cast<std::size_t>(point));
        out += '.';
        out += d.substr(static_cast<std::size_t>(point));
    } else if (-5 < point && point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-point), '0');
        out += d;
    } else {
        out += d[0];
        if (n > 1) {
            out += '.';
            out += d.substr(1);
        }
        out += 'e';
        char e[8];
        const auto r = std::to_chars(e, e + sizeof e, point - 1);
        out.append(e, r.ptr);
    }
}

std::string float_text(double x) {
    std::string out;
    append_float(out, x);
    return out;
}

}  // namespace orlune::import

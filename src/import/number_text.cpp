/*
 * Writes a double as the shortest decimal text that reads back to the same value. It takes the
 * digits and exponent from std::to_chars scientific output and places the point itself, choosing
 * among plain, leading-zero and exponent layouts by where the point falls; append_float and
 * float_text wrap write_float.
 */
#include "import/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <cmath>
#include <string_view>

namespace orlune::import {

char* write_float(char* out, double x) {
    if (!std::isfinite(x)) {
        std::memcpy(out, "null", 4);
        return out + 4;
    }
    // The sign is written before the zero check, so -0.0 keeps its minus.
    if (std::signbit(x)) *out++ = '-';
    if (x == 0) {
        std::memcpy(out, "0.0", 3);
        return out + 3;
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
    // std::from_chars rejects a leading '+', so it is stepped over; a '-' is parsed with the
    // exponent.
    std::from_chars(p + 1 + (p[1] == '+'), res.ptr, exponent);
    // point counts digits before the decimal point: 12.5 is "1.25e+01", digits 125, exponent 1,
    // point 2, so the second branch writes 12.5.
    const int point = exponent + 1;
    const std::string_view d(digits, static_cast<std::size_t>(n));
    auto put = [&](std::string_view v) {
        std::memcpy(out, v.data(), v.size());
        out += v.size();
    };
    // Whole values: 2.0 is "2e+00", n 1, point 1, written as 2, no zeros, then ".0".
    if (n <= point && point <= 16) {
        put(d);
        out = std::fill_n(out, point - n, '0');
        put(".0");
    } else if (0 < point && point <= 16) {
        put(d.substr(0, static_cast<std::size_t>(point)));
        *out++ = '.';
        put(d.substr(static_cast<std::size_t>(point)));
    } else if (-5 < point && point <= 0) {
        put("0.");
        out = std::fill_n(out, -point, '0');
        put(d);
    } else {
        *out++ = d[0];
        if (n > 1) {
            *out++ = '.';
            put(d.substr(1));
        }
        *out++ = 'e';
        // The exponent is point - 1, written by to_chars, so there is no plus sign or leading
        // zero.
        out = std::to_chars(out, out + 8, point - 1).ptr;
    }
    return out;
}

void append_float(std::string& out, double x) {
    char buf[40];
    out.append(buf, write_float(buf, x));
}



std::string float_text(double x) {
    std::string out;
    append_float(out, x);
    return out;
}

}  // namespace orlune::import

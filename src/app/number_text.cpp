/*
 * Formats doubles as text from their shortest round-trip digits. shortest_digits takes
 * std::to_chars' scientific output apart into a digit string and a decimal point position.
 * write_json_number lays these out as JSON, where every finite value carries a '.' or an 'e',
 * while plain_decimal_text lays them out with no exponent at all.
 */
#include "app/number_text.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

namespace orlune {
namespace {

// The shortest round-trip digits of a finite, non-zero |x|: x = 0.d1d2...dn × 10^point.
struct Digits {
    char d[20];
    int n = 0;
    int point = 0;
};

// E.g. 1234.5 prints as "1.2345e+03": digits 12345 and point = 3 + 1 = 4, meaning 0.12345 × 10^4.
Digits shortest_digits(double x) {
    // Scientific form "d.ddde±xx" (or "de±xx"): the shortest digits that read back to x.
    char buf[40];
    const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific);
    Digits out;
    const char* p = buf;
    out.d[out.n++] = *p++;
    if (*p == '.')
        for (++p; *p != 'e'; ++p) out.d[out.n++] = *p;
    ++p;  // 'e'
    const bool negative = *p == '-';
    ++p;  // the exponent's sign
    int exponent = 0;
    for (; p < res.ptr; ++p) exponent = exponent * 10 + (*p - '0');
    out.point = (negative ? -exponent : exponent) + 1;
    return out;
}

char* write_digits(char* out, const char* digits, int count) {
    std::memcpy(out, digits, static_cast<std::size_t>(count));
    return out + count;
}

char* write_zeros(char* out, int count) {
    for (int i = 0; i < count; ++i) *out++ = '0';
    return out;
}

}  // namespace

char* write_json_number(char* out, double x) {
    if (!std::isfinite(x)) return write_digits(out, "null", 4);
    // signbit catches -0.0 too, which is written "-0.0".
    if (std::signbit(x)) *out++ = '-';
    if (x == 0) return write_digits(out, "0.0", 3);
    const Digits g = shortest_digits(x);
    const int n = g.n;
    const int point = g.point;  // 10^(point-1) <= |x| < 10^point
    // E.g. 1.5e3 has digits 15 and point 4, so it is written 15, two zeros and ".0": "1500.0".
    // Numbers up to 16 integer digits take the plain forms; from 1e16 on they take the exponent
    // form.
    if (n <= point && point <= 16) {
        // Whole: 1234e3 -> 1234000.0
        out = write_digits(out, g.d, n);
        out = write_zeros(out, point - n);
        return write_digits(out, ".0", 2);
    }
    if (0 < point && point <= 16) {
        // 1234e-2 -> 12.34
        out = write_digits(out, g.d, point);
        *out++ = '.';
        return write_digits(out, g.d + point, n - point);
    }
    // point from -4 to 0 covers 0.0001 ≤ |x| < 1: 1.5e-5 has point -4 and gives "0.000015", while
    // 1.5e-6 has point -5 and gives "1.5e-6".
    if (-5 < point && point <= 0) {
        // 1234e-7 -> 0.0001234
        *out++ = '0';
        *out++ = '.';
        out = write_zeros(out, -point);
        return write_digits(out, g.d, n);
    }
    // 1e-7, 1.5e-7, 1e21, 1.2345678901234568e17
    *out++ = g.d[0];
    if (n > 1) {
        *out++ = '.';
        out = write_digits(out, g.d + 1, n - 1);
    }
    *out++ = 'e';
    // The exponent is written with no '+' and no leading zeros.
    return std::to_chars(out, out + 8, point - 1).ptr;
}

void append_json_number(std::string& out, double x) {
    char buf[kMaxJsonNumber];
    out.append(buf, write_json_number(buf, x));
}

std::string json_number_text(double x) {
    std::string out;
    append_json_number(out, x);
    return out;
}

// Never uses an exponent or adds ".0": 1e21 gives "1" and 21 zeros, and 1.5e-6 gives "0.0000015".
std::string plain_decimal_text(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    std::string out;
    if (std::signbit(x)) out += '-';
    if (x == 0) {
        out += '0';
        return out;
    }
    const Digits g = shortest_digits(x);
    const std::string_view digits(g.d, static_cast<std::size_t>(g.n));
    if (g.point <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-g.point), '0');
        out += digits;
    } else if (g.point >= g.n) {
        out += digits;
        out.append(static_cast<std::size_t>(g.point - g.n), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(g.point));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(g.point));
    }
    return out;
}

}  // namespace orlune

#pragma once
// Number texts for replies and messages: the shortest decimal digits that read back to the same
// double, laid out either as a JSON number or in plain decimal notation.
//
// The digits are those of std::to_chars's shortest round-trip form (so 355.841819673402 stays
// 355.841819673402, where a Grisu-style writer gives 355.84181967340197). Only the layout differs
// between the two forms below.
#include <cstddef>
#include <string>
#include <string_view>

namespace orlune {

// A finite double as a JSON number, in the layout of the common shortest-float writers:
// - a point always shows it is a floating-point value: 2.0, 0.5, -0.0, 1000000000000000.0;
// - a number below 1e-5 or from 1e16 up takes an exponent with no plus sign and no leading
//   zeros: 1e-7, 1.5e-7, 1e16, 1e21, 1.7976931348623157e308;
// - in between the point is placed in the digits: 355.841819673402, 0.00001, 12.5.
// Not finite: null.
void append_json_number(std::string& out, double x);
std::string json_number_text(double x);

// The same written at `out`, which has room for kMaxJsonNumber bytes; returns the end.
inline constexpr std::size_t kMaxJsonNumber = 32;
char* write_json_number(char* out, double x);

// The shortest digits in plain decimal notation, never an exponent: 0, -0, -2, -0.5, -0.0000001,
// and -1e23 as -100000000000000000000000 (the digits 1 and zeros, not the exact binary value
// -99999999999999991611392). NaN is "NaN", infinities "inf" and "-inf".
std::string plain_decimal_text(double x);

}  // namespace orlune

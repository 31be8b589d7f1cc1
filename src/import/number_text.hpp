#pragma once
// The text of a floating-point value in the import replies: the shortest decimal digits that
// read back to the same value, laid out as the common shortest-float writers do:
// - a point always shows a floating-point value: 2.0, 0.5, -0.0, 1000000000000000.0;
// - below 1e-5 or from 1e16 up an exponent without plus sign or leading zeros: 1e-7, 1.5e-7, 1e21;
// - in between the point sits in the digits: 355.841819673402, 0.00001, 12.5.
// Not finite: null.
#include <string>

namespace orlune::import {

void append_float(std::string& out, double x);
// The same into memory with room for at least 32 bytes; returns the end.
char* write_float(char* out, double x);
std::string float_text(double x);

}  // namespace orlune::import

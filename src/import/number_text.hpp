#pragma once
// The text of a floating-point value in the import replies: the shortest decimal form that
// reads back to the same value, with ".0" when it is whole; not finite: null.
#include <string>

namespace orlune::import {

void append_float(std::string& out, double x);
std::string float_text(double x);

}  // namespace orlune::import

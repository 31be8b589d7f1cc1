#pragma once
// Treatment labels: a row is a test cell when its label, upper-cased with the full Unicode case
// mapping (root locale, not trimmed), is exactly "T", and a reference cell when it is exactly "R".
#include <string>
#include <string_view>

namespace orlune::ivrt {

// Full Unicode upper-casing of UTF-8 text in the root locale ("ß" becomes "SS", "t" becomes "T").
std::string upper_label(std::string_view label);

bool is_test_label(std::string_view label);
bool is_reference_label(std::string_view label);

}  // namespace orlune::ivrt

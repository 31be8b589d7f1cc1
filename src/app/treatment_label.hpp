#pragma once
// Treatment labels: a record belongs to the test product when its label, upper-cased with the full
// Unicode case mapping (root locale, never trimmed), is exactly "T", and to the reference product
// when it is exactly "R"; other labels belong to neither.
#include <string>
#include <string_view>

namespace orlune {

enum class Product { Test, Reference, Other };

// "t" -> "T", "ß" -> "SS", "i" -> "I" (not the Turkish dotted I), "T " stays "T ".
std::string upper_label(std::string_view label);

// The product of an already upper-cased label.
Product product_of_upper(std::string_view upper);

// The product of a label as the file gives it.
Product product_of_label(std::string_view label);

}  // namespace orlune

#pragma once
// Product labels: upper-cased with the full Unicode case mapping (locale-independent, never
// trimmed), then "T" is the test product and "R" the reference product.
#include <string>
#include <string_view>

namespace orlune::ivpt {

enum class Product { Test, Reference, Other };

// "t" -> "T", "ß" -> "SS", "T " stays "T ".
std::string upper_label(std::string_view label);

// The product of an already upper-cased label.
Product product_of(std::string_view upper);

}  // namespace orlune::ivpt

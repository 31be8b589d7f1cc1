#pragma once
// Text helpers of the import: Unicode-aware trimming and lower-casing, UTF-8 checks, and the
// texts that numbers take in headers and in cell findings.
#include <cstddef>
#include <string>
#include <string_view>

namespace orlune::import {

// Removes Unicode white space (U+0020, U+00A0, U+3000, tabs, line breaks, ...) at both ends.
std::string_view trim_unicode(std::string_view s);
// True when nothing but Unicode white space is left after trimming (the empty text included).
inline bool is_blank(std::string_view s) { return trim_unicode(s).empty(); }
// Full Unicode lower-casing (root locale).
std::string lower_unicode(std::string_view s);

// True when `s` is well-formed UTF-8; otherwise `bad` is the offset of the first bad byte.
bool valid_utf8(std::string_view s, std::size_t* bad = nullptr);
// `s` with every ill-formed UTF-8 sequence replaced by U+FFFD (three bytes, so the text can grow
// up to three times).
std::string sanitize_utf8(std::string_view s);
// The size of sanitize_utf8(s), known before it is made.
std::size_t sanitized_size(std::string_view s);
// Writes sanitize_utf8(s) to `out` (sanitized_size(s) bytes) and returns the end.
char* sanitize_utf8_to(char* out, std::string_view s);

// A decimal number literal beyond the range of double, read as strtod does in the C locale
// (overflow to infinity, underflow to zero).
double read_out_of_range(std::string_view literal);

// A floating-point value as a header text: shortest round-trip form, no exponent, no fraction when
// whole ("2", "0.5", "1000000000000000000000").
std::string header_number_text(double x);

// The size of `s` written as a JSON string (quotes and escapes included); `ascii`, when given,
// tells whether every byte of `s` is ASCII.
std::size_t json_string_size(std::string_view s, bool* ascii = nullptr);

}  // namespace orlune::import

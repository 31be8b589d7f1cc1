#include "ivrt/label.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace orlune::ivrt {

std::string upper_label(std::string_view label) {
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(label.data(), static_cast<int32_t>(label.size())));
    text.toUpper(icu::Locale::getRoot());
    std::string out;
    text.toUTF8String(out);
    return out;
}

namespace {

// Upper-casing never shortens text by code points, so only a label of one code point (at most
// four bytes of UTF-8) can become a one-letter label.
bool upper_is(std::string_view label, std::string_view letter) {
    return label.size() <= 4 && upper_label(label) == letter;
}

}  // namespace

bool is_test_label(std::string_view label) { return upper_is(label, "T"); }
bool is_reference_label(std::string_view label) { return upper_is(label, "R"); }

}  // namespace orlune::ivrt

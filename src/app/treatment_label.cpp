#include "app/treatment_label.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace orlune {

std::string upper_label(std::string_view label) {
    bool ascii = true;
    for (unsigned char c : label)
        if (c >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        // For ASCII text the full mapping is the plain one; this keeps large files fast.
        std::string out(label);
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return out;
    }
    icu::UnicodeString u =
        icu::UnicodeString::fromUTF8(icu::StringPiece(label.data(), static_cast<int32_t>(label.size())));
    u.toUpper(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

Product product_of_upper(std::string_view upper) {
    if (upper == "T") return Product::Test;
    if (upper == "R") return Product::Reference;
    return Product::Other;
}

Product product_of_label(std::string_view label) {
    // Upper-casing never shortens text by code points, so only a label of one code point (at most
    // four bytes of UTF-8) can become a one-letter label.
    if (label.size() > 4) return Product::Other;
    return product_of_upper(upper_label(label));
}

}  // namespace orlune

#pragma once
// Well-formed UTF-8 (Unicode table 3-7): what the JSON reader accepts in strings and the writer
// passes through unescaped.
#include <cstddef>
#include <string_view>

namespace orlune::utf8 {

// Length of the well-formed sequence that starts at s[i] (a byte of 0x80 or above), or 0 when it
// is ill-formed; then `bad` is the length of its maximal ill-formed part (at least 1).
inline std::size_t sequence_length(std::string_view s, std::size_t i, std::size_t& bad) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t need = 0;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        need = 1;
    } else if (c == 0xE0) {
        need = 2;
        lo = 0xA0;
    } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
        need = 2;
    } else if (c == 0xED) {
        need = 2;
        hi = 0x9F;
    } else if (c == 0xF0) {
        need = 3;
        lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3) {
        need = 3;
    } else if (c == 0xF4) {
        need = 3;
        hi = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        if (i + k >= s.size()) {
            bad = k;
            return 0;
        }
        const unsigned char b = static_cast<unsigned char>(s[i + k]);
        if (b < lo || b > hi) {
            bad = k;
            return 0;
        }
        lo = 0x80;
        hi = 0xBF;
    }
    return need + 1;
}

// Whether the whole text is well-formed UTF-8.
inline bool valid(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t bad = 0;
        const std::size_t len = sequence_length(s, i, bad);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

}  // namespace orlune::utf8

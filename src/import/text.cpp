/*
 * UTF-8 text helpers: trimming Unicode white space, lower-casing, checking and repairing UTF-8,
 * measuring a text as a JSON string, and reading a number literal in the C locale. valid_utf8
 * reports where the first ill-formed sequence starts. sanitized_pieces uses that offset to split a
 * text into valid runs and U+FFFD replacements. The sanitize functions either measure or copy
 * those same pieces, so sanitized_size always matches what sanitize_utf8_to writes.
 */
#include "import/text.hpp"

#include "app/number_text.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/locid.h>
#include <unicode/utf8.h>


namespace orlune::import {
namespace {

bool ascii_space(unsigned char c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

}  // namespace

// ASCII bytes are tested directly and others are decoded. An ill-formed sequence stops the trim
// and is kept, and the result is a view into `s`.
std::string_view trim_unicode(std::string_view s) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(s.data());
    const std::int32_t n = static_cast<std::int32_t>(s.size());
    std::int32_t begin = 0;
    while (begin < n) {
        if (p[begin] < 0x80) {
            if (!ascii_space(p[begin])) break;
            ++begin;
            continue;
        }
        std::int32_t i = begin;
        UChar32 c;
        U8_NEXT(p, i, n, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        begin = i;
    }
    std::int32_t end = n;
    while (end > begin) {
        if (p[end - 1] < 0x80) {
            if (!ascii_space(p[end - 1])) break;
            --end;
            continue;
        }
        std::int32_t i = end;
        UChar32 c;
        // `begin` bounds the backward decode, so it never steps into the trimmed prefix.
        U8_PREV(p, begin, i, c);
        if (c < 0 || !u_isUWhiteSpace(c)) break;
        end = i;
    }
    return s.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

std::string lower_unicode(std::string_view s) {
    bool ascii = true;
    for (unsigned char c : s) ascii = ascii && c < 0x80;
    // ASCII-only input skips ICU. The root locale keeps lower-casing independent of the process
    // locale.
    if (ascii) {
        std::string out(s);
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<std::int32_t>(s.size())));
    u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Overlong forms, surrogates and code points above U+10FFFF are refused through the lead byte and
// the second byte's range. For example, in "a\xE0\x80\x80" E0 needs a second byte of A0 to BF, so
// `*bad` becomes 1.
bool valid_utf8(std::string_view s, std::size_t* bad) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) len = 2;
        else if (c == 0xE0) { len = 3; lo = 0xA0; }
        else if (c >= 0xE1 && c <= 0xEC) len = 3;
        else if (c == 0xED) { len = 3; hi = 0x9F; }
        else if (c >= 0xEE && c <= 0xEF) len = 3;
        else if (c == 0xF0) { len = 4; lo = 0x90; }
        else if (c >= 0xF1 && c <= 0xF3) len = 4;
        else if (c == 0xF4) { len = 4; hi = 0x8F; }
        else {
            if (bad) *bad = i;
            return false;
        }
        // The length test comes first, so a sequence cut off at the end is never read past.
        bool ok = i + len <= n && p[i + 1] >= lo && p[i + 1] <= hi;
        for (std::size_t k = 2; ok && k < len; ++k) ok = (p[i + k] & 0xC0) == 0x80;
        if (!ok) {
            if (bad) *bad = i;
            return false;
        }
        i += len;
    }
    return true;
}

namespace {

// `s` piece by piece: runs of well-formed text as they are, and U+FFFD for each ill-formed sequence.
template <class Piece>
void sanitized_pieces(std::string_view s, Piece&& piece) {
    while (!s.empty()) {
        std::size_t bad = 0;
        if (valid_utf8(s, &bad)) {
            piece(s);
            return;
        }
        piece(s.substr(0, bad));
        piece(std::string_view("\xEF\xBF\xBD"));
        // Skip the lead byte and any continuation bytes that belonged to it.
        std::size_t skip = 1;
        while (bad + skip < s.size() && skip < 4 && (static_cast<unsigned char>(s[bad + skip]) & 0xC0) == 0x80) ++skip;
        s.remove_prefix(bad + skip);
    }
}

}  // namespace

std::string sanitize_utf8(std::string_view s) {
    // A first pass sizes the output exactly, so appending never reallocates.
    if (valid_utf8(s)) return std::string(s);
    std::string out;
    out.reserve(sanitized_size(s));
    sanitized_pieces(s, [&](std::string_view p) { out.append(p); });
    return out;
}

std::size_t sanitized_size(std::string_view s) {
    std::size_t n = 0;
    sanitized_pieces(s, [&](std::string_view p) { n += p.size(); });
    return n;
}

// `out` must have room for sanitized_size(s) bytes; the end of the written bytes is returned.
char* sanitize_utf8_to(char* out, std::string_view s) {
    sanitized_pieces(s, [&](std::string_view p) {
        if (!p.empty()) std::memcpy(out, p.data(), p.size());
        out += p.size();
    });
    return out;
}

double read_out_of_range(std::string_view literal) {
    // The C locale is made once, so '.' is the decimal point whatever the process locale. The copy
    // gives strtod_l a NUL-terminated text, and an overflowing literal such as "1e400" yields
    // infinity.
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const std::string text(literal);
    return strtod_l(text.c_str(), nullptr, c_locale);
}

std::size_t json_string_size(std::string_view s, bool* ascii) {
    std::size_t n = s.size() + 2;
    unsigned char high = 0;
    for (unsigned char c : s) {
        high |= c;
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        n += (c == '"' || c == '\\' || c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t') ? 1 : 5;
    }
    // OR-ing every byte shows whether any byte is 0x80 or above.
    if (ascii) *ascii = high < 0x80;
    return n;
}

std::string header_number_text(double x) { return plain_decimal_text(x); }

}  // namespace orlune::import

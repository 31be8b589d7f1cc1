/*
 * Writes compact JSON text into one string buffer. JsonWriter keeps out_ at its full allocated
 * size and len_ as the end of the text: each writer asks space() for an upper bound of bytes,
 * writes there directly, then commit()s the new end or advances len_. comma_ records whether a
 * complete value was just written, so separate() puts a comma before the next value, key or
 * opening bracket. Strings go through write_json_string, which escapes only quote, backslash and
 * control bytes and checks multi-byte UTF-8 sequences.
 */
#include "app/json_writer.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "app/number_text.hpp"
#include "app/utf8.hpp"

namespace orlune {
namespace {

// 0: written as it is; 1: escaped; 2: first byte of a multi-byte sequence (checked).
constexpr std::array<unsigned char, 256> kByteClass = [] {
    std::array<unsigned char, 256> t{};
    // Bytes 0x00 to 0x1F, quote and backslash are escaped; every byte from 0x80 is checked as
    // UTF-8; other ASCII, DEL (0x7F) included, is copied as it is.
    for (int c = 0; c < 0x20; ++c) t[c] = 1;
    t['"'] = 1;
    t['\\'] = 1;
    for (int c = 0x80; c < 0x100; ++c) t[c] = 2;
    return t;
}();

// The most bytes a text of n bytes takes as a JSON string: every byte as \u00XX, and the quotes.
std::size_t max_string_bytes(std::size_t n) { return n * 6 + 2; }

// Writes `s` as a JSON string at `out`, which has room for max_string_bytes(s.size()).
char* write_json_string(char* out, std::string_view s, InvalidUtf8 invalid) {
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = '"';
    std::size_t run = 0;  // start of the pending run written as it is
    std::size_t i = 0;
    // Copies the pending run [run, i) with one memcpy; it runs before any escape or replacement so
    // the bytes keep their order.
    auto flush = [&] {
        std::memcpy(out, s.data() + run, i - run);
        out += i - run;
    };
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const unsigned char kind = kByteClass[c];
        // A plain byte only extends the run, to be copied later in bulk.
        if (kind == 0) {
            ++i;
            continue;
        }
        if (kind == 2) {
            std::size_t bad = 0;
            // A well-formed sequence is kept as it is, so only its length is needed.
            if (const std::size_t len = utf8::sequence_length(s, i, bad)) {
                i += len;
                continue;
            }
            // E.g. byte 0xff at index 3 gives "invalid UTF-8 byte at index 3: 0xff".
            if (invalid == InvalidUtf8::Fail) {
                const char hex[3] = {kHex[c >> 4], kHex[c & 15], 0};
                throw EncodeError("invalid UTF-8 byte at index " + std::to_string(i) + ": 0x" + hex);
            }
            // In replace mode the ill-formed bytes are dropped, i skipping the count
            // sequence_length reported in bad, and the three UTF-8 bytes of U+FFFD are written in
            // their place.
            flush();
            std::memcpy(out, "\xEF\xBF\xBD", 3);
            out += 3;
            i += bad;
            run = i;
            continue;
        }
        flush();
        *out++ = '\\';
        switch (c) {
            case '"': *out++ = '"'; break;
            case '\\': *out++ = '\\'; break;
            case '\b': *out++ = 'b'; break;
            case '\f': *out++ = 'f'; break;
            case '\n': *out++ = 'n'; break;
            case '\r': *out++ = 'r'; break;
            case '\t': *out++ = 't'; break;
            default:
                std::memcpy(out, "u00", 3);
                out += 3;
                *out++ = kHex[c >> 4];
                *out++ = kHex[c & 15];
        }
        ++i;
        run = i;
    }
    flush();
    *out++ = '"';
    return out;
}

}  // namespace

// Grows out by the worst case, writes in place, then shrinks to the bytes written; e.g. the 2-byte
// text a" reserves 14 bytes and uses 5.
void append_json_string(std::string& out, std::string_view s, InvalidUtf8 invalid) {
    const std::size_t old = out.size();
    out.resize(old + max_string_bytes(s.size()));
    char* end = write_json_string(out.data() + old, s, invalid);
    out.resize(static_cast<std::size_t>(end - out.data()));
}

// The buffer starts at 1024 blank bytes; only its first len_ bytes are text.
JsonWriter::JsonWriter(InvalidUtf8 invalid) : out_(1024, ' '), invalid_(invalid) {}

void JsonWriter::reserve(std::size_t text_bytes) {
    // Only grows; a smaller request keeps the current buffer.
    if (out_.size() < text_bytes) resize(text_bytes);
}

// Grows by half the current size, so many small writes cost amortized constant time, or to exactly
// what this write needs if that is more. E.g. with 1024 bytes, len_ 100 and a request of 2000, the
// new size is max(1536, 2100) = 2100.
void JsonWriter::grow(std::size_t n) { resize(std::max(out_.size() + out_.size() / 2, len_ + n)); }

void JsonWriter::resize(std::size_t bytes) {
    // A large reply is tens of megabytes of fresh memory. Asking for huge pages before the memory
    // is first touched saves most of the page faults, which otherwise cost as much as writing the
    // text itself.
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    // Only for 8 MiB and more. reserve() comes first so data() already points at the final
    // allocation; madvise needs page-aligned bounds, so only the whole 2 MiB pages between the old
    // size and the new one are advised.
    if (bytes >= 4 * kHugePage) {
        out_.reserve(bytes);
        const auto start = reinterpret_cast<std::uintptr_t>(out_.data() + out_.size());
        const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(out_.data() + bytes) & ~(kHugePage - 1);
        if (to > from) ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    }
    out_.resize(bytes);
}

void JsonWriter::put(std::string_view s) {
    std::memcpy(space(s.size()), s.data(), s.size());
    len_ += s.size();
}

// Reserves the worst case for s, lets write_json_string write there and commits the end it
// returns.
void JsonWriter::string(std::string_view s) { commit(write_json_string(space(max_string_bytes(s.size())), s, invalid_)); }

// Opening brackets and keys clear comma_ so the first member follows without a comma; closers and
// values set it so the next sibling gets one.
JsonWriter& JsonWriter::begin_object() {
    separate();
    put('{');
    comma_ = false;
    return *this;
}

JsonWriter& JsonWriter::end_object() {
    put('}');
    comma_ = true;
    return *this;
}

JsonWriter& JsonWriter::begin_array() {
    separate();
    put('[');
    comma_ = false;
    return *this;
}

JsonWriter& JsonWriter::end_array() {
    put(']');
    comma_ = true;
    return *this;
}

JsonWriter& JsonWriter::key(std::string_view k) {
    separate();
    string(k);
    put(':');
    comma_ = false;
    return *this;
}

JsonWriter& JsonWriter::null() {
    separate();
    put("null");
    comma_ = true;
    return *this;
}

JsonWriter& JsonWriter::boolean(bool b) {
    separate();
    put(b ? std::string_view("true") : std::string_view("false"));
    comma_ = true;
    return *this;
}

JsonWriter& JsonWriter::integer(std::int64_t v) {
    separate();
    // 24 bytes hold any 64-bit integer in decimal, at most 20 digits and a sign.
    char* p = space(24);
    commit(std::to_chars(p, p + 24, v).ptr);
    comma_ = true;
    return *this;
}

JsonWriter& JsonWriter::unsigned_integer(std::uint64_t v) {
    separate();
    char* p = space(24);
    commit(std::to_chars(p, p + 24, v).ptr);
    comma_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(double x) {
    separate();
    commit(write_json_number(space(kMaxJsonNumber), x));
    comma_ = true;
    return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
    separate();
    string(text);
    comma_ = true;
    return *this;
}

// Writes a tree recursively through the other writers; discarded is written as null and binary as
// an array of its byte values.
JsonWriter& JsonWriter::value(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
        case Json::value_t::discarded:
            return null();
        case Json::value_t::boolean:
            return boolean(v.get<bool>());
        case Json::value_t::number_integer:
            return integer(v.get<std::int64_t>());
        case Json::value_t::number_unsigned:
            return unsigned_integer(v.get<std::uint64_t>());
        case Json::value_t::number_float:
            return value(v.get<double>());
        case Json::value_t::string:
            return value(std::string_view(v.get_ref<const std::string&>()));
        case Json::value_t::array:
            begin_array();
            for (const Json& e : v) value(e);
            return end_array();
        case Json::value_t::object:
            begin_object();
            for (auto it = v.begin(); it != v.end(); ++it) {
                key(it.key());
                value(it.value());
            }
            return end_object();
        case Json::value_t::binary:
            begin_array();
            for (std::uint8_t b : v.get_binary()) unsigned_integer(b);
            return end_array();
    }
    // Reached only for a type value outside the listed ones.
    return null();
}

JsonWriter& JsonWriter::byte_array(std::string_view bytes) {
    separate();
    // Each byte takes at most three digits and a comma, plus the two brackets; e.g. bytes 7, 42,
    // 255 give "[7,42,255]".
    char* p = space(bytes.size() * 4 + 2);
    *p++ = '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (i) *p++ = ',';
        // The hundreds digit is written only from 100 and the tens digit only from 10, so no
        // leading zeros appear.
        if (c >= 100) *p++ = static_cast<char>('0' + c / 100);
        if (c >= 10) *p++ = static_cast<char>('0' + (c / 10) % 10);
        *p++ = static_cast<char>('0' + c % 10);
    }
    *p++ = ']';
    commit(p);
    comma_ = true;
    return *this;
}

// Trims the buffer to the text and moves it into the reply, so no copy of a large text is made.
Reply JsonWriter::reply() && {
    out_.resize(len_);
    Reply r;
    r.ok = true;
    r.body = std::move(out_);
    return r;
}

std::string JsonWriter::take() && {
    out_.resize(len_);
    return std::move(out_);
}

}  // namespace orlune

#pragma once
// The reply writer: JSON text written straight from result records into one buffer, with no
// document tree in between. Compact (no blanks), keys in the order they are written, numbers by
// the shortest-form rule of number_text.hpp (non-finite as null), texts escaped as the page's JSON
// reader expects (quote, backslash and control characters only; other characters as they are).
#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/command.hpp"
#include "app/json.hpp"

namespace orlune {

// A text that is not valid UTF-8, met while writing in the strict mode.
class EncodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What becomes of a text that is not valid UTF-8: a failure (EncodeError), or each ill-formed
// sequence replaced by U+FFFD.
enum class InvalidUtf8 { Fail, Replace };

// Appends `text` as a JSON string.
void append_json_string(std::string& out, std::string_view text, InvalidUtf8 invalid = InvalidUtf8::Fail);

class JsonWriter {
public:
    explicit JsonWriter(InvalidUtf8 invalid = InvalidUtf8::Fail);

    // Makes room for a text of about this many bytes in one allocation.
    void reserve(std::size_t text_bytes);

    JsonWriter& begin_object();
    JsonWriter& end_object();
    JsonWriter& begin_array();
    JsonWriter& end_array();
    JsonWriter& key(std::string_view k);

    JsonWriter& null();
    JsonWriter& value(double x);
    JsonWriter& value(std::string_view text);
    JsonWriter& value(const char* text) { return value(std::string_view(text)); }
    JsonWriter& value(const std::string& text) { return value(std::string_view(text)); }
    JsonWriter& value(const Json& v);
    template <std::integral T>
    JsonWriter& value(T v) {
        if constexpr (std::same_as<T, bool>) {
            return boolean(v);
        } else if constexpr (std::is_signed_v<T>) {
            return integer(static_cast<std::int64_t>(v));
        } else {
            return unsigned_integer(static_cast<std::uint64_t>(v));
        }
    }
    template <class T>
    JsonWriter& value(const std::optional<T>& v) {
        return v ? value(*v) : null();
    }
    template <class T>
    JsonWriter& value(const std::vector<T>& list) {
        begin_array();
        for (const T& x : list) value(x);
        return end_array();
    }

    // key(k) then value(v).
    template <class T>
    JsonWriter& field(std::string_view k, const T& v) {
        key(k);
        return value(v);
    }

    // Bytes as an array of decimal integers 0 to 255, "[1,2,3]".
    JsonWriter& byte_array(std::string_view bytes);

    // The text written so far.
    std::string_view text() const { return std::string_view(out_.data(), len_); }

    // The finished text as a success reply.
    Reply reply() &&;
    // The finished text alone.
    std::string take() &&;

private:
    // Space for `n` more bytes at the end of the text; write there, then commit() the new end.
    char* space(std::size_t n) {
        if (out_.size() - len_ < n) grow(n);
        return out_.data() + len_;
    }
    void commit(const char* end) { len_ = static_cast<std::size_t>(end - out_.data()); }
    void put(char c) { *space(1) = c, ++len_; }
    void put(std::string_view s);
    void grow(std::size_t n);
    void resize(std::size_t bytes);
    void separate() {
        if (comma_) put(',');
    }
    void string(std::string_view s);
    JsonWriter& boolean(bool b);
    JsonWriter& integer(std::int64_t v);
    JsonWriter& unsigned_integer(std::uint64_t v);

    // The buffer is kept at its full size (so that values are written in place without a check
    // per byte); the text is its first len_ bytes.
    std::string out_;
    std::size_t len_ = 0;
    InvalidUtf8 invalid_;
    bool comma_ = false;  // the next value or key needs a comma first
};

}  // namespace orlune

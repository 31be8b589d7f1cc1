#pragma once
// The one JSON module of the native side: parsing what the page sends, checked decoding of
// command arguments and records (with reasons worded like a serde-style reader), and encoding of
// replies (keys in declaration order, shortest round-trip numbers, non-finite numbers as null).
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orlune {

using Json = nlohmann::ordered_json;

// A decoding fault. what() is the reason, for example "missing field `treat`" or
// "invalid type: string \"a\", expected i32".
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

// Parses JSON text (one pass, linear in its length). An object that repeats a key keeps the
// key's first value and remembers the first repeated key (see duplicate_key), so that record
// decoding can reject it.
// Throws DecodeError with the parser's message when the text is not JSON.
Json parse(std::string_view text);

// The first key that was repeated in this object when it was parsed, if any.
std::optional<std::string> duplicate_key(const Json& object);

// How a value is named in a reason: "string \"a\"", "integer `5`", "floating point `1.5`",
// "boolean `true`", "null", "sequence", "map".
std::string describe(const Json& value);

// "invalid type: <describe(value)>, expected <expected>"
[[noreturn]] void invalid_type(const Json& value, std::string_view expected);
// "invalid value: <describe(value)>, expected <expected>"
[[noreturn]] void invalid_value(const Json& value, std::string_view expected);

// Shortest text that reads back to the same double, always with a fraction or exponent
// ("2.0", "1.5", "1e300"); used in reasons. Not for reply encoding (dump does that).
std::string float_text(double x);

}  // namespace json

// Checked conversion of one JSON value to T. Throws DecodeError with the reason.
template <class T>
struct Decoder;  // specialised below for the supported kinds

template <class T>
T decode(const Json& value) {
    return Decoder<T>::decode(value);
}

template <>
struct Decoder<bool> {
    static bool decode(const Json& v);
};
template <>
struct Decoder<std::int32_t> {
    static std::int32_t decode(const Json& v);
};
template <>
struct Decoder<std::uint8_t> {
    static std::uint8_t decode(const Json& v);
};
template <>
struct Decoder<std::uint32_t> {
    static std::uint32_t decode(const Json& v);
};
template <>
struct Decoder<std::int64_t> {
    static std::int64_t decode(const Json& v);
};
template <>
struct Decoder<std::uint64_t> {
    static std::uint64_t decode(const Json& v);
};
// Any JSON number (integers are taken as floating point); null and every other kind are rejected.
template <>
struct Decoder<double> {
    static double decode(const Json& v);
};
// Only a JSON string; nothing else is turned into text.
template <>
struct Decoder<std::string> {
    static std::string decode(const Json& v);
};
// null means absent; anything else decodes as T.
template <class T>
struct Decoder<std::optional<T>> {
    static std::optional<T> decode(const Json& v) {
        if (v.is_null()) return std::nullopt;
        return Decoder<T>::decode(v);
    }
};
// A JSON array decoded element by element with `element`, in order; the first fault wins, and
// anything but an array is "expected a sequence".
template <class F>
auto decode_list(const Json& value, F&& element) -> std::vector<decltype(element(value))> {
    if (!value.is_array()) json::invalid_type(value, "a sequence");
    std::vector<decltype(element(value))> out;
    out.reserve(value.size());
    for (const Json& e : value) out.push_back(element(e));
    return out;
}

template <class T>
struct Decoder<std::vector<T>> {
    static std::vector<T> decode(const Json& v) { return decode_list(v, &Decoder<T>::decode); }
};

// One field of a record, for decode_record.
struct RecordField {
    std::string_view key;
    // A field that may be missing: in object form the key may be left out, in array form the
    // trailing elements may be left out. Its reader is not called when it is missing.
    bool optional = false;
    std::function<void(const Json&)> read;  // decodes the value into the record; throws DecodeError
};

// Decodes a record given either as a JSON object or as a JSON array, the way a serde-derived
// struct is read:
// - object form: entries are visited in the order of the text; known keys are read as they are
//   met (the first type fault wins), unknown keys are skipped, a repeated key is
//   "duplicate field `k`"; then the first missing required field in declaration order is
//   "missing field `k`";
// - array form: elements are read in declaration order; too few give
//   "invalid length n, expected struct <Name> with <fields> elements", too many
//   "invalid length n, expected fewer elements in array";
// - anything else: invalid type, expected "struct <Name>".
void decode_record(const Json& value, std::string_view struct_name,
                   std::initializer_list<RecordField> fields);

}  // namespace orlune

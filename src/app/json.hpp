#pragma once
// Checked decoding of command arguments and records, worded like a serde-style reader. Values are
// read from a token source (json_reader.hpp): straight from the arguments' text, or from a
// document tree. Both give the same results and the same reasons.
//
// One rule for repeated keys at every level: a key that the reader reads must appear once in its
// object ("duplicate field `k`" at the repeat); keys it does not read are skipped with their
// values.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/json_reader.hpp"

namespace orlune {

// A decoding fault. what() is the reason, for example "missing field `treat`" or
// "invalid type: string \"a\", expected i32".
class DecodeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace json {

// Parses JSON text into a document tree (one pass, linear in its length). A repeated key is kept
// as a second member, so that readers can refuse it (member() and records do).
// Throws DecodeError with the reader's message when the text is not JSON.
Json parse(std::string_view text);

// The value of `key` in an object, or null when the object has no such key (or is no object).
// Throws DecodeError "duplicate field `key`" when the object repeats the key.
const Json* member(const Json& object, std::string_view key);

// A value echoed in a reason, cut to a readable length ("…" marks the cut).
std::string cut_echo(std::string_view text);

// How a value is named in a reason: "string \"a\"", "integer `5`", "floating point `1.5`",
// "boolean `true`", "null", "sequence", "map".
std::string describe(const Token& token);
std::string describe(const Json& value);

// "invalid type: <describe>, expected <expected>"
[[noreturn]] void invalid_type(const Token& token, std::string_view expected);
[[noreturn]] void invalid_type(const Json& value, std::string_view expected);
// "invalid value: <describe>, expected <expected>"
[[noreturn]] void invalid_value(const Token& token, std::string_view expected);
[[noreturn]] void invalid_value(const Json& value, std::string_view expected);

// Shortest text that reads back to the same double, always with a point or an exponent
// ("2.0", "1.5", "1e300", "1e-7"); NaN and infinities as "NaN", "inf", "-inf". Used in reasons.
std::string float_text(double x);

}  // namespace json

// Checked reading of one value as T from a token source, given the value's first token. Each
// specialisation provides `static T read(json::Source&, const json::Token& first)`; on a fault it
// throws DecodeError with the reason and the source is left mid-value.
template <class T>
struct Decoder;

template <class T>
T read_value(json::Source& source, const json::Token& first) {
    return Decoder<T>::read(source, first);
}

// The same from a document tree.
template <class T>
T decode(const Json& value) {
    json::TreeSource source(value);
    const json::Token first = source.next();
    return Decoder<T>::read(source, first);
}

template <>
struct Decoder<bool> {
    static bool read(json::Source&, const json::Token& t);
};
template <>
struct Decoder<std::int32_t> {
    static std::int32_t read(json::Source&, const json::Token& t);
};
template <>
struct Decoder<std::uint8_t> {
    static std::uint8_t read(json::Source&, const json::Token& t);
};
template <>
struct Decoder<std::uint32_t> {
    static std::uint32_t read(json::Source&, const json::Token& t);
};
template <>
struct Decoder<std::int64_t> {
    static std::int64_t read(json::Source&, const json::Token& t);
};
template <>
struct Decoder<std::uint64_t> {
    static std::uint64_t read(json::Source&, const json::Token& t);
};
// Any JSON number (integers are taken as floating point); null and every other kind are rejected.
template <>
struct Decoder<double> {
    static double read(json::Source&, const json::Token& t);
};
// Only a JSON string; nothing else is turned into text.
template <>
struct Decoder<std::string> {
    static std::string read(json::Source&, const json::Token& t);
};
// null means absent; anything else reads as T.
template <class T>
struct Decoder<std::optional<T>> {
    static std::optional<T> read(json::Source& s, const json::Token& t) {
        if (t.kind == json::TokenKind::Null) return std::nullopt;
        return Decoder<T>::read(s, t);
    }
};

// A JSON array read element by element with `element(source, first_token)`, in order; the first
// fault wins, and anything but an array is "expected a sequence".
template <class F>
auto read_list(json::Source& source, const json::Token& first, F&& element)
    -> std::vector<decltype(element(source, first))> {
    if (first.kind != json::TokenKind::BeginArray) json::invalid_type(first, "a sequence");
    std::vector<decltype(element(source, first))> out;
    for (;;) {
        const json::Token t = source.next();
        if (t.kind == json::TokenKind::EndArray) return out;
        out.push_back(element(source, t));
    }
}

template <class T>
struct Decoder<std::vector<T>> {
    static std::vector<T> read(json::Source& s, const json::Token& t) { return read_list(s, t, &Decoder<T>::read); }
};

// A document-tree array decoded element by element with `element(const Json&)`.
template <class F>
auto decode_list(const Json& value, F&& element) -> std::vector<decltype(element(value))> {
    if (!value.is_array()) json::invalid_type(value, "a sequence");
    std::vector<decltype(element(value))> out;
    out.reserve(value.size());
    for (const Json& e : value) out.push_back(element(e));
    return out;
}

// One field of a record.
struct FieldSpec {
    std::string_view key;
    // A field that may be missing: in object form the key may be left out (or be null), in array
    // form the trailing elements may be left out. It is not read when missing or null.
    bool optional = false;
};

namespace json::detail {
[[noreturn]] void duplicate_field(std::string_view key);
[[noreturn]] void missing_field(std::string_view key);
[[noreturn]] void too_few_elements(std::size_t count, std::string_view struct_name, std::size_t fields);
[[noreturn]] void too_many_elements(std::size_t count);
}  // namespace json::detail

// Reads a record given either as a JSON object or as a JSON array, the way a serde-derived struct
// is read; `read_field(index, source, first_token)` reads the value of field `index`:
// - object form: members in the order of the text; known keys are read as they are met (the first
//   fault wins), unknown keys are skipped with their values, a known key met again is
//   "duplicate field `k`"; then the first missing required field in declaration order is
//   "missing field `k`";
// - array form: elements are read in declaration order; too few give
//   "invalid length n, expected struct <Name> with <fields> elements", too many
//   "invalid length n, expected fewer elements in array" (n counts every element);
// - anything else: invalid type, expected "struct <Name>".
template <class ReadField>
void read_record(json::Source& source, const json::Token& first, std::string_view struct_name,
                 std::span<const FieldSpec> fields, ReadField&& read_field) {
    using json::TokenKind;
    const std::size_t n = fields.size();
    if (first.kind == TokenKind::BeginArray) {
        std::size_t count = 0;
        for (;;) {
            const json::Token t = source.next();
            if (t.kind == TokenKind::EndArray) break;
            if (count < n) {
                if (!(fields[count].optional && t.kind == TokenKind::Null)) read_field(count, source, t);
            } else {
                json::skip(source, t);
            }
            ++count;
        }
        for (std::size_t i = count; i < n; ++i)
            if (!fields[i].optional) json::detail::too_few_elements(count, struct_name, n);
        if (count > n) json::detail::too_many_elements(count);
        return;
    }
    if (first.kind != TokenKind::BeginObject) json::invalid_type(first, "struct " + std::string(struct_name));
    std::uint64_t seen = 0;  // one bit per field
    for (;;) {
        const json::Token k = source.next();
        if (k.kind == TokenKind::EndObject) break;
        std::size_t i = 0;
        while (i < n && fields[i].key != k.text) ++i;
        if (i == n) {
            json::skip(source, source.next());
            continue;
        }
        if (seen & (std::uint64_t{1} << i)) json::detail::duplicate_field(fields[i].key);
        seen |= std::uint64_t{1} << i;
        const json::Token v = source.next();
        if (!(fields[i].optional && v.kind == TokenKind::Null)) read_field(i, source, v);
    }
    for (std::size_t i = 0; i < n; ++i)
        if (!(seen & (std::uint64_t{1} << i)) && !fields[i].optional) json::detail::missing_field(fields[i].key);
}

// One field of a record read from a document tree, for decode_record.
struct RecordField {
    std::string_view key;
    bool optional = false;  // as FieldSpec::optional
    std::function<void(const Json&)> read;  // decodes the value into the record; throws DecodeError
};

// read_record for a document tree, with a decoding function per field.
void decode_record(const Json& value, std::string_view struct_name, std::initializer_list<RecordField> fields);

}  // namespace orlune

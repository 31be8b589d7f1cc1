/*
 * Turns JSON text into a document tree and supplies the wording of decoding faults and the scalar
 * decoders that the record and list readers in the header rely on. build_tree pulls tokens from a
 * TextSource and keeps a stack of the containers still open, and parse turns its syntax faults
 * into DecodeError. describe, cut_echo and float_text render a token or value for the invalid_type
 * and invalid_value reasons. decode_record adapts per-field callbacks to read_record over a
 * TreeSource.
 */
#include "app/json.hpp"

#include <cmath>
#include <limits>

#include "app/json_writer.hpp"
#include "app/number_text.hpp"

namespace orlune {
namespace json {
namespace {

// Echoed values longer than this are cut to kEchoKeep bytes (at a character boundary) and "…".
constexpr std::size_t kEchoLimit = 80;
// A cut echo is at most 64 bytes plus the three-byte ellipsis, so it stays under the 80-byte
// limit.
constexpr std::size_t kEchoKeep = 64;

// Builds the tree from the tokens of the text. Iterative, so deep nesting cannot exhaust the
// stack; a repeated key becomes a second member of its object.
Json build_tree(TextSource& source) {
    Json root;
    // Only the container at the back ever receives children, and no deeper container is open while
    // it does, so a reallocation cannot invalidate any pointer still held here.
    std::vector<Json*> open;
    // Set by each Key token just before its value and moved out by place, so it is never reused
    // for a second member.
    std::string key;  // the key whose value comes next
    // Returns the address of the value in its new place, so that BeginArray and BeginObject can
    // push the container that now lives inside its parent.
    auto place = [&](Json&& v) -> Json* {
        if (open.empty()) {
            root = std::move(v);
            return &root;
        }
        Json& parent = *open.back();
        if (parent.is_array()) {
            auto& items = parent.get_ref<Json::array_t&>();
            items.push_back(std::move(v));
            return &items.back();
        }
        // Appended to the member list itself, so that a repeated key is kept rather than merged.
        auto& members = parent.get_ref<Json::object_t&>();
        members.Container::emplace_back(std::move(key), std::move(v));
        return &members.Container::back().second;
    };
    for (;;) {
        const Token t = source.next();
        switch (t.kind) {
            case TokenKind::Null: place(nullptr); break;
            case TokenKind::Boolean: place(t.boolean); break;
            case TokenKind::Integer: place(t.integer); break;
            case TokenKind::Unsigned: place(t.unsigned_integer); break;
            case TokenKind::Float: place(t.number); break;
            case TokenKind::String: place(std::string(t.text)); break;
            case TokenKind::BeginArray: open.push_back(place(Json::array())); break;
            case TokenKind::BeginObject: open.push_back(place(Json::object())); break;
            case TokenKind::Key: key.assign(t.text); break;
            case TokenKind::EndArray:
            // Relies on the source pairing every end token with an earlier begin.
            case TokenKind::EndObject: open.pop_back(); break;
            // For empty input that yields End at once, root is still the default-constructed
            // value.
            case TokenKind::End: return root;
            case TokenKind::Other: break;
        }
    }
}

}  // namespace

Json parse(std::string_view text) {
    try {
        TextSource source(text);
        return build_tree(source);
    } catch (const SyntaxError&) {
        // The message is rebuilt from the whole text, not taken from the caught exception.
        throw DecodeError(syntax_error_text(text));
    }
}

const Json* member(const Json& object, std::string_view key) {
    if (!object.is_object()) return nullptr;
    const Json* found = nullptr;
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The scan goes on past the first match, so {"a":1,"a":2} throws "duplicate field `a`"
        // rather than returning 1.
        if (it.key() != key) continue;
        if (found) detail::duplicate_field(key);
        found = &it.value();
    }
    return found;
}

std::string cut_echo(std::string_view text) {
    // An 80-byte text comes back whole, and an 81-byte text is cut.
    if (text.size() <= kEchoLimit) return std::string(text);
    std::size_t keep = kEchoKeep;
    // Back up to the start of a character.
    while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;
    return std::string(text.substr(0, keep)) + "\xE2\x80\xA6";
}

std::string float_text(double x) {
    // These come before json_number_text because JSON number text has no form for them.
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    return json_number_text(x);
}

std::string describe(const Token& t) {
    switch (t.kind) {
        case TokenKind::Null:
            return "null";
        case TokenKind::Boolean:
            return std::string("boolean `") + (t.boolean ? "true" : "false") + "`";
        case TokenKind::Integer:
            return "integer `" + std::to_string(t.integer) + "`";
        case TokenKind::Unsigned:
            return "integer `" + std::to_string(t.unsigned_integer) + "`";
        case TokenKind::Float:
            return "floating point `" + float_text(t.number) + "`";
        case TokenKind::String: {
            std::string out = "string ";
            append_json_string(out, cut_echo(t.text), InvalidUtf8::Replace);
            return out;
        }
        case TokenKind::BeginArray:
            return "sequence";
        case TokenKind::BeginObject:
            return "map";
        case TokenKind::Other:
            // Any token kind other than the ones above (keys, ends) falls through to "unknown
            // value".
            return "byte array";
        default:
            break;
    }
    return "unknown value";
}

std::string describe(const Json& value) {
    // Only the first token is read, so an array or object is named "sequence" or "map" without its
    // contents.
    TreeSource source(value);
    return describe(source.next());
}

void invalid_type(const Token& t, std::string_view expected) {
    throw DecodeError("invalid type: " + describe(t) + ", expected " + std::string(expected));
}
void invalid_type(const Json& value, std::string_view expected) {
    throw DecodeError("invalid type: " + describe(value) + ", expected " + std::string(expected));
}
void invalid_value(const Token& t, std::string_view expected) {
    throw DecodeError("invalid value: " + describe(t) + ", expected " + std::string(expected));
}
void invalid_value(const Json& value, std::string_view expected) {
    throw DecodeError("invalid value: " + describe(value) + ", expected " + std::string(expected));
}

namespace detail {

void duplicate_field(std::string_view key) { throw DecodeError("duplicate field `" + std::string(key) + "`"); }
void missing_field(std::string_view key) { throw DecodeError("missing field `" + std::string(key) + "`"); }
void too_few_elements(std::size_t count, std::string_view struct_name, std::size_t fields) {
    throw DecodeError("invalid length " + std::to_string(count) + ", expected struct " + std::string(struct_name) +
                      " with " + std::to_string(fields) + " elements");
}
void too_many_elements(std::size_t count) {
    throw DecodeError("invalid length " + std::to_string(count) + ", expected fewer elements in array");
}

}  // namespace detail
}  // namespace json

namespace {

// Integers of any width: only JSON integers, range-checked.
template <class T>
T read_integer(const json::Token& t, std::string_view name) {
    if (t.kind == json::TokenKind::Unsigned) {
        // For i32, 3000000000 exceeds 2147483647 and gives "invalid value: integer `3000000000`,
        // expected i32".
        if (t.unsigned_integer > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) json::invalid_value(t, name);
        return static_cast<T>(t.unsigned_integer);
    }
    if (t.kind == json::TokenKind::Integer) {
        const std::int64_t i = t.integer;
        if constexpr (std::numeric_limits<T>::is_signed) {
            // Both bounds are widened to int64 before comparing, so this is exact for every signed
            // T up to 64 bits.
            if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                json::invalid_value(t, name);
        } else {
            // For u8, -1 and 256 both fail here, and 255 passes.
            if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                json::invalid_value(t, name);
        }
        return static_cast<T>(i);
    }
    // Floats are never taken as integers: 1.0 gives "invalid type: floating point `1.0`, expected
    // i32".
    json::invalid_type(t, name);
}

}  // namespace

bool Decoder<bool>::read(json::Source&, const json::Token& t) {
    if (t.kind != json::TokenKind::Boolean) json::invalid_type(t, "a boolean");
    return t.boolean;
}
std::int32_t Decoder<std::int32_t>::read(json::Source&, const json::Token& t) {
    return read_integer<std::int32_t>(t, "i32");
}
std::uint8_t Decoder<std::uint8_t>::read(json::Source&, const json::Token& t) {
    return read_integer<std::uint8_t>(t, "u8");
}
std::uint32_t Decoder<std::uint32_t>::read(json::Source&, const json::Token& t) {
    return read_integer<std::uint32_t>(t, "u32");
}
std::int64_t Decoder<std::int64_t>::read(json::Source&, const json::Token& t) {
    return read_integer<std::int64_t>(t, "i64");
}
std::uint64_t Decoder<std::uint64_t>::read(json::Source&, const json::Token& t) {
    return read_integer<std::uint64_t>(t, "u64");
}

double Decoder<double>::read(json::Source&, const json::Token& t) {
    switch (t.kind) {
        case json::TokenKind::Float: return t.number;
        case json::TokenKind::Unsigned: return static_cast<double>(t.unsigned_integer);
        case json::TokenKind::Integer: return static_cast<double>(t.integer);
        default: json::invalid_type(t, "f64");
    }
}

std::string Decoder<std::string>::read(json::Source&, const json::Token& t) {
    if (t.kind != json::TokenKind::String) json::invalid_type(t, "a string");
    return std::string(t.text);
}

void decode_record(const Json& value, std::string_view struct_name, std::initializer_list<RecordField> fields) {
    // The keys and optional flags are copied so that read_record gets the span of FieldSpec it
    // expects, while the callbacks stay in `fields`.
    std::vector<FieldSpec> specs;
    specs.reserve(fields.size());
    for (const RecordField& f : fields) specs.push_back({f.key, f.optional});
    json::TreeSource source(value);
    const json::Token first = source.next();
    read_record(source, first, struct_name, specs, [&](std::size_t i, json::Source& s, const json::Token& t) {
        (fields.begin() + i)->read(*t.node);
        json::skip(s, t);
    });
}

}  // namespace orlune

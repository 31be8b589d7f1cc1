#include "app/json.hpp"

#include <charconv>
#include <deque>
#include <cmath>
#include <limits>

namespace orlune {
namespace json {
namespace {

// Hidden member that marks an object whose text repeated a key. A control character starts it,
// so it never collides with a key that the program itself reads or writes.
constexpr const char* kDuplicateMarker = "\x01" "duplicate-key";

}  // namespace

namespace {

// Builds the document from the reader's events. An object that repeats a key keeps the first
// value (a streaming record reader meets the first occurrence first) and remembers the repeated
// key under a hidden member, so that record decoding can reject it.
class DomBuilder : public nlohmann::json_sax<Json> {
public:
    explicit DomBuilder(Json& root) : root_(root) {}

    bool null() override { return put(nullptr); }
    bool boolean(bool v) override { return put(v); }
    bool number_integer(number_integer_t v) override { return put(v); }
    bool number_unsigned(number_unsigned_t v) override { return put(v); }
    bool number_float(number_float_t v, const string_t&) override { return put(v); }
    bool string(string_t& v) override { return put(std::move(v)); }
    bool binary(binary_t& v) override { return put(Json::binary(std::move(v))); }

    bool start_object(std::size_t) override {
        open_.push_back({place(Json::object()), {}});
        return true;
    }
    bool key(string_t& k) override {
        Open& top = open_.back();
        Json& obj = *top.value;
        if (obj.contains(k)) {
            if (!top.duplicate) top.duplicate = k;
            slot_ = &discarded_.emplace_back();
        } else {
            slot_ = &obj[k];
        }
        return true;
    }
    bool end_object() override {
        if (open_.back().duplicate) (*open_.back().value)[kDuplicateMarker] = *open_.back().duplicate;
        open_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override {
        open_.push_back({place(Json::array()), {}});
        return true;
    }
    bool end_array() override {
        open_.pop_back();
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        throw DecodeError(ex.what());
    }

private:
    struct Open {
        Json* value;
        std::optional<std::string> duplicate;
    };

    template <class V>
    bool put(V&& v) {
        place(Json(std::forward<V>(v)));
        return true;
    }

    // Stores a value where the reader is: the root, the next array element, or the member whose
    // key came last. Returns where it went.
    Json* place(Json&& v) {
        if (open_.empty()) {
            root_ = std::move(v);
            return &root_;
        }
        Json& parent = *open_.back().value;
        if (parent.is_array()) {
            parent.push_back(std::move(v));
            return &parent.back();
        }
        *slot_ = std::move(v);
        return slot_;
    }

    Json& root_;
    std::vector<Open> open_;
    Json* slot_ = nullptr;
    std::deque<Json> discarded_;  // values of repeated keys (a deque keeps their addresses)
};

}  // namespace

Json parse(std::string_view text) {
    Json root;
    DomBuilder builder(root);
    try {
        Json::sax_parse(text.begin(), text.end(), &builder);
    } catch (const Json::exception& e) {
        throw DecodeError(e.what());
    }
    return root;
}

std::optional<std::string> duplicate_key(const Json& object) {
    if (!object.is_object()) return std::nullopt;
    auto it = object.find(kDuplicateMarker);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string float_text(double x) {
    if (std::isnan(x)) return "NaN";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x);
    std::string s(buf, res.ptr);
    auto e = s.find('e');
    if (e != std::string::npos) {
        if (e + 1 < s.size() && s[e + 1] == '+') s.erase(e + 1, 1);
    } else if (s.find('.') == std::string::npos) {
        s += ".0";
    }
    return s;
}

std::string describe(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "null";
        case Json::value_t::boolean:
            return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
        case Json::value_t::number_integer:
            return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
        case Json::value_t::number_unsigned:
            return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
        case Json::value_t::number_float:
            return "floating point `" + float_text(v.get<double>()) + "`";
        case Json::value_t::string:
            return "string " + Json(v.get_ref<const std::string&>()).dump();
        case Json::value_t::array:
            return "sequence";
        case Json::value_t::object:
            return "map";
        case Json::value_t::binary:
            return "byte array";
        case Json::value_t::discarded:
            break;
    }
    return "unknown value";
}

void invalid_type(const Json& value, std::string_view expected) {
    throw DecodeError("invalid type: " + describe(value) + ", expected " + std::string(expected));
}

void invalid_value(const Json& value, std::string_view expected) {
    throw DecodeError("invalid value: " + describe(value) + ", expected " + std::string(expected));
}

}  // namespace json

namespace {

// Integers of any width: only JSON integers, range-checked.
template <class T>
T decode_integer(const Json& v, std::string_view name) {
    if (v.is_number_unsigned()) {
        std::uint64_t u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) json::invalid_value(v, name);
        return static_cast<T>(u);
    }
    if (v.is_number_integer()) {
        std::int64_t i = v.get<std::int64_t>();
        if constexpr (std::numeric_limits<T>::is_signed) {
            if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                json::invalid_value(v, name);
        } else {
            if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                json::invalid_value(v, name);
        }
        return static_cast<T>(i);
    }
    json::invalid_type(v, name);
}

}  // namespace

bool Decoder<bool>::decode(const Json& v) {
    if (!v.is_boolean()) json::invalid_type(v, "a boolean");
    return v.get<bool>();
}
std::int32_t Decoder<std::int32_t>::decode(const Json& v) { return decode_integer<std::int32_t>(v, "i32"); }
std::uint8_t Decoder<std::uint8_t>::decode(const Json& v) { return decode_integer<std::uint8_t>(v, "u8"); }
std::uint32_t Decoder<std::uint32_t>::decode(const Json& v) { return decode_integer<std::uint32_t>(v, "u32"); }
std::int64_t Decoder<std::int64_t>::decode(const Json& v) { return decode_integer<std::int64_t>(v, "i64"); }
std::uint64_t Decoder<std::uint64_t>::decode(const Json& v) { return decode_integer<std::uint64_t>(v, "u64"); }

double Decoder<double>::decode(const Json& v) {
    if (v.is_number_float()) return v.get<double>();
    if (v.is_number_unsigned()) return static_cast<double>(v.get<std::uint64_t>());
    if (v.is_number_integer()) return static_cast<double>(v.get<std::int64_t>());
    json::invalid_type(v, "f64");
}

std::string Decoder<std::string>::decode(const Json& v) {
    if (!v.is_string()) json::invalid_type(v, "a string");
    return v.get<std::string>();
}

void decode_record(const Json& value, std::string_view struct_name, std::initializer_list<RecordField> fields) {
    const std::size_t n = fields.size();
    if (value.is_array()) {
        std::size_t i = 0;
        for (const RecordField& f : fields) {
            if (i >= value.size()) {
                if (f.optional) {
                    ++i;
                    continue;
                }
                throw DecodeError("invalid length " + std::to_string(value.size()) + ", expected struct " +
                                  std::string(struct_name) + " with " + std::to_string(n) + " elements");
            }
            const Json& e = value[i];
            if (!(f.optional && e.is_null())) f.read(e);
            ++i;
        }
        if (value.size() > n)
            throw DecodeError("invalid length " + std::to_string(value.size()) +
                              ", expected fewer elements in array");
        return;
    }
    if (!value.is_object()) json::invalid_type(value, "struct " + std::string(struct_name));

    std::vector<bool> seen(n, false);
    const auto dup = json::duplicate_key(value);
    for (auto it = value.begin(); it != value.end(); ++it) {
        std::size_t i = 0;
        for (const RecordField& f : fields) {
            if (f.key == it.key()) {
                // The first value of a repeated key is read (its type is checked) before the
                // repeat is reported, as a streaming reader meets the second occurrence later.
                if (!(f.optional && it->is_null())) f.read(*it);
                seen[i] = true;
                if (dup && *dup == it.key()) throw DecodeError("duplicate field `" + *dup + "`");
                break;
            }
            ++i;
        }
    }
    std::size_t i = 0;
    for (const RecordField& f : fields) {
        if (!seen[i] && !f.optional) throw DecodeError("missing field `" + std::string(f.key) + "`");
        ++i;
    }
}

}  // namespace orlune

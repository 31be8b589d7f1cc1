#pragma once
// What a command receives (its payload and checked argument access) and what it answers (one
// reply: a JSON value or a failure text).
#include <string>
#include <string_view>
#include <utility>

#include "app/json.hpp"

namespace orlune {

// The payload of one call as the page sent it: JSON text, or raw bytes.
struct Payload {
    enum class Kind { Json, Bytes };
    Kind kind = Kind::Json;
    std::string data;  // the JSON text, or the bytes

    static Payload json(std::string text) { return {Kind::Json, std::move(text)}; }
    static Payload bytes(std::string raw) { return {Kind::Bytes, std::move(raw)}; }
};

// An argument that could not be decoded. what() is the whole failure text:
// "invalid args `key` for command `name`: reason".
class InvalidArgs : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments of one call. Each argument is read from the payload's text when it is asked for,
// straight into its value; the text is checked whole on every read, so a text that is not JSON
// fails the first argument asked for, whatever else is wrong with it.
//
// Faults, in order: a bytes payload; text that is not JSON; a payload that is not an object or
// lacks the key ("missing required key"); the value's own fault; the key repeated
// ("duplicate field `key`").
class CommandArgs {
public:
    CommandArgs(std::string command, Payload payload);

    const std::string& command() const { return command_; }

    // The value under `key` read as T; any fault becomes InvalidArgs naming key and command.
    template <class T>
    T get(std::string_view key) const {
        T out{};
        read(key, [&](json::Source& s, const json::Token& first) { out = Decoder<T>::read(s, first); });
        return out;
    }

    // The value under `key` as a document tree, read with `reader` (small values with readers of
    // their own). Faults as for get().
    template <class F>
    auto get_with(std::string_view key, F&& reader) const -> decltype(reader(std::declval<const Json&>())) {
        const Json& v = raw(key);
        try {
            return reader(v);
        } catch (const DecodeError& e) {
            fail(key, e.what());
        }
    }

    // The value under `key` as a document tree, or InvalidArgs: bytes payload, not JSON, not an
    // object, missing or repeated key.
    const Json& raw(std::string_view key) const;
    // The same for a key that may be left out: null when the payload is an object without it.
    const Json* find(std::string_view key) const;

    [[noreturn]] void fail(std::string_view key, std::string_view reason) const;

private:
    using ValueReader = std::function<void(json::Source&, const json::Token&)>;
    // Finds `key` in the payload's text and lets `reader` read its value from the text.
    void read(std::string_view key, const ValueReader& reader) const;
    const Json& tree(std::string_view key) const;

    std::string command_;
    Payload payload_;
    mutable std::optional<Json> tree_;  // built by the first raw()
};

// The one reply of a call.
struct Reply {
    bool ok = false;
    // Success: the value as JSON text; failure: the text itself.
    std::string body;

    // Encodes a small value held as a document tree: keys as stored, non-finite numbers as null,
    // shortest round-trip numbers. A text that is not UTF-8 makes it a failure with its message.
    static Reply value(const Json& v);
    // A value the command already wrote as JSON text.
    static Reply json_text(std::string text) { return {true, std::move(text)}; }
    static Reply null() { return {true, "null"}; }
    static Reply failure(std::string text) { return {false, std::move(text)}; }
};

// Writes bytes as a JSON array of decimal integers, "[1,2,3]".
std::string bytes_to_json(std::string_view bytes);

// Every command body has this form: decoded arguments in, one reply out. It may throw
// InvalidArgs (turned into the failure text) or anything else (turned into an internal-fault text).
using CommandFn = Reply (*)(const CommandArgs&);

}  // namespace orlune

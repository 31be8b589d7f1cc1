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

// The arguments of one call. The payload is parsed once, on the worker thread that runs the call.
class CommandArgs {
public:
    CommandArgs(std::string command, const Payload& payload);

    const std::string& command() const { return command_; }

    // The value under `key`, or InvalidArgs: bytes payload, not an object, missing key.
    const Json& raw(std::string_view key) const;

    // The value under `key` decoded as T; any fault becomes InvalidArgs naming key and command.
    template <class T>
    T get(std::string_view key) const {
        const Json& v = raw(key);
        try {
            return decode<T>(v);
        } catch (const DecodeError& e) {
            fail(key, e.what());
        }
    }

    // Decodes `key` with a custom reader (records with their own decoding).
    template <class F>
    auto get_with(std::string_view key, F&& reader) const -> decltype(reader(std::declval<const Json&>())) {
        const Json& v = raw(key);
        try {
            return reader(v);
        } catch (const DecodeError& e) {
            fail(key, e.what());
        }
    }

    [[noreturn]] void fail(std::string_view key, std::string_view reason) const;

private:
    std::string command_;
    bool bytes_ = false;
    bool parsed_ok_ = false;
    std::string parse_error_;
    Json value_;
};

// The one reply of a call.
struct Reply {
    bool ok = false;
    std::string body;  // success: the value as JSON text; failure: the text itself

    // Encodes a value: keys as stored (declaration order with ordered_json), non-finite numbers
    // as null, shortest round-trip numbers. An encoding fault becomes a failure with its message.
    static Reply value(const Json& v);
    // A value the command already wrote as JSON text (large byte arrays).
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

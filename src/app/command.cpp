/*
 * Arguments can be reached in two ways: get() scans the payload's JSON text token by token for the
 * key and decodes only that value through a reader callback, while raw(), find() and get_with()
 * parse the whole payload once into a cached tree and look the key up there. Every fault on either
 * path ends in fail(), which throws InvalidArgs naming the key and the command. Reply::value
 * encodes a tree with JsonWriter, and bytes_to_json writes a byte string as a JSON array.
 */
#include "app/command.hpp"

#include "app/json_writer.hpp"

namespace orlune {

CommandArgs::CommandArgs(std::string command, Payload payload)
    : command_(std::move(command)), payload_(std::move(payload)) {}

void CommandArgs::fail(std::string_view key, std::string_view reason) const {
    throw InvalidArgs("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " + std::string(reason));
}

// The scan goes on past a matching key up to the closing brace, so a repeated key is still caught.
// For example, {"a":1,"a":2} read for key a reads 1, sets found, and then fails at the second "a"
// as a duplicate field.
void CommandArgs::read(std::string_view key, const ValueReader& reader) const {
    auto missing = [&] { fail(key, "command " + command_ + " missing required key " + std::string(key)); };
    if (payload_.kind == Payload::Kind::Bytes)
        fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                      " but the IPC call used a bytes payload");
    const std::string_view text = payload_.data;
    bool found = false;
    try {
        json::TextSource source(text);
        const json::Token first = source.next();
        // A payload that is not an object is still skipped to its end before it is called missing,
        // so a syntax error anywhere in it is reported as a syntax error instead.
        if (first.kind != json::TokenKind::BeginObject) {
            json::skip(source, first);
            source.next();  // the end of the text, or a syntax error
            missing();
        }
        for (;;) {
            const json::Token k = source.next();
            if (k.kind == json::TokenKind::EndObject) break;
            // Values under other keys are skipped unread, but the skipping still checks their
            // syntax.
            if (k.text != key) {
                json::skip(source, source.next());
                continue;
            }
            if (found) json::detail::duplicate_field(key);
            found = true;
            // The reader gets the source at the value's first token and must consume the whole
            // value, because the loop then expects the next key or the closing brace.
            reader(source, source.next());
        }
        source.next();  // the end of the text, or a syntax error
    } catch (const json::SyntaxError&) {
        // The error text describes the text as a whole rather than where the scan stopped.
        fail(key, json::syntax_error_text(text));
    } catch (const DecodeError& e) {
        // The reading stopped early: text further on that is not JSON is the fault to report.
        if (!json::is_json(text)) fail(key, json::syntax_error_text(text));
        fail(key, e.what());
    }
    if (!found) missing();
}

const Json& CommandArgs::tree(std::string_view key) const {
    // tree_ is built once, by the first raw() or find(). A parse failure leaves it empty, so each
    // later call parses again and fails under its own key.
    if (!tree_) {
        try {
            tree_ = json::parse(payload_.data);
        } catch (const DecodeError& e) {
            fail(key, e.what());
        }
    }
    return *tree_;
}

const Json* CommandArgs::find(std::string_view key) const {
    if (payload_.kind == Payload::Kind::Bytes)
        fail(key, "command " + command_ + " expected a value for key " + std::string(key) +
                      " but the IPC call used a bytes payload");
    const Json& value = tree(key);
    // A payload that parses but is not an object gets the same missing-key text as read() gives.
    if (!value.is_object()) fail(key, "command " + command_ + " missing required key " + std::string(key));
    try {
        return json::member(value, key);
    } catch (const DecodeError& e) {
        fail(key, e.what());
    }
}

const Json& CommandArgs::raw(std::string_view key) const {
    const Json* found = find(key);
    if (!found) fail(key, "command " + command_ + " missing required key " + std::string(key));
    return *found;
}

// An EncodeError raised while writing becomes a failure reply that carries its message, instead of
// an exception.
Reply Reply::value(const Json& v) {
    try {
        JsonWriter w;
        w.value(v);
        return std::move(w).reply();
    } catch (const EncodeError& e) {
        return failure(e.what());
    }
}

std::string bytes_to_json(std::string_view bytes) {
    JsonWriter w;
    w.byte_array(bytes);
    return std::move(w).take();
}

}  // namespace orlune

/*
 * Builds the JavaScript calls that give replies and events to the page's bridge, encoding all text
 * through the JSON writer with invalid UTF-8 replaced.
 */
#include "host/core/page_script.hpp"

#include "app/json_writer.hpp"

namespace orlune::host {
namespace {

constexpr std::string_view kReplyCall = "window.__ORLUNE_IPC__&&window.__ORLUNE_IPC__.reply(";
constexpr std::string_view kEventCall = "window.__ORLUNE_IPC__&&window.__ORLUNE_IPC__.event(JSON.parse(";

}  // namespace

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text, InvalidUtf8::Replace);
    return out;
}

std::string reply_script(std::string_view envelope) {
    std::string script;
    script.reserve(kReplyCall.size() + envelope.size() + 1);
    script += kReplyCall;
    // The envelope is inserted verbatim, so it must already be complete JSON text.
    script += envelope;
    script += ')';
    return script;
}

std::string event_script(std::string_view event, std::uint64_t listener_id, const Json& payload) {
    JsonWriter w(InvalidUtf8::Replace);
    w.begin_object().field("event", event).field("id", listener_id).key("payload").value(payload).end_object();
    std::string script(kEventCall);
    // The event's JSON is encoded a second time as a string literal, giving JSON.parse("..."). The
    // two ")" then close JSON.parse and event.
    append_json_string(script, w.text(), InvalidUtf8::Replace);
    script += "))";
    return script;
}

}  // namespace orlune::host

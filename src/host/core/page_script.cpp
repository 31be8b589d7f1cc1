#include "host/core/page_script.hpp"

#include "app/json_writer.hpp"

namespace orlune::host {
namespace {

constexpr std::string_view kReplyCall = "window.__ORLUNE_IPC__&&window.__ORLUNE_IPC__.reply(";
constexpr std::string_view kEventCall = "window.__ORLUNE_IPC__&&window.__ORLUNE_IPC__.event(";

}  // namespace

std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text, InvalidUtf8::Replace);
    return out;
}

std::string reply_script(std::uint64_t id, Reply reply, ReplyStore& store) {
    if (reply.ok && reply.text().size() >= kLargeReply) {
        std::string text = std::move(reply.body);
        text.erase(0, reply.room);
        return std::string(kReplyCall) + stored_reply_envelope(id, std::move(text), store, kReplyPiece) + ")";
    }
    std::string head(kReplyCall);
    head += "{\"id\":";
    head += std::to_string(id);
    if (!reply.ok) {
        head += ",\"ok\":false,\"error\":";
        append_json_string(head, reply.body, InvalidUtf8::Replace);
        head += "})";
        return head;
    }
    head += ",\"ok\":true,\"value\":";
    const std::string_view value = reply.text();
    if (!value.empty() && reply.room >= head.size()) {
        // The head goes into the room right before the text; the blanks left in front are harmless.
        std::string script = std::move(reply.body);
        script.replace(reply.room - head.size(), head.size(), head);
        script += "})";
        return script;
    }
    head.reserve(head.size() + value.size() + 2);
    head += value.empty() ? std::string_view("null") : value;
    head += "})";
    return head;
}

std::string event_script(std::string_view event, std::uint64_t listener_id, const Json& payload) {
    JsonWriter w(0, InvalidUtf8::Replace);
    w.begin_object().field("event", event).field("id", listener_id).key("payload").value(payload).end_object();
    return std::string(kEventCall) + std::move(w).take() + ")";
}

}  // namespace orlune::host

#include "host/core/page_script.hpp"

namespace orlune::host {
namespace {

constexpr std::string_view kReplyCall = "window.__ORLUNE_IPC__&&window.__ORLUNE_IPC__.reply(";
constexpr std::string_view kEventCall = "window.__ORLUNE_IPC__&&window.__ORLUNE_IPC__.event(";

std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

std::string json_string(std::string_view text) { return dump(Json(std::string(text))); }

std::string reply_script(std::uint64_t id, const Reply& reply) {
    std::string script(kReplyCall);
    if (reply.ok) {
        const std::string_view value = reply.body.empty() ? std::string_view("null") : std::string_view(reply.body);
        script.reserve(script.size() + value.size() + 48);
        script += "{\"id\":";
        script += std::to_string(id);
        script += ",\"ok\":true,\"value\":";
        script += value;
        script += "})";
    } else {
        Json envelope = Json::object();
        envelope["id"] = id;
        envelope["ok"] = false;
        envelope["error"] = reply.body;
        script += dump(envelope);
        script += ")";
    }
    return script;
}

std::string event_script(std::string_view event, std::uint64_t listener_id, const Json& payload) {
    Json envelope = Json::object();
    envelope["event"] = std::string(event);
    envelope["id"] = listener_id;
    envelope["payload"] = payload;
    return std::string(kEventCall) + dump(envelope) + ")";
}

}  // namespace orlune::host

#include "host/core/reply_envelope.hpp"

#include "app/json_writer.hpp"
#include "host/core/reply_cuts.hpp"

namespace orlune::host {
namespace {

std::string head(std::uint64_t id, bool ok) {
    return "{\"id\":" + std::to_string(id) + (ok ? ",\"ok\":true," : ",\"ok\":false,");
}

// The value's text as a JSON string, for the page to parse.
std::string inline_envelope(std::uint64_t id, std::string_view value) {
    std::string out = head(id, true);
    out += "\"json\":";
    append_json_string(out, value.empty() ? std::string_view("null") : value, InvalidUtf8::Replace);
    out += '}';
    return out;
}

std::string failure_envelope(std::uint64_t id, std::string_view text) {
    std::string out = head(id, false);
    out += "\"error\":";
    append_json_string(out, text, InvalidUtf8::Replace);
    out += '}';
    return out;
}

PreparedReply stored(std::uint64_t id, std::string text, ReplyStore& store, std::size_t piece) {
    // The one pass over the whole text; it runs here, never on the main thread.
    const std::string cuts = cuts_json(reply_cuts(text, piece));
    PreparedReply out;
    out.token = store.put(std::move(text));
    out.envelope = head(id, true);
    out.envelope += "\"fetch\":\"";
    out.envelope += kReplyPathPrefix;
    out.envelope += out.token;
    out.envelope += "\",\"cuts\":";
    out.envelope += cuts;
    out.envelope += '}';
    return out;
}

}  // namespace

PreparedReply prepare_reply(std::uint64_t id, Reply reply, ReplyStore& store, ReplyLimits limits) noexcept {
    try {
        if (!reply.ok) return {failure_envelope(id, reply.body), {}};
        if (reply.body.size() < limits.large) return {inline_envelope(id, reply.body), {}};
        return stored(id, std::move(reply.body), store, limits.piece);
    } catch (...) {
        // Only an allocation can fail above; the page still gets its one reply.
        return {"{\"id\":" + std::to_string(id) +
                    ",\"ok\":false,\"error\":\"内存不足，结果未能送到页面；请关闭其他程序后重新操作\"}",
                {}};
    }
}

}  // namespace orlune::host

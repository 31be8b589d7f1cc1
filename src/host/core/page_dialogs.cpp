/*
 * Maps the names sent by the injected dialog script to dialog commands, and builds the script that
 * returns a dialog's result to the page.
 */
#include "host/core/page_dialogs.hpp"

namespace orlune::host {

std::optional<std::string> page_dialog_command(std::string_view name) {
    if (name == "page-dialog:message") return std::string("plugin:dialog|message");
    if (name == "page-dialog:confirm") return std::string("plugin:dialog|confirm");
    return std::nullopt;
}

std::string dialog_reply_script(std::uint64_t id, const Reply& reply) {
    Json envelope = Json::object();
    envelope["id"] = id;
    envelope["ok"] = reply.ok;
    if (reply.ok) {
        try {
            // An empty success body becomes null, and a body that is not valid JSON is also sent
            // as null instead of failing the reply.
            envelope["value"] = Json::parse(reply.body.empty() ? std::string("null") : reply.body);
        } catch (const std::exception&) {
            envelope["value"] = nullptr;
        }
    } else {
        envelope["error"] = reply.body;
    }
    // The replace handler substitutes invalid UTF-8 instead of letting dump throw.
    return "window.__ORLUNE_DIALOG__&&window.__ORLUNE_DIALOG__.reply(" +
           envelope.dump(-1, ' ', false, Json::error_handler_t::replace) + ")";
}

}  // namespace orlune::host

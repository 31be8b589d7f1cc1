#pragma once
// The page script that puts the native message and confirm boxes behind window.alert and
// window.confirm, and how the host answers it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/command.hpp"

namespace orlune::host {

// The script, injected at the start of every document of the main frame.
std::string_view dialog_page_script();

// The dialog command behind a name the injected script sends: "page-dialog:message" is
// "plugin:dialog|message", "page-dialog:confirm" is "plugin:dialog|confirm"; none for any other.
std::optional<std::string> page_dialog_command(std::string_view name);

// window.__ORLUNE_DIALOG__&&window.__ORLUNE_DIALOG__.reply({"id":..,"ok":true,"value":..}) or
// ({"id":..,"ok":false,"error":".."}).
std::string dialog_reply_script(std::uint64_t id, const Reply& reply);

}  // namespace orlune::host

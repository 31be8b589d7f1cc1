#pragma once
// The scripts through which the host answers the page and delivers events. Every script is built
// from a JSON-encoded envelope; no text is ever pasted into script source unencoded.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/command.hpp"

namespace orlune::host {

// window.__ORLUNE_IPC__.reply({"id":..,"ok":true,"value":..}) or ({"id":..,"ok":false,"error":".."}).
// A success body is JSON text from the reply encoder and is embedded as it is.
std::string reply_script(std::uint64_t id, const Reply& reply);

// window.__ORLUNE_IPC__.event({"event":..,"id":..,"payload":..}) for one listener.
std::string event_script(std::string_view event, std::uint64_t listener_id, const Json& payload);

// JSON text of a string, invalid UTF-8 replaced rather than rejected.
std::string json_string(std::string_view text);

}  // namespace orlune::host

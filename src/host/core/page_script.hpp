#pragma once
// The scripts through which the host answers the page and delivers events. Every script is built
// from a JSON-encoded envelope; no text is ever pasted into script source unencoded.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/json.hpp"

namespace orlune::host {

// window.__ORLUNE_IPC__.reply(<envelope>), the envelope made by prepare_reply(). Its keys are
// fixed; the value inside it is a JSON string that the page parses itself.
std::string reply_script(std::string_view envelope);

// window.__ORLUNE_IPC__.event(JSON.parse("<{"event":..,"id":..,"payload":..}>")) for one listener:
// the message goes to the page as a JSON string, so that the payload is what JSON.parse gives
// (a script's object literal would take a key "__proto__" as the object's prototype).
std::string event_script(std::string_view event, std::uint64_t listener_id, const Json& payload);

// JSON text of a string, invalid UTF-8 replaced rather than rejected.
std::string json_string(std::string_view text);

}  // namespace orlune::host

#pragma once
// The scripts through which the host answers the page and delivers events. Every script is built
// from a JSON-encoded envelope; no text is ever pasted into script source unencoded.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/command.hpp"
#include "host/core/reply_store.hpp"

namespace orlune::host {

// Blanks that command replies keep in front of their text (Call::reply_room), enough for the
// envelope's head with any page id, so that reply_script() writes the head there and never copies
// the text.
inline constexpr std::size_t kReplyRoom = 96;

// A success text of at least this many bytes is not pasted into the script (evaluating a large
// literal holds the page's thread for seconds): the page fetches it from the reply store and parses
// it in slices of at most kReplyPiece UTF-16 units.
inline constexpr std::size_t kLargeReply = 64 * 1024;
inline constexpr std::size_t kReplyPiece = 128 * 1024;

// window.__ORLUNE_IPC__.reply({"id":..,"ok":true,"value":..}) or ({"id":..,"ok":false,"error":".."}).
// A success text is embedded as it is; when the reply has room for the head, the script is built
// in the reply's own buffer (after the unused blanks of the room). A large success text goes into
// `store` instead and the envelope says where to fetch it (see stored_reply_envelope).
std::string reply_script(std::uint64_t id, Reply reply, ReplyStore& store);

// window.__ORLUNE_IPC__.event({"event":..,"id":..,"payload":..}) for one listener.
std::string event_script(std::string_view event, std::uint64_t listener_id, const Json& payload);

// JSON text of a string, invalid UTF-8 replaced rather than rejected.
std::string json_string(std::string_view text);

}  // namespace orlune::host

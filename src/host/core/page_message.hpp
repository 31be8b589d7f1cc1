#pragma once
// One message of the page's bridge: "<id>\n<kind>\n<JSON string of the name>\n<body>", where kind
// is "j" (body: the arguments as JSON text) or "b" (body: raw bytes in base64).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/command.hpp"

namespace orlune::host {

struct PageMessage {
    std::uint64_t id = 0;
    std::string name;
    Payload payload;
};

struct ParsedMessage {
    // The call's id when it could be read; without one the message cannot be answered.
    std::optional<std::uint64_t> id;
    // The whole message, or empty with `error` saying what was wrong.
    std::optional<PageMessage> message;
    std::string error;
};

// Reads the envelope only; the body is handed on untouched (base64 is decoded for "b").
ParsedMessage parse_page_message(std::string_view text);

// Standard base64 (with or without padding); empty when the text is not base64.
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace orlune::host

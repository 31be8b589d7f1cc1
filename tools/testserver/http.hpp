#pragma once
// The small part of HTTP/1.1 that the test server speaks, and the page-message format it relays.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orlune::testserver {

inline constexpr std::size_t kMaxHeaderBytes = 16 * 1024;
inline constexpr std::size_t kMaxBodyBytes = 256 * 1024 * 1024;

struct RequestHead {
    std::string method;
    std::string target;  // as sent, query included
    std::size_t content_length = 0;
};

// Parses the request line and headers (everything before the blank line). Empty when malformed,
// when the body would exceed kMaxBodyBytes, or for a chunked body (not supported).
std::optional<RequestHead> parse_head(std::string_view head);

// The path part of a request target: query and fragment removed.
std::string_view target_path(std::string_view target);

// One page message: "<id>\n<kind>\n<JSON string of the command name>\n<body>", kind "j" (body:
// JSON text of the arguments) or "b" (body: the bytes, base64).
struct PageCall {
    long long id = 0;
    bool bytes = false;
    std::string command;
    std::string body;  // JSON text, or the decoded bytes
};
std::optional<PageCall> parse_page_call(std::string_view message);

// Strict base64 (standard alphabet, padding optional); empty on a bad character.
std::optional<std::string> base64_decode(std::string_view text);

// The status line and headers of a response with Content-Length and "Connection: close".
std::string response_head(int status, std::string_view reason, std::string_view content_type,
                          std::size_t content_length);

// A whole response with Content-Length and "Connection: close".
std::string response(int status, std::string_view reason, std::string_view content_type, std::string_view body,
                     bool head_only = false);

}  // namespace orlune::testserver

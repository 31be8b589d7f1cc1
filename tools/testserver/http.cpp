/*
 * Helpers for a small HTTP test server. parse_head turns a request head into method, target and
 * content length, refusing transfer-encoding and bodies over kMaxBodyBytes. target_path strips
 * query and fragment. parse_page_call splits a page message into id, payload kind, command name
 * and body, base64-decoding byte bodies. response_head and response build replies that always
 * close the connection.
 */
#include "http.hpp"

#include <array>
#include <charconv>
#include <cctype>

#include "app/json.hpp"

namespace orlune::testserver {
namespace {

// Casts to unsigned char before tolower, since a negative char value would be outside its allowed
// range.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Removes spaces and tabs at both ends, plus a trailing CR.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

// The request line needs two spaces, a target starting with '/' and a version beginning "HTTP/1.",
// as in "GET /run?x HTTP/1.1". Header names are matched case-insensitively, and a repeated
// content-length keeps the last value.
std::optional<RequestHead> parse_head(std::string_view head) {
    RequestHead out;
    std::size_t eol = head.find("\r\n");
    std::string_view line = head.substr(0, eol);
    std::size_t sp1 = line.find(' ');
    std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos) return std::nullopt;
    out.method = std::string(line.substr(0, sp1));
    out.target = std::string(line.substr(sp1 + 1, sp2 - sp1 - 1));
    if (out.target.empty() || out.target.front() != '/') return std::nullopt;
    if (line.substr(sp2 + 1).rfind("HTTP/1.", 0) != 0) return std::nullopt;

    // Blank lines are skipped, so a head ending in CRLF CRLF parses the same as one without.
    std::string_view rest = eol == std::string_view::npos ? std::string_view{} : head.substr(eol + 2);
    while (!rest.empty()) {
        std::size_t e = rest.find("\r\n");
        std::string_view h = rest.substr(0, e);
        rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e + 2);
        if (h.empty()) continue;
        std::size_t colon = h.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        const std::string name = lower(trim(h.substr(0, colon)));
        const std::string_view value = trim(h.substr(colon + 1));
        if (name == "content-length") {
            std::size_t n = 0;
            auto [p, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
            // The value must be all digits with nothing after them, and no larger than
            // kMaxBodyBytes.
            if (ec != std::errc{} || p != value.data() + value.size() || n > kMaxBodyBytes) return std::nullopt;
            out.content_length = n;
        } else if (name == "transfer-encoding") {
            // Any transfer-encoding header refuses the request, so bodies are only read by
            // Content-Length.
            return std::nullopt;
        }
    }
    return out;
}

std::string_view target_path(std::string_view target) {
    // Cuts at the first '?' or '#', so "/a?b#c" gives "/a".
    std::size_t cut = target.find_first_of("?#");
    return cut == std::string_view::npos ? target : target.substr(0, cut);
}

std::optional<std::string> base64_decode(std::string_view text) {
    static const std::array<int, 256> table = [] {
        std::array<int, 256> t{};
        t.fill(-1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = i;
        return t;
    }();
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // One leftover character carries only 6 bits, too few for a byte, so that length cannot be
    // valid.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    // Bits accumulate six per character, and a byte is emitted each time eight are available.
    // Three characters give 18 bits, which is two bytes with 2 bits dropped. Higher bits wrap away
    // in the unsigned buffer, and the 0xFF mask keeps one byte.
    for (char c : text) {
        const int v = table[static_cast<unsigned char>(c)];
        if (v < 0) return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

// The message is id, kind ("j" or "b") and a JSON string holding the command name, on three lines.
// Everything after the third newline is the body, which may itself contain newlines.
std::optional<PageCall> parse_page_call(std::string_view message) {
    PageCall call;
    std::size_t a = message.find('\n');
    std::size_t b = a == std::string_view::npos ? a : message.find('\n', a + 1);
    std::size_t c = b == std::string_view::npos ? b : message.find('\n', b + 1);
    if (c == std::string_view::npos) return std::nullopt;
    std::string_view id = message.substr(0, a);
    auto [p, ec] = std::from_chars(id.data(), id.data() + id.size(), call.id);
    if (ec != std::errc{} || p != id.data() + id.size()) return std::nullopt;
    std::string_view kind = message.substr(a + 1, b - a - 1);
    if (kind != "j" && kind != "b") return std::nullopt;
    call.bytes = kind == "b";
    try {
        const Json name = Json::parse(message.substr(b + 1, c - b - 1));
        if (!name.is_string()) return std::nullopt;
        call.command = name.get<std::string>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::string_view body = message.substr(c + 1);
    if (call.bytes) {
        auto decoded = base64_decode(body);
        if (!decoded) return std::nullopt;
        call.body = std::move(*decoded);
    } else {
        call.body = std::string(body);
    }
    return call;
}

std::string response_head(int status, std::string_view reason, std::string_view content_type,
                          std::size_t content_length) {
    std::string out = "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) + "\r\n";
    out += "Content-Type: " + std::string(content_type) + "\r\n";
    out += "Content-Length: " + std::to_string(content_length) + "\r\n";
    // Closing the connection after each reply means one request per connection; no-store keeps
    // replies out of caches.
    out += "Cache-Control: no-store\r\nConnection: close\r\n\r\n";
    return out;
}

// When head_only is set, Content-Length still gives the body's size, but the body is left off.
std::string response(int status, std::string_view reason, std::string_view content_type, std::string_view body, bool head_only) {
    std::string out = response_head(status, reason, content_type, body.size());
    if (!head_only) out += body;
    return out;
}

}  // namespace orlune::testserver

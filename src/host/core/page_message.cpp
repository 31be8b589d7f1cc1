/*
 * Parses the line-based bridge message into a PageMessage and decodes base64 bodies. Parsing stops
 * at the first fault and sets error. Once the id line is valid, result.id stays set even if a
 * later part fails, so the caller can still answer that call.
 */
#include "host/core/page_message.hpp"

#include <charconv>

namespace orlune::host {
namespace {

// Page ids are JavaScript numbers: integers up to 2^53.
constexpr std::uint64_t kMaxId = 9007199254740992ULL;

// Gives a character's 6-bit value in the standard base64 alphabet, and -1 for anything else, '='
// included.
int base64_value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::optional<std::string> decode_base64(std::string_view text) {
    while (!text.empty() && text.back() == '=') text.remove_suffix(1);
    // One leftover character cannot make a whole byte. Leftovers of 2 and 3 characters give 1 and
    // 2 bytes.
    if (text.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int bits = 0;
    for (unsigned char c : text) {
        int v = base64_value(c);
        if (v < 0) return std::nullopt;
        // Example "TWE": after 'W' there are 12 bits, so 'M' is written; after 'E' there are 10,
        // so 'a' is written. The last 2 bits are discarded without a check.
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

ParsedMessage parse_page_message(std::string_view text) {
    ParsedMessage result;
    const auto nl1 = text.find('\n');
    if (nl1 == std::string_view::npos) {
        result.error = "malformed page message: no id line";
        return result;
    }
    const std::string_view id_text = text.substr(0, nl1);
    std::uint64_t id = 0;
    const auto [end, ec] = std::from_chars(id_text.data(), id_text.data() + id_text.size(), id);
    // from_chars takes no sign or whitespace and reports overflow. The whole line must be digits,
    // with a value of at most 2^53.
    if (id_text.empty() || ec != std::errc() || end != id_text.data() + id_text.size() || id > kMaxId) {
        result.error = "malformed page message: bad id";
        return result;
    }
    result.id = id;

    const auto nl2 = text.find('\n', nl1 + 1);
    // Three newlines are required in total. The body after the third may be empty or contain more
    // newlines.
    const auto nl3 = nl2 == std::string_view::npos ? nl2 : text.find('\n', nl2 + 1);
    if (nl3 == std::string_view::npos) {
        result.error = "malformed page message: missing lines";
        return result;
    }
    const std::string_view kind = text.substr(nl1 + 1, nl2 - nl1 - 1);
    // The kind line must be exactly "j" or "b".
    if (kind != "j" && kind != "b") {
        result.error = "malformed page message: unknown payload kind";
        return result;
    }
    // The name is a JSON string literal on one line (JSON.stringify never writes a raw newline).
    const std::string_view name_text = text.substr(nl2 + 1, nl3 - nl2 - 1);
    Json name;
    try {
        // The name is parsed as JSON so that its escapes are decoded.
        name = Json::parse(name_text);
    } catch (const std::exception&) {
        result.error = "malformed page message: bad command name";
        return result;
    }
    if (!name.is_string()) {
        result.error = "malformed page message: bad command name";
        return result;
    }
    const std::string_view body = text.substr(nl3 + 1);

    PageMessage message;
    message.id = id;
    message.name = name.get<std::string>();
    if (kind == "j") {
        // A JSON body is kept as text and not parsed here.
        message.payload = Payload::json(std::string(body));
    } else {
        auto bytes = decode_base64(body);
        if (!bytes) {
            result.error = "malformed page message: bytes payload is not base64";
            return result;
        }
        message.payload = Payload::bytes(std::move(*bytes));
    }
    result.message = std::move(message);
    return result;
}

}  // namespace orlune::host

#pragma once
// Large reply texts on their way to the page: held under an unguessable token until the page fetches
// them (once) from the app origin at /__reply/<token>.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace orlune::host {

inline constexpr std::string_view kReplyPathPrefix = "/__reply/";

class ReplyStore {
public:
    // At most this many texts, and this many bytes in all, are held: the oldest goes first (its
    // fetch then finds nothing). The newest text is always kept.
    static constexpr std::size_t kMaxTexts = 8;
    static constexpr std::size_t kMaxBytes = std::size_t{512} << 20;

    explicit ReplyStore(std::size_t max_texts = kMaxTexts, std::size_t max_bytes = kMaxBytes)
        : max_texts_(max_texts), max_bytes_(max_bytes) {}

    // Keeps the text; returns its token (32 hex digits).
    std::string put(std::string text);
    // The text kept under the token, which is forgotten; empty for an unknown or used token.
    std::optional<std::string> take(std::string_view token);
    // The text for a request path "/__reply/<token>"; empty for any other path.
    std::optional<std::string> take_path(std::string_view request_path);

private:
    struct Entry {
        std::string token;
        std::string text;
    };
    std::size_t max_texts_;
    std::size_t max_bytes_;
    std::mutex mutex_;
    std::deque<Entry> entries_;
    std::size_t bytes_ = 0;
};

// 128 bits from the system's random source, as 32 lowercase hex digits.
std::string random_token();

}  // namespace orlune::host

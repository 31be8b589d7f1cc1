/*
 * Holds large reply texts in a bounded first-in, first-out queue keyed by random tokens. put
 * stores a text, then evicts from the oldest end until both the count limit and the byte limit
 * hold. take hands a text out once and forgets it, and take_path strips the reply path prefix
 * before calling take. One mutex guards the deque and the running byte total, which put and take
 * keep equal to the sum of the held text sizes.
 */
#include "host/core/reply_store.hpp"

#include <array>
#include <random>

namespace orlune::host {

std::string random_token() {
    // The kernel's source (getrandom / /dev/urandom), not the processor's instruction.
    static std::mutex mutex;
    static std::random_device source("/dev/urandom");
    std::array<std::uint32_t, 4> words{};
    {
        std::lock_guard lock(mutex);
        for (auto& w : words) w = source();
    }
    constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(32);
    // Each word gives eight hex digits, most significant nibble first, so four words fill the 32
    // reserved characters; for example, 0x0000abcd becomes "0000abcd".
    for (std::uint32_t w : words)
        for (int shift = 28; shift >= 0; shift -= 4) token += kHex[(w >> shift) & 0xF];
    return token;
}

std::string ReplyStore::put(std::string text) {
    // The token is drawn before the store's lock is taken, so the random source's own lock never
    // nests inside it.
    std::string token = random_token();
    std::lock_guard lock(mutex_);
    bytes_ += text.size();
    entries_.push_back({token, std::move(text)});
    // The size() > 1 test keeps the text just added even when it alone exceeds max_bytes_. With
    // the default limit of 8, a ninth put drops the first entry.
    while (entries_.size() > 1 && (entries_.size() > max_texts_ || bytes_ > max_bytes_)) {
        bytes_ -= entries_.front().text.size();
        entries_.pop_front();
    }
    return token;
}

std::optional<std::string> ReplyStore::take(std::string_view token) {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->token != token) continue;
        std::string text = std::move(it->text);
        bytes_ -= text.size();
        entries_.erase(it);
        return text;
    }
    return std::nullopt;
}

std::optional<std::string> ReplyStore::take_path(std::string_view request_path) {
    if (!request_path.starts_with(kReplyPathPrefix)) return std::nullopt;
    return take(request_path.substr(kReplyPathPrefix.size()));
}

}  // namespace orlune::host

#include "import/text_pool.hpp"

#include <cstring>

#include "import/limits.hpp"

namespace orlune::import {
namespace {

constexpr std::size_t kChunk = 256 << 10;
constexpr std::size_t kOwnChunk = 16 << 10;  // texts this long get a chunk of their own

}  // namespace

void TextPool::count(std::uint64_t bytes) {
    if (refs_.size() >= kMaxTexts) throw LimitError(too_many_texts_text());
    if (bytes > kMaxTextBytes - bytes_) throw LimitError(text_too_large_text());
    bytes_ += bytes;
}

std::uint32_t TextPool::add(std::string_view s) {
    count(s.size());
    char* p;
    if (s.size() >= kOwnChunk) {
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(s.size()));
        p = chunks_.back().get();
    } else {
        if (room_ < s.size()) {
            chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
            free_ = chunks_.back().get();
            room_ = kChunk;
        }
        p = free_;
        free_ += s.size();
        room_ -= s.size();
    }
    if (!s.empty()) std::memcpy(p, s.data(), s.size());
    refs_.push_back({p, static_cast<std::uint32_t>(s.size())});
    return static_cast<std::uint32_t>(refs_.size() - 1);
}

char* TextPool::adopt(std::string&& buffer) {
    // Not counted against the bytes: the buffer is a part the reader holds anyway (bounded by the
    // part limit), kept so that its texts need no copy.
    adopted_.push_back(std::make_unique<std::string>(std::move(buffer)));
    return adopted_.back()->data();
}

std::uint32_t TextPool::add_view(std::string_view s) {
    if (refs_.size() >= kMaxTexts) throw LimitError(too_many_texts_text());
    refs_.push_back({s.data(), static_cast<std::uint32_t>(s.size())});
    return static_cast<std::uint32_t>(refs_.size() - 1);
}

}  // namespace orlune::import

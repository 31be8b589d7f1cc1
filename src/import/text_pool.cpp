#include "import/text_pool.hpp"

#include <cstring>

#include "import/limits.hpp"
#include "import/text.hpp"

namespace orlune::import {
namespace {

constexpr std::size_t kChunk = 256 << 10;
constexpr std::size_t kOwnChunk = 16 << 10;  // texts this long get a chunk of their own

}  // namespace

void TextPool::count(std::uint64_t bytes) {
    if (refs_.size() >= kMaxTexts) throw LimitError(too_many_texts_text());
    hold(bytes);
}

void TextPool::make_room(std::uint64_t bytes) const {
    if (bytes > kMaxTextBytes - bytes_) throw LimitError(text_too_large_text());
}

void TextPool::hold(std::uint64_t bytes) {
    make_room(bytes);
    bytes_ += bytes;
}

char* TextPool::place(std::size_t size) {
    check_cell_text(size);
    count(size);
    if (size >= kOwnChunk) {
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        return chunks_.back().get();
    }
    if (room_ < size) {
        chunks_.push_back(std::make_unique_for_overwrite<char[]>(kChunk));
        free_ = chunks_.back().get();
        room_ = kChunk;
    }
    char* p = free_;
    free_ += size;
    room_ -= size;
    return p;
}

std::uint32_t TextPool::push(const char* p, std::size_t size) {
    refs_.push_back({p, static_cast<std::uint32_t>(size)});
    return static_cast<std::uint32_t>(refs_.size() - 1);
}

std::uint32_t TextPool::add(std::string_view s) {
    return make(s.size(), [&](char* p) {
        if (!s.empty()) std::memcpy(p, s.data(), s.size());
    });
}

std::uint32_t TextPool::add_sanitized(std::string_view s) {
    if (valid_utf8(s)) return add(s);
    return make(sanitized_size(s), [&](char* p) { sanitize_utf8_to(p, s); });
}

char* TextPool::adopt(std::string&& buffer) {
    // Not counted against the bytes: the buffer is a part the reader holds anyway (bounded by the
    // part limit), kept so that its texts need no copy.
    adopted_.push_back(std::make_unique<std::string>(std::move(buffer)));
    return adopted_.back()->data();
}

std::uint32_t TextPool::add_view(std::string_view s) {
    check_cell_text(s.size());
    if (refs_.size() >= kMaxTexts) throw LimitError(too_many_texts_text());
    return push(s.data(), s.size());
}

}  // namespace orlune::import

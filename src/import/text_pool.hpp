#pragma once
// The texts of one workbook, each stored once: cells refer to a text by its number, so that a
// shared string used by a hundred thousand cells, or one cell repeated over a whole row, costs its
// bytes once. Texts never move once added, so views of them stay valid for the pool's lifetime.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::import {

class TextPool {
public:
    TextPool() = default;
    TextPool(const TextPool&) = delete;
    TextPool& operator=(const TextPool&) = delete;
    TextPool(TextPool&&) noexcept = default;
    TextPool& operator=(TextPool&&) noexcept = default;

    // Copies `s` into the pool and returns its number. Throws LimitError past a limit.
    std::uint32_t add(std::string_view s);
    // Keeps `buffer` alive for the pool's lifetime; texts inside it can then be added without a
    // copy with add_view. Returns the buffer's bytes (stable: the string is never touched again).
    char* adopt(std::string&& buffer);
    // Adds a text that lies inside an adopted buffer (or in static storage).
    std::uint32_t add_view(std::string_view s);

    std::string_view operator[](std::uint32_t k) const { return {refs_[k].p, refs_[k].n}; }
    std::size_t size() const { return refs_.size(); }
    std::uint64_t bytes() const { return bytes_; }

private:
    struct Ref {
        const char* p;
        std::uint32_t n;
    };
    void count(std::uint64_t bytes);

    std::vector<Ref> refs_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<std::unique_ptr<std::string>> adopted_;
    char* free_ = nullptr;  // room left in the last chunk
    std::size_t room_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace orlune::import

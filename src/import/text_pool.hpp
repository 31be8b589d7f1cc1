#pragma once
// The texts of one workbook, each stored once: cells refer to a text by its number, so that a
// shared string used by a hundred thousand cells, or one cell repeated over a whole row, costs its
// bytes once. Texts never move once added, so views of them stay valid for the pool's lifetime.
// Every text is one cell's text (a shared string is the text of the cells that show it), so none
// is longer than a cell's text may be.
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

    // Copies `s` into the pool and returns its number. Throws LimitError past a limit (of one
    // cell's text, of the texts together) before anything is added.
    std::uint32_t add(std::string_view s);
    // Adds `s` with every ill-formed UTF-8 sequence replaced by U+FFFD, counted at its final size
    // before it is made (the replacement can make a text three times as long).
    std::uint32_t add_sanitized(std::string_view s);
    // Makes a text of exactly `size` bytes, written by `write(char*)` straight into the pool: a
    // text longer than what it is made from is counted before it is made.
    template <class Write>
    std::uint32_t make(std::size_t size, Write&& write) {
        char* p = place(size);
        write(p);
        return push(p, size);
    }
    // Throws LimitError when a text of `bytes` more could not be added: for texts that are built
    // piece by piece before they are added.
    void make_room(std::uint64_t bytes) const;
    // Counts `bytes` of text the workbook keeps outside the pool (its sheet names) against the
    // same limit.
    void hold(std::uint64_t bytes);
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
    // Counts a text of `size` bytes and returns where it is to be written.
    char* place(std::size_t size);
    std::uint32_t push(const char* p, std::size_t size);

    std::vector<Ref> refs_;
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<std::unique_ptr<std::string>> adopted_;
    char* free_ = nullptr;  // room left in the last chunk
    std::size_t room_ = 0;
    std::uint64_t bytes_ = 0;
};

}  // namespace orlune::import

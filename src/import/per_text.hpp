#pragma once
// Work that depends only on a workbook text, done once per text however many cells show it. A
// shared string, or one cell repeated over a whole row and many rows, is one text of the pool
// shown by up to millions of cells: looking at its bytes once per cell would cost the text's
// length times the cells (8 MiB of blanks shown by a million rows is hours of work), while the
// file that asks for it is a few kilobytes.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "import/text.hpp"
#include "import/text_pool.hpp"

namespace orlune::import {

// Whether a text of the pool is blank (nothing but Unicode white space), one byte per text.
class BlankTexts {
public:
    explicit BlankTexts(const TextPool& pool) : pool_(pool), known_(pool.size(), kUnknown) {}

    bool operator()(std::uint32_t k) {
        std::uint8_t& s = known_[k];
        if (s == kUnknown) s = is_blank(pool_[k]) ? kBlank : kContent;
        return s == kBlank;
    }

private:
    static constexpr std::uint8_t kUnknown = 0, kContent = 1, kBlank = 2;
    const TextPool& pool_;
    std::vector<std::uint8_t> known_;
};

// A conversion of a text (a date or duration text to its number), kept for the texts that were
// converted: only cells of one kind ask, so a map holds the few texts they show.
template <class T>
class TextMemo {
public:
    explicit TextMemo(const TextPool& pool) : pool_(pool) {}

    template <class Convert>
    const T& operator()(std::uint32_t k, Convert&& convert) {
        auto [it, fresh] = known_.try_emplace(k);
        if (fresh) it->second = convert(pool_[k]);
        return it->second;
    }

private:
    const TextPool& pool_;
    std::unordered_map<std::uint32_t, T> known_;
};

}  // namespace orlune::import

#pragma once
// Large buffers (a file's bytes, its rows, a reply) are asked to be backed by the system's large
// pages where it offers them: each first touch of fresh memory is a page fault, and a buffer of
// tens of megabytes otherwise takes thousands of them, which cost more than filling it.
#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

namespace orlune::import {

inline constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Advises the whole large pages inside [p, p + n); a hint only, without effect on small buffers
// or where the system has no large pages.
inline void advise_large_pages(const void* p, std::size_t n) {
    if (n < 2 * kLargePage) return;
    const auto begin = (reinterpret_cast<std::uintptr_t>(p) + kLargePage - 1) & ~(kLargePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(p) + n) & ~(kLargePage - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace orlune::import

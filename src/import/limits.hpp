#pragma once
// What one file and one request may cost. Hostile or merely huge files are refused with a
// readable text as soon as a limit is passed, before the memory is spent: cells are counted as
// they are read, and texts by bytes at every reference (a text shared by many cells is stored
// once, but the reply writes it once per cell, so each reference counts).
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace orlune::import {

inline constexpr std::uint64_t kMaxFileBytes = 1ull << 30;    // a whole file read into memory
inline constexpr std::uint64_t kMaxPartBytes = 256ull << 20;  // one decompressed part of a workbook
inline constexpr std::uint64_t kMaxCells = 4'000'000;         // stored cells of the sheets read
inline constexpr std::uint64_t kMaxTexts = 4'000'000;         // distinct texts of a workbook
inline constexpr std::uint64_t kMaxTextBytes = 256ull << 20;  // their bytes, each stored once
inline constexpr std::uint64_t kMaxFileValues = 4'000'000;    // cells one file brings into its reply
inline constexpr std::uint64_t kMaxFileReply = 256ull << 20;  // bytes one file brings into its reply
inline constexpr std::uint64_t kMaxRequestValues = 8'000'000; // ... all files of one request
inline constexpr std::uint64_t kMaxRequestReply = 512ull << 20;

// A limit was passed; what() is the Chinese text for the user.
struct LimitError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string too_many_cells_text();
std::string too_many_texts_text();
std::string text_too_large_text();
std::string reply_too_large_text();
std::string request_too_large_text();
std::string file_too_large_text();
std::string part_too_large_text(const std::string& part);

// The share of one request: all files read for one call draw from it, from several threads.
class RequestBudget {
public:
    // Takes `values` cells and `bytes` reply bytes; false (and nothing taken) past a limit.
    bool take(std::uint64_t values, std::uint64_t bytes);
    void give_back(std::uint64_t values, std::uint64_t bytes);

private:
    std::atomic<std::uint64_t> values_{0}, bytes_{0};
};

// The share of one file, drawing from its request's (if any) in batches.
class FileBudget {
public:
    explicit FileBudget(RequestBudget* request = nullptr) : request_(request) {}
    FileBudget(const FileBudget&) = delete;
    FileBudget& operator=(const FileBudget&) = delete;
    ~FileBudget() = default;

    // Counts what one row brings into the reply; throws LimitError past the file's or the
    // request's limit.
    void take(std::uint64_t values, std::uint64_t bytes) {
        values_ += values;
        bytes_ += bytes;
        if (values_ > kMaxFileValues) throw LimitError(too_many_cells_text());
        if (bytes_ > kMaxFileReply) throw LimitError(reply_too_large_text());
        if (request_ && ((values_ > sent_values_ && values_ - sent_values_ >= kBatchValues) ||
                         (bytes_ > sent_bytes_ && bytes_ - sent_bytes_ >= kBatchBytes)))
            take_more();
    }
    // Takes the file's expected share from the request at once, before the rows are read, so
    // that files read side by side cannot starve each other: a file the request cannot hold
    // fails at once, the others go on. Throws LimitError past the request's limit.
    void reserve(std::uint64_t values, std::uint64_t bytes);
    // Settles with the request what the file really brought (returns what it did not need);
    // throws LimitError past the request's limit.
    void flush();
    // Returns the file's share to the request (the file failed, its rows are gone).
    void release();
    std::uint64_t bytes() const { return bytes_; }

private:
    void take_more();
    static constexpr std::uint64_t kBatchValues = 1 << 16, kBatchBytes = 1 << 20;
    RequestBudget* request_;
    std::uint64_t values_ = 0, bytes_ = 0, sent_values_ = 0, sent_bytes_ = 0;
};

}  // namespace orlune::import

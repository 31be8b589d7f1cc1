#pragma once
// What one file and one request may cost. Hostile or merely huge files are refused with a
// readable text as soon as a limit is passed, before the memory is spent: cells are counted as
// they are read, and texts by bytes at every reference (a text shared by many cells is stored
// once, but the reply writes it once per cell, so each reference counts). One cell's text is
// checked against its limit before it is made, or as it is put together.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace orlune::import {

inline constexpr std::uint64_t kMaxFileBytes = 1ull << 30;    // a whole file read into memory
inline constexpr std::uint64_t kMaxPartBytes = 256ull << 20;  // one decompressed part of a workbook
inline constexpr std::uint64_t kMaxInflatedBytes = 1ull << 30; // all decompressed parts of a workbook
inline constexpr std::uint64_t kMaxCells = 4'000'000;         // stored cells of the sheets read; CSV fields
inline constexpr std::uint64_t kMaxTexts = 4'000'000;         // distinct texts of a workbook
inline constexpr std::uint64_t kMaxTextBytes = 256ull << 20;  // their bytes, each stored once
inline constexpr std::uint64_t kMaxCellText = 8ull << 20;     // the text of one cell; one CSV field
inline constexpr std::uint64_t kMaxFileValues = 4'000'000;    // cells one file brings into its reply
inline constexpr std::uint64_t kMaxFileReply = 256ull << 20;  // bytes one file brings into its reply
inline constexpr std::uint64_t kMaxRequestValues = 8'000'000; // ... all files of one request
inline constexpr std::uint64_t kMaxRequestReply = 512ull << 20;

// A limit was passed; what() is the Chinese text for the user.
struct LimitError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What a file brings into the reply: its cells and about the bytes they take written out.
struct Cost {
    std::uint64_t values = 0, bytes = 0;
    Cost operator+(const Cost& o) const { return {values + o.values, bytes + o.bytes}; }
};

// What all files of one request may bring into the reply together.
struct RequestLimits {
    std::uint64_t values = kMaxRequestValues, bytes = kMaxRequestReply;
    bool exceeded_by(const Cost& c) const { return c.values > values || c.bytes > bytes; }
};

std::string too_many_cells_text();
std::string too_many_texts_text();
std::string text_too_large_text();
std::string cell_text_too_large_text();
// Throws LimitError when one cell's text of `bytes` would be past its limit.
inline void check_cell_text(std::uint64_t bytes) {
    if (bytes > kMaxCellText) throw LimitError(cell_text_too_large_text());
}
std::string reply_too_large_text();
// The file `name` was not read because the files before it in the request took the room.
std::string request_too_large_text(const std::string& name, const RequestLimits& limits);
std::string file_too_large_text();
std::string part_too_large_text(const std::string& part);
std::string inflated_too_large_text();

// Thrown out of a file's reading when its request cannot hold it, or cannot hold it yet while
// other files are read side by side; the reader of the request decides which (read_files.cpp).
struct RequestStop {};

// What the files of one request read side by side hold at once. It bounds the memory of a
// request whatever order the files finish in; it never decides a file's outcome.
class SharedHold {
public:
    SharedHold(const RequestLimits& limits, std::size_t files) : limits_(limits), done_(files, 0) {}
    // Adds to what file `file` holds; false (and nothing added) past the request's limits. The
    // first file not yet finished is never refused, so that the files that come first, whose
    // outcome is settled first, are read to their end (at most one file's worth over the limits).
    bool take(const Cost& c, std::size_t file);
    void give_back(const Cost& c);
    void finished(std::size_t file);

private:
    RequestLimits limits_;
    std::atomic<std::uint64_t> values_{0}, bytes_{0};
    std::mutex mu_;
    std::vector<char> done_;
    std::atomic<std::size_t> first_{0};
};

// The count of one file: its own limits, and, when it is read for a request, the request's
// limits given what the files before it took (`before`, exact or a lower bound).
class FileBudget {
public:
    FileBudget() = default;
    FileBudget(const RequestLimits& limits, Cost before, SharedHold* hold = nullptr, std::size_t file = 0);
    FileBudget(const FileBudget&) = delete;
    FileBudget& operator=(const FileBudget&) = delete;
    ~FileBudget() { release(); }

    // Counts what one row brings into the reply. Throws LimitError past the file's limits
    // (nothing counted), RequestStop past the request's (counted; checked in batches).
    void take(std::uint64_t values, std::uint64_t bytes) {
        const Cost next{cost_.values + values, cost_.bytes + bytes};
        if (next.values > kMaxFileValues) throw LimitError(too_many_cells_text());
        if (next.bytes > kMaxFileReply) throw LimitError(reply_too_large_text());
        cost_ = next;
        if (request_ && (cost_.values - checked_.values >= batch_.values || cost_.bytes - checked_.bytes >= batch_.bytes)) check();
    }
    // Returns what the file holds of the shared room (its rows are gone).
    void release();
    // Leaves what the file holds of the shared room held (its rows are kept) and returns it, for
    // the caller to give back.
    Cost detach() {
        const Cost c = held_;
        held_ = {};
        return c;
    }
    std::uint64_t bytes() const { return cost_.bytes; }
    const Cost& cost() const { return cost_; }

private:
    void check();
    const RequestLimits* request_ = nullptr;
    Cost before_, cost_, checked_, held_, batch_;
    SharedHold* hold_ = nullptr;
    std::size_t file_ = 0;
};

}  // namespace orlune::import

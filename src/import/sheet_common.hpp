#pragma once
// Pieces the workbook readers share: a zip archive read from memory with a size limit per part,
// little-endian reads, UTF-16 text, RK numbers, the cell styles that mark dates, and the
// relationship paths of Office packages.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "import/sheet.hpp"

struct zip;

namespace orlune::import::sheet::detail {

inline std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline double f64(const std::uint8_t* p) {
    std::uint64_t bits = 0;
    for (int k = 7; k >= 0; --k) bits = bits << 8 | p[k];
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

// An RK number (the packed numbers of the binary formats): integer or IEEE high half, optionally /100.
struct Rk {
    bool integer;
    std::int64_t i;
    double f;
};
Rk decode_rk(std::uint32_t v);

void utf8_append(std::string& out, std::uint32_t cp);
// Writes the UTF-8 form of `cp` (at most 4 bytes) and returns its length.
std::size_t utf8_encode(char* out, std::uint32_t cp);
// UTF-16LE (or one byte per character when !wide) to UTF-8; lone surrogates become U+FFFD.
std::string utf16(const std::uint8_t* p, std::size_t chars, bool wide = true);
// The size of that UTF-8 text (up to 1.5 times the UTF-16 bytes), known before it is made; and
// the text written to `out`, returning the end.
std::size_t utf16_size(const std::uint8_t* p, std::size_t chars, bool wide = true);
char* utf16_to(char* out, const std::uint8_t* p, std::size_t chars, bool wide = true);
// A UTF-16LE text made straight into the pool, counted before it is made.
std::uint32_t pool_utf16(TextPool& pool, const std::uint8_t* p, std::size_t chars);
// A text the workbook keeps outside its pool (a sheet name), with ill-formed UTF-8 replaced:
// counted against the pool's limit before it is made.
std::string kept_text(TextPool& pool, std::string_view s);

// A text of no characters is no value. Spreadsheet programs write one for a cell that shows
// nothing (LibreOffice's empty shared strings, the result of a formula such as =IF(…,"",…), an
// OpenDocument string cell without a paragraph), so every reader makes an empty cell of it, as of
// a cell without a value: it is not stored, so it gives no header, is no value of its row and does
// not widen the used range. A text of blanks is still a text. The readers look at a text's length
// where they meet it, before it is made.

// Stands in the shared strings for one that is longer than a cell's text may be: it is not made,
// and only a cell that shows it is refused (a workbook may keep strings that no cell shows any
// more, or that only sheets not read show).
inline constexpr std::uint32_t kTooLongText = 0xFFFFFFFF;
// Stands in the shared strings for one of no characters: it is not made either, and the cells
// that show it are empty cells.
inline constexpr std::uint32_t kNoText = 0xFFFFFFFE;

Cell number_cell(double v, bool date);
Cell integer_cell(std::int64_t v, bool date);
Cell text_cell(CellType t, std::uint32_t text);
Cell bool_cell(bool b);
const char* error_name(std::uint8_t code);
// The cell that shows shared string `k` (its number in the pool, or a stand-in above): an empty
// cell for kNoText; LimitError for a string that is too long.
inline Cell shared_text_cell(std::uint32_t k) {
    if (k == kNoText) return {};
    if (k == kTooLongText) throw LimitError(cell_text_too_large_text());
    return text_cell(CellType::Text, k);
}

// Cell style index -> number format id -> format code; tells date styles.
struct Formats {
    std::map<int, std::string> codes;
    std::vector<int> xf_fmt;
    mutable std::vector<signed char> cache;  // per style: -1 unknown, 0 no, 1 date
    bool is_date_xf(std::size_t xf) const;
};

// A zip archive. What its parts decompress to is counted over all reads: the parts of one
// workbook together stay within kMaxInflatedBytes, however often they are asked for.
class Zip {
public:
    explicit Zip(std::string_view bytes);  // open_error when not a zip archive
    ~Zip();
    Zip(const Zip&) = delete;
    Zip& operator=(const Zip&) = delete;
    bool has(const std::string& name) const;
    // The entry that `name` finds (letter case aside), or -1: two names that find the same entry
    // are the same part.
    std::int64_t index(const std::string& name) const;
    // The decompressed part; open_error or range_error (per `stage`) when missing, damaged or too
    // large; LimitError past the limit of all parts together.
    std::string read(const std::string& name, SheetError::Stage stage, std::uint64_t limit = kMaxPartBytes) const;

private:
    struct zip* z_ = nullptr;
    mutable std::uint64_t inflated_ = 0;  // what the reads so far were allowed to decompress
    // Entry names with ASCII letters lower-cased, made on the first name not found as written, so
    // that finding names with another letter case costs one pass, not one per name.
    mutable std::unordered_map<std::string, std::int64_t> folded_;
    mutable bool have_folded_ = false;
};

std::string opc_resolve(const std::string& base_dir, std::string target);

// The relationships of a package part (none when its relationship part is missing).
struct Relationship {
    std::string id, type, target;  // target resolved against the part's folder
};
std::vector<Relationship> relationships(const Zip& z, const std::string& part);
// The first relationship whose type ends with `suffix` ("/officeDocument"), or null.
const Relationship* find_type(const std::vector<Relationship>& rels, std::string_view suffix);
// The relationship of each of the first `count` sheets, by the sheets' relationship ids, or null
// for a chart or dialog sheet (they hold no cells). range_error when a sheet has none, or when two
// sheets lead to one part of the archive: its cells would be read, and counted, once per sheet.
std::vector<const Relationship*> sheet_parts(const Zip& z, const std::vector<Relationship>& rels, const std::vector<std::string>& ids,
                                             const std::vector<std::string>& names, std::size_t count);
std::string dir_of(const std::string& part);
std::string rels_of(const std::string& part);

[[noreturn]] void fail(SheetError::Stage stage, const std::string& what);

// Runs the reading of one sheet; when all sheets are read, its faults name the sheet.
template <class F>
void reading_sheet(Scope scope, const std::string& name, F&& read) {
    if (scope == Scope::First) return read();
    try {
        read();
    } catch (const SheetError& e) {
        throw SheetError(e.stage, "工作表 '" + name + "': " + e.what());
    }
}

}  // namespace orlune::import::sheet::detail

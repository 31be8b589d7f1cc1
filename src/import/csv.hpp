#pragma once
// A strict CSV reader over text in memory: comma-separated, double-quoted fields with doubled
// quotes, records ended by CR, LF or CR LF, empty lines skipped, a UTF-8 byte-order mark at the
// very start skipped, no trimming, every record as wide as the first, every field valid UTF-8.
// Fields are views into the text; only a field with a doubled quote (or text after its closing
// quote) is put together in the given pool.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "import/text_pool.hpp"

namespace orlune::import {

struct CsvError : std::runtime_error {
    enum class Kind { NotUtf8, Unterminated, FieldCount };
    Kind kind;
    std::size_t line;   // where the record starts (1-based)
    std::size_t field;  // NotUtf8: the field (1-based)
    bool gbk = false;   // NotUtf8: the bytes read as GBK
    CsvError(Kind k, std::size_t line, std::size_t field, bool gbk, const std::string& what)
        : std::runtime_error(what), kind(k), line(line), field(field), gbk(gbk) {}
};

class CsvReader {
public:
    CsvReader(std::string_view text, TextPool& pool);

    // Reads the next record into `fields`; false at the end of the text. Throws CsvError for a
    // record that cannot be read, LimitError for a field longer than a cell's text may be or a
    // record of more fields than a table may have cells; the reader must not be used after either.
    bool next(std::vector<std::string_view>& fields);

    // The line on which the last record started (1-based).
    std::size_t line() const { return record_line_; }
    // The empty lines skipped just before the last record.
    std::size_t empty_lines_before() const { return empty_before_; }

private:
    [[noreturn]] void fail_utf8(std::size_t field, std::string_view bytes) const;

    std::string_view s_;
    TextPool& pool_;
    bool check_utf8_;  // the text as a whole is not valid UTF-8: check field by field
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t record_line_ = 0;
    std::size_t empty_before_ = 0;
    std::size_t records_ = 0;
    std::size_t width_ = 0;
    std::string joined_;
};

// The number grammar of a CSV field: optional sign, then digits with an optional decimal point
// and fraction (at least one digit) and an optional exponent, or one of inf, infinity, nan in any
// letter case; nothing around it. Returns the value (possibly not finite) or nothing.
std::optional<double> parse_csv_number(std::string_view field);

// True when `bytes` read as GBK (the legacy Chinese code page) and are not plain ASCII.
bool looks_like_gbk(std::string_view bytes);

}  // namespace orlune::import

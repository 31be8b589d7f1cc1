#pragma once
// A strict CSV reader over text in memory: comma-separated, double-quoted fields with doubled
// quotes, records ended by CR, LF or CR LF, empty lines skipped, a UTF-8 byte-order mark at the
// very start skipped, no trimming, every record as wide as the first, every field valid UTF-8.
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::import {

struct CsvError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class CsvReader {
public:
    explicit CsvReader(std::string_view text);

    // Reads the next record into `fields`; false at the end of the text. Throws CsvError for a
    // record that cannot be read; the reader must not be used after that.
    bool next(std::vector<std::string>& fields);

    // The line on which the last record started (1-based).
    std::size_t line() const { return record_line_; }

private:
    std::string_view s_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::size_t record_line_ = 0;
    std::size_t records_ = 0;
    std::size_t width_ = 0;
};

// The number grammar of a CSV field: optional sign, then digits with an optional decimal point
// and fraction (at least one digit) and an optional exponent, or one of inf, infinity, nan in any
// letter case; nothing around it. Returns the value (possibly not finite) or nothing.
std::optional<double> parse_csv_number(std::string_view field);

}  // namespace orlune::import

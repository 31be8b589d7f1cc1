/*
 * Reads CSV records one at a time from a view of the text. next skips empty lines, splits a record
 * into quoted or plain fields, checks each field's length, encoding and the record's field count,
 * then compares the record's width with the first record's. Line counting follows line breaks
 * inside quotes, so errors name the line where a record starts. parse_csv_number checks the number
 * grammar by hand before from_chars reads the value. looks_like_gbk lets the UTF-8 error say
 * whether the bytes might be GBK.
 */
#include "import/csv.hpp"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "import/limits.hpp"
#include "import/text.hpp"

namespace orlune::import {

CsvReader::CsvReader(std::string_view text, TextPool& pool) : s_(text), pool_(pool) {
    // Drops a UTF-8 byte-order mark, so the first header's text does not begin with it.
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") s_.remove_prefix(3);
    // Delimiters and line ends are ASCII, so the text is valid UTF-8 exactly when every field is.
    check_utf8_ = !valid_utf8(s_);
}

// Accepts only pairs of a lead byte 0x81–0xFE and a trail byte 0x40–0xFE other than 0x7F. Any
// other high byte, or a lead byte at the very end, gives false. So does all-ASCII text, since wide
// stays unset; "\xC4\xE3" gives true.
bool looks_like_gbk(std::string_view s) {
    bool wide = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) continue;
        if (c < 0x81 || c > 0xFE || i + 1 >= s.size()) return false;
        const auto t = static_cast<unsigned char>(s[++i]);
        if (t < 0x40 || t > 0xFE || t == 0x7F) return false;
        wide = true;
    }
    return wide;
}

void CsvReader::fail_utf8(std::size_t field, std::string_view bytes) const {
    throw CsvError(CsvError::Kind::NotUtf8, record_line_, field, looks_like_gbk(bytes),
                   "第 " + std::to_string(record_line_) + " 行第 " + std::to_string(field) + " 个字段不是 UTF-8 文本");
}

bool CsvReader::next(std::vector<std::string_view>& fields) {
    fields.clear();
    const std::size_t n = s_.size();
    const char* s = s_.data();
    // Empty lines are no records.
    empty_before_ = 0;
    while (pos_ < n && (s[pos_] == '\r' || s[pos_] == '\n')) {
        // CR LF counts as one empty line; a lone CR or a lone LF counts as one each.
        if (s[pos_] == '\r' && pos_ + 1 < n && s[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
        ++empty_before_;
    }
    if (pos_ >= n) return false;
    record_line_ = line_;
    for (;;) {
        std::string_view field;
        if (s[pos_] == '"') {
            // Quoted: up to the closing quote; a doubled quote is one quote. Text after the closing
            // quote, up to the next delimiter, belongs to the same field.
            const std::size_t open = ++pos_;
            std::size_t doubled = 0;  // doubled quotes, each one quote of the field
            for (;;) {
                // Finds the next quote; a missing one means the quoted field runs to the end of
                // the text.
                const void* q = std::memchr(s + pos_, '"', n - pos_);
                if (!q) {
                    throw CsvError(CsvError::Kind::Unterminated, record_line_, fields.size() + 1, false,
                                   "第 " + std::to_string(record_line_) + " 行的第 " + std::to_string(fields.size() + 1) +
                                       " 个字段以双引号开始，但到文件末尾都没有结束的双引号");
                }
                const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(q) - s);
                for (std::size_t k = pos_; k < at; ++k)
                    if (s[k] == '\n' || (s[k] == '\r' && !(k + 1 < n && s[k + 1] == '\n'))) ++line_;
                // Two quotes in a row are one quote of the field, so the search goes on after
                // both.
                if (at + 1 < n && s[at + 1] == '"') {
                    ++doubled;
                    pos_ = at + 2;
                    continue;
                }
                pos_ = at + 1;
                break;
            }
            // The text between the quotes, still holding each doubled quote as two.
            const std::string_view inner(s + open, pos_ - 1 - open);
            const std::size_t b = pos_;
            while (pos_ < n && s[pos_] != ',' && s[pos_] != '\r' && s[pos_] != '\n') ++pos_;
            const std::string_view tail(s + b, pos_ - b);
            // With no doubled quote and nothing after the closing quote, the field stays a view
            // into the text, with no copy.
            if (!doubled && tail.empty()) {
                field = inner;
            } else {
                // Its length is known before it is put together.
                check_cell_text(inner.size() - doubled + tail.size());
                joined_.clear();
                for (std::size_t k = 0; k < inner.size(); ++k) {
                    joined_ += inner[k];
                    // Inside inner, quotes come only in pairs, since a lone quote would have
                    // closed the field, so skipping one byte drops exactly the second of a pair.
                    if (inner[k] == '"') ++k;  // the second of a doubled quote
                }
                joined_.append(tail);
                // Stored in the pool, so the view outlives the next reuse of joined_.
                field = pool_[pool_.add(joined_)];
            }
        } else {
            const std::size_t b = pos_;
            while (pos_ < n && s[pos_] != ',' && s[pos_] != '\r' && s[pos_] != '\n') ++pos_;
            field = std::string_view(s + b, pos_ - b);
        }
        check_cell_text(field.size());
        if (check_utf8_ && !valid_utf8(field)) fail_utf8(fields.size() + 1, field);
        // A record wider than a table may be is refused before its fields are held.
        if (fields.size() >= kMaxCells) throw LimitError(too_many_cells_text());
        fields.push_back(field);
        if (pos_ < n && s[pos_] == ',') {
            ++pos_;
            // A comma right before a line end or the end of the text adds an empty last field:
            // "a,b," reads as three fields.
            if (pos_ >= n || s[pos_] == '\r' || s[pos_] == '\n') {
                fields.emplace_back();  // a trailing comma ends with an empty field
                break;
            }
            continue;
        }
        break;
    }
    // Steps over the record's line end, taking CR LF as one; at the end of the text there is none.
    if (pos_ < n) {
        pos_ += (s[pos_] == '\r' && pos_ + 1 < n && s[pos_ + 1] == '\n') ? 2 : 1;
        ++line_;
    }
    // The first record, usually the header, fixes the width. If it has 3 fields, a later record of
    // 4 fails with both counts named.
    if (records_ == 0) {
        width_ = fields.size();
    } else if (fields.size() != width_) {
        throw CsvError(CsvError::Kind::FieldCount, record_line_, 0, false,
                       "第 " + std::to_string(record_line_) + " 行有 " + std::to_string(fields.size()) + " 个字段，但表头行有 " +
                           std::to_string(width_) + " 个；请检查该行的逗号，含逗号的内容要用双引号括起来");
    }
    ++records_;
    return true;
}

namespace {

bool equals_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char c = a[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != b[i]) return false;
    }
    return true;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<double> parse_csv_number(std::string_view f) {
    std::size_t i = 0;
    bool negative = false;
    // The sign is read by hand and body starts after it, because from_chars does not accept a
    // leading '+'; the sign is applied to the value at the end.
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
    const std::string_view body = f.substr(i);
    std::size_t digits = 0;
    while (i < f.size() && is_digit(f[i])) ++i, ++digits;
    if (i < f.size() && f[i] == '.') {
        ++i;
        while (i < f.size() && is_digit(f[i])) ++i, ++digits;
    }
    // Without a digit, only inf, infinity or nan in any letter case are numbers; "." or "" give
    // nothing.
    if (digits == 0) {
        if (equals_nocase(body, "inf") || equals_nocase(body, "infinity"))
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        if (equals_nocase(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
        return std::nullopt;
    }
    // An exponent needs at least one digit: "1e" is refused, and "1e+5" is read.
    if (i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
        ++i;
        if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < f.size() && is_digit(f[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    // Anything left over, such as a trailing space or "1,5", refuses the whole field.
    if (i != f.size()) return std::nullopt;
    // The grammar is checked; from_chars reads the unsigned part.
    const char* last = f.data() + f.size();
    double value = 0;
    auto res = std::from_chars(body.data(), last, value, std::chars_format::general);
    // A value too large or too small for a double, such as "1e999", is not refused but handed to
    // read_out_of_range.
    if (res.ec == std::errc::result_out_of_range) {
        value = read_out_of_range(body);
    } else if (res.ec != std::errc() || res.ptr != last) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace orlune::import

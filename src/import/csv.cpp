#include "import/csv.hpp"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>

#include "import/text.hpp"

namespace orlune::import {

CsvReader::CsvReader(std::string_view text) : s_(text) {
    if (s_.substr(0, 3) == "\xEF\xBB\xBF") s_.remove_prefix(3);
}

bool CsvReader::next(std::vector<std::string>& fields) {
    fields.clear();
    const std::size_t n = s_.size();
    // Empty lines are no records.
    while (pos_ < n && (s_[pos_] == '\r' || s_[pos_] == '\n')) {
        if (s_[pos_] == '\r' && pos_ + 1 < n && s_[pos_ + 1] == '\n') ++pos_;
        ++pos_;
        ++line_;
    }
    if (pos_ >= n) return false;
    record_line_ = line_;
    auto fail = [&](const std::string& what) -> void {
        throw CsvError("line " + std::to_string(record_line_) + ": " + what);
    };
    std::string field;
    for (;;) {
        field.clear();
        if (s_[pos_] == '"') {
            // Quoted: up to the closing quote; a doubled quote is one quote. Text after the closing
            // quote, up to the next delimiter, belongs to the same field.
            ++pos_;
            for (;;) {
                if (pos_ >= n) fail("unterminated quoted field");
                const char c = s_[pos_];
                if (c == '"') {
                    if (pos_ + 1 < n && s_[pos_ + 1] == '"') {
                        field += '"';
                        pos_ += 2;
                        continue;
                    }
                    ++pos_;
                    break;
                }
                if (c == '\n' || (c == '\r' && !(pos_ + 1 < n && s_[pos_ + 1] == '\n'))) ++line_;
                field += c;
                ++pos_;
            }
        }
        const std::size_t b = pos_;
        while (pos_ < n && s_[pos_] != ',' && s_[pos_] != '\r' && s_[pos_] != '\n') ++pos_;
        field.append(s_.substr(b, pos_ - b));
        if (std::size_t bad = 0; !valid_utf8(field, &bad))
            fail("field " + std::to_string(fields.size() + 1) + " is not valid UTF-8 (byte " + std::to_string(bad + 1) + ")");
        fields.push_back(std::move(field));
        field = std::string();
        if (pos_ < n && s_[pos_] == ',') {
            ++pos_;
            if (pos_ >= n || s_[pos_] == '\r' || s_[pos_] == '\n') {
                fields.emplace_back();  // a trailing comma ends with an empty field
                break;
            }
            continue;
        }
        break;
    }
    if (pos_ < n) {
        pos_ += (s_[pos_] == '\r' && pos_ + 1 < n && s_[pos_ + 1] == '\n') ? 2 : 1;
        ++line_;
    }
    if (records_ == 0) width_ = fields.size();
    else if (fields.size() != width_)
        fail("found record with " + std::to_string(fields.size()) + " fields, but the previous record has " + std::to_string(width_) + " fields");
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

// Values beyond the range of from_chars (overflow to infinity, underflow to zero), read with the
// C locale so that the process locale cannot change the decimal point.
double read_out_of_range(const std::string& text) {
    static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return strtod_l(text.c_str(), nullptr, c_locale);
}

}  // namespace

std::optional<double> parse_csv_number(std::string_view f) {
    std::size_t i = 0;
    bool negative = false;
    if (i < f.size() && (f[i] == '+' || f[i] == '-')) negative = f[i++] == '-';
    std::string_view body = f.substr(i);
    if (equals_nocase(body, "inf") || equals_nocase(body, "infinity"))
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (equals_nocase(body, "nan")) return std::numeric_limits<double>::quiet_NaN();
    std::size_t digits = 0;
    while (i < f.size() && is_digit(f[i])) ++i, ++digits;
    if (i < f.size() && f[i] == '.') {
        ++i;
        while (i < f.size() && is_digit(f[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < f.size() && (f[i] == 'e' || f[i] == 'E')) {
        ++i;
        if (i < f.size() && (f[i] == '+' || f[i] == '-')) ++i;
        std::size_t exp_digits = 0;
        while (i < f.size() && is_digit(f[i])) ++i, ++exp_digits;
        if (exp_digits == 0) return std::nullopt;
    }
    if (i != f.size()) return std::nullopt;
    // The grammar is checked; from_chars reads the unsigned part.
    const char* first = body.data();
    const char* last = f.data() + f.size();
    double value = 0;
    auto res = std::from_chars(first, last, value, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range) {
        value = read_out_of_range(std::string(body));
    } else if (res.ec != std::errc() || res.ptr != last) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

}  // namespace orlune::import

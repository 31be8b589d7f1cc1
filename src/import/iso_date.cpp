/*
 * Turns ISO 8601 dates, date-times and durations into spreadsheet day numbers. days_from_civil
 * counts days from 1970-01-01. iso_date_serial subtracts the count for 1899-12-30, so that date is
 * day 0, then adds the time of day as a fraction. digits and decimal parse fixed-width and decimal
 * fields and fail unless every character of the field is consumed. iso_duration_days sums day,
 * week, hour, minute and second parts into seconds before dividing by 86400.
 */
#include "import/iso_date.hpp"

#include <charconv>
#include <cstdint>

namespace orlune::import {
namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian calendar).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
    // Counts the year from March, so a leap day is the last day of its year; 2024-01-15 is handled
    // as month 11 of 2023.
    y -= m <= 2;
    // Rounds down for negative years: y = -1 gives era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the year counted from 1 March; (153 * m + 2) / 5 sums the month lengths from March.
    // January has m = 10, which gives 306, so 15 January is 306 + 14 = 320.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 moves the origin from 0000-03-01 to 1970-01-01.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The field must be exactly n characters that from_chars consumes in full, so "2a24" or a field
// past the end fails.
bool digits(std::string_view s, std::size_t at, std::size_t n, int& out) {
    if (at + n > s.size()) return false;
    auto res = std::from_chars(s.data() + at, s.data() + at + n, out);
    return res.ec == std::errc() && res.ptr == s.data() + at + n;
}

// A decimal number (digits with an optional fraction) at `at`; advances `at`.
bool decimal(std::string_view s, std::size_t& at, double& out) {
    // Takes the whole run of digits and dots; from_chars stops at a second dot, so "1.2.3" fails
    // the end check.
    const std::size_t b = at;
    while (at < s.size() && ((s[at] >= '0' && s[at] <= '9') || s[at] == '.')) ++at;
    if (at == b) return false;
    auto res = std::from_chars(s.data() + b, s.data() + at, out);
    return res.ec == std::errc() && res.ptr == s.data() + at;
}

}  // namespace

std::optional<double> iso_date_serial(std::string_view s) {
    int y, mo, d;
    // The length is checked before s[4] and s[7] are indexed; digits checks its own bounds.
    if (!digits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, mo) || s[7] != '-' || !digits(s, 8, 2, d)) return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31) return std::nullopt;
    // Day 0 is 1899-12-30, so 1899-12-31 gives 1 and 1900-01-01 gives 2.
    double day = static_cast<double>(days_from_civil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) - days_from_civil(1899, 12, 30));
    if (s.size() == 10) return day;
    int h, mi;
    double sec = 0;
    // Reached only when the text is longer than 10, so s[10] exists; the length check again comes
    // before s[13].
    if (s[10] != 'T' || !digits(s, 11, 2, h) || s.size() < 16 || s[13] != ':' || !digits(s, 14, 2, mi)) return std::nullopt;
    std::size_t at = 16;
    if (at < s.size() && s[at] == ':') {
        ++at;
        if (!decimal(s, at, sec)) return std::nullopt;
    }
    // A zone designator is ignored: day numbers have no time zone.
    if (at < s.size() && !(s[at] == 'Z' || s[at] == '+' || s[at] == '-')) return std::nullopt;
    // Hour 24 is accepted, and seconds below 61 allow a leap second. Example: 10:30:00 adds (36000
    // + 1800) / 86400 = 0.4375.
    if (h > 24 || mi > 59 || sec >= 61) return std::nullopt;
    return day + (h * 3600.0 + mi * 60.0 + sec) / 86400.0;
}

std::optional<double> iso_duration_days(std::string_view s) {
    std::size_t at = 0;
    bool negative = false;
    if (at < s.size() && s[at] == '-') negative = true, ++at;
    if (at >= s.size() || s[at] != 'P') return std::nullopt;
    ++at;
    double seconds = 0;
    bool in_time = false, any = false;
    while (at < s.size()) {
        if (s[at] == 'T') {
            if (in_time) return std::nullopt;
            in_time = true;
            ++at;
            continue;
        }
        double v = 0;
        // Each number needs a unit letter after it, so "P1" or "PT5" fails.
        if (!decimal(s, at, v) || at >= s.size()) return std::nullopt;
        const char unit = s[at++];
        any = true;
        // M means minutes only after T; before T it falls to the rejecting branch. Example:
        // "P1DT2H" is 86400 + 7200 = 93600 seconds, 1.0833 days.
        if (!in_time && unit == 'D') seconds += v * 86400;
        else if (!in_time && unit == 'W') seconds += v * 7 * 86400;
        else if (in_time && unit == 'H') seconds += v * 3600;
        else if (in_time && unit == 'M') seconds += v * 60;
        else if (in_time && unit == 'S') seconds += v;
        else return std::nullopt;  // years and months have no fixed length
    }
    // "P" or "PT" with no component is rejected.
    if (!any) return std::nullopt;
    const double days = seconds / 86400;
    return negative ? -days : days;
}

}  // namespace orlune::import

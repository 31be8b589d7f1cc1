#pragma once
// Dates and durations written as ISO 8601 text (OpenDocument date and time values, xlsx cells of
// type "d") as spreadsheet day numbers: days since 1899-12-30, the time of day as a fraction.
#include <optional>
#include <string_view>

namespace orlune::import {

// "2024-01-15", "2024-01-15T10:30:00", "2024-01-15T10:30:00.5Z": the day number (dates before
// March 1900 are one less than spreadsheet programs show, which count a 29 February 1900).
std::optional<double> iso_date_serial(std::string_view text);

// "PT12H30M00S", "P1DT2H", "-PT0.5S": the duration in days.
std::optional<double> iso_duration_days(std::string_view text);

}  // namespace orlune::import

#pragma once
// Notes on the header row about columns whose values the keyed rows do not hold, so that no
// column is passed over without a word: columns whose header text an earlier column has (the rows
// hold the first column's value under that text; the reply lists the others apart), and CSV fields
// under an empty header field. Columns are named by their place in the file (1-based: the CSV
// field, the sheet column with A = 1). The notes stay small whatever the header row holds: a few
// columns per note, a few notes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::import {

inline constexpr std::size_t kNotedColumns = 5;      // columns a note lists before "等 N 列"
inline constexpr std::size_t kRepeatNotes = 20;      // repeated header texts noted one by one
inline constexpr std::size_t kQuotedHeaderChars = 60; // characters of a header text a note quotes
inline constexpr std::size_t kQuotedHeaderLookedAt = kQuotedHeaderChars * 16; // UTF-16 units of it looked at

// The columns of one note: the first few, in file order, and how many there are in all.
struct NotedColumns {
    std::vector<std::uint64_t> first;  // at most kNotedColumns
    std::uint64_t count = 0;
    void add(std::uint64_t column) {
        if (first.size() < kNotedColumns) first.push_back(column);
        ++count;
    }
};

// "第 3 列", "第 3 列和第 6 列", "第 2 列、第 4 列和第 5 列", "第 1 列、…、第 5 列等 40 列".
std::string column_list(const NotedColumns& columns);

// A header text as a note quotes it, between straight double quotes: whole up to
// kQuotedHeaderChars characters as the user sees them, else cut there (never inside a character
// made of several code points, such as an emoji with joiners) with "…"; only the first
// kQuotedHeaderLookedAt UTF-16 units are looked at (a longer header is always cut). Line breaks
// (CR LF, LF, CR, VT, FF, U+0085, U+2028, U+2029) show as "↵", so that the note reads as one line;
// quote marks stay as written. The page quotes headers the same way.
std::string quoted_header(std::string_view header);

// One note per header text that more than one column has, in order of its first column, saying
// that the first of them is read; past kRepeatNotes texts, one note with how many more. `keys` are the distinct header texts in order
// of first appearance, `key_of_column` the key of each column, `file_column` its place in the file.
std::vector<std::string> repeated_header_notes(const std::vector<std::string>& keys, const std::vector<std::size_t>& key_of_column,
                                               const std::vector<std::uint64_t>& file_column);

// The note on CSV fields left out under an empty header field; empty when there are none.
std::string empty_header_note(const NotedColumns& columns);

}  // namespace orlune::import

#pragma once
// The one naming of a table's columns that every page shows, so that the import's keys for
// columns without a header and the names the pages give agree (the page mirrors this function and
// both are checked against one table of cases).
//
// Each column has its place in the file and the header cell's text, if any. A header is given when
// it is not blank (Unicode white space only, or nothing). In file order:
// - a given header not named yet is the column's name, exactly as written;
// - a given header named before (a repeated header) becomes "{header}（第 {column} 列）", then
//   "{header}（第 {column} 列 2）", "… 3）", … while that is a given header or a name already made;
// - a column without a given header is "列 {column}", then "列 {column}（空表头）",
//   "列 {column}（空表头 2）", … while that is a given header or a name already made.
// So a made-up name never equals a header that the file gives any column, and the first column
// under a header keeps that header.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlune::import {

struct ColumnHead {
    std::uint64_t column = 0;                 // its place in the file (sheet column with A = 1; CSV field, 1-based)
    std::optional<std::string_view> header;   // the header cell's text; none when the cell gives none
};

// One name per column, in the order given; no two alike.
std::vector<std::string> column_names(const std::vector<ColumnHead>& columns);

}  // namespace orlune::import

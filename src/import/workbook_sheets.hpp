#pragma once
// Every sheet of a CSV or workbook file as rows of raw cell values, for pages that read whole
// workbooks themselves (the PBE page). The reply, sheets in workbook order:
//
//   [{"name": "参比制剂", "firstRow": 1, "firstColumn": 1, "rows": [["Batches", "Container", ...], [1, 2.5, "REF", true], [], ...]}, ...]
//
// - rows run from the first to the last row of the sheet's used range (the rectangle from the
//   top-left-most to the bottom-right-most stored cell); each row starts at the range's first
//   column. An empty row is written as []; nothing is written after the last stored row.
// - firstRow is the sheet's own number (1-based) of the first row written, so the k-th row (from 0)
//   is row firstRow + k of the sheet; 1 for a sheet without cells.
// - firstColumn is the sheet's own number (1-based, A = 1) of the range's first column, where every
//   row starts; 1 for a sheet without cells and for a CSV file.
// - a cell is its raw value: a number (integer cells as integers, other numbers in the shortest
//   form that reads back: 1.0, 2.5, 1e-7), a text exactly as stored, or a boolean. An empty cell
//   inside a row is null; trailing empty cells of a row are cut.
// - dates and times are the day numbers a spreadsheet program stores (what a spreadsheet reader
//   gives as the raw value of a date cell): days since 1899-12-30 with the time of day as a
//   fraction, in the workbook's own date system; OpenDocument dates and xlsx date texts are
//   converted to the same numbers (a text that is no date stays text), durations are days.
// - error values (#DIV/0!, #N/A) and numbers that are not finite are empty cells (null).
// - a CSV file (lower-cased path ending in ".csv") is one sheet named "Sheet1", read by the
//   strict CSV reader of the import: every record is a row, a field that reads as a number is a
//   number, an empty field is null, any other field is its text. Empty lines between records are
//   empty rows ([]); empty lines before the first record count in its firstRow, those after the
//   last are not written.
//
// The limits of the import (limits.hpp) hold for the whole file, as for one file of
// read_excel_files: at most 4,000,000 stored cells over all sheets (every field of a CSV file is
// one), a cell's text of at most 8 MiB, 4,000,000 values in the rows (empty cells inside a row
// included), a reply of at most 256 MiB with texts counted at every reference, and workbook parts
// that decompress to at most 256 MiB each and 1 GiB together. Two sheets that lead to one part of
// the file (or, in an xls file, into one worksheet's records) make the file damaged: it is refused
// rather than read twice.
#include <string>
#include <string_view>

#include "import/sheet.hpp"

namespace orlune::import {

struct SheetsRead {
    bool ok = false;
    std::string text;  // ok: the reply as JSON text; else the failure text
};

SheetsRead read_workbook_sheets(const std::string& path);

// The reply for a workbook already read with Scope::All, or for the bytes of a CSV file.
SheetsRead sheets_json(const sheet::Workbook& wb, const std::string& name);
SheetsRead csv_sheets_json(std::string text, const std::string& name);

// The failure text of this command for a file: "文件 {name} 无法读取: {detail}".
std::string sheets_failure(const std::string& name, const std::string& detail);

}  // namespace orlune::import

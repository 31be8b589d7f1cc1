#pragma once
#include "app/command.hpp"

namespace orlune::import {

// `read_excel_files`: reads every path of `filePaths` and answers one import result per file.
Reply read_excel_files_command(const CommandArgs& args);

// `read_workbook_sheets`: reads every sheet of the file at `path` (a CSV file is one sheet) and
// answers the sheets in workbook order as [{"name": text, "rows": [[cell, ...], ...]}, ...] with
// raw cell values; the exact form is described in import/workbook_sheets.hpp.
Reply read_workbook_sheets_command(const CommandArgs& args);

}  // namespace orlune::import

#pragma once
#include "app/command.hpp"

namespace orlune::import {

// `read_excel_files`: reads every path of `filePaths` and answers one import result per file.
Reply read_excel_files_command(const CommandArgs& args);

}  // namespace orlune::import

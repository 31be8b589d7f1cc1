#pragma once
// The file commands: storing bytes the page built, reading a file's bytes, revealing a file in
// the desktop's file manager.
#include "app/command.hpp"

namespace orlune {

Reply write_file_command(const CommandArgs& args);
Reply read_file_bytes_command(const CommandArgs& args);
Reply show_in_folder_command(const CommandArgs& args);

}  // namespace orlune

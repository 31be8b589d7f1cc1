#pragma once
// The file commands: storing bytes the page built, reading a file's bytes, revealing a file in
// the desktop's file manager.
#include <string>
#include <string_view>

#include "app/command.hpp"

namespace orlune {

Reply write_file_command(const CommandArgs& args);
Reply read_file_bytes_command(const CommandArgs& args);
Reply show_in_folder_command(const CommandArgs& args);

namespace files {

// The system's message for an error number, independent of the locale, in the form
// "No such file or directory (os error 2)".
std::string os_error_text(int code);

// The file:// URI of an absolute path: every byte except unreserved characters and "/"
// percent-encoded ("/tmp/a b" -> "file:///tmp/a%20b").
std::string file_uri(std::string_view absolute_path);

// The folder that holds a path ("/a/b/c" -> "/a/b", "/a" -> "/"); trailing "/" are ignored.
std::string parent_folder(std::string_view absolute_path);

}  // namespace files
}  // namespace orlune

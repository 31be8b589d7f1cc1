#pragma once
// What the page asks of the native dialogs, decoded from its arguments.
#include <optional>
#include <string>
#include <vector>

#include "app/command.hpp"

namespace orlune::host {

struct DialogFilter {
    std::string name;
    std::vector<std::string> extensions;
};

struct FileDialogOptions {
    std::optional<std::string> title;
    bool multiple = false;
    bool directory = false;
    std::optional<std::string> default_path;
    std::vector<DialogFilter> filters;
};

enum class MessageKind { Info, Warning, Error };

struct MessageOptions {
    std::string message;
    std::optional<std::string> title;
    MessageKind kind = MessageKind::Info;
    std::optional<std::string> ok_label;
    std::optional<std::string> cancel_label;
};

// The `options` argument of open and save (absent fields keep their defaults). Throws InvalidArgs.
FileDialogOptions file_dialog_options(const CommandArgs& args);
// The arguments of message, ask and confirm. Throws InvalidArgs.
MessageOptions message_options(const CommandArgs& args);

// "Excel Files (*.xlsx;*.xls)|*.xlsx;*.xls|..." for the file dialogs; empty: no filter.
std::string wildcard(const std::vector<DialogFilter>& filters);

// A default path split into the folder to start in and the file name to propose: a path ending
// in "/" or naming an existing folder is a folder only.
struct StartLocation {
    std::string folder;
    std::string file;
};
StartLocation start_location(const std::optional<std::string>& default_path);

}  // namespace orlune::host

#pragma once
// The window operations the page may call ("plugin:window|<op>") on a top-level window.
#include <string>

#include "app/command.hpp"

class wxTopLevelWindow;

namespace orlune::host {

// Runs one operation; an operation this host does not offer is "Command <name> not found".
Reply window_operation(wxTopLevelWindow& window, const std::string& op, const CommandArgs& args);

// The scale between the window's logical and physical pixels.
double window_scale(const wxTopLevelWindow& window);

}  // namespace orlune::host

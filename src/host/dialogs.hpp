#pragma once
// The native-dialog facility ("dialog"): open and save dialogs for files and folders, and
// message, ask and confirm boxes.
#include <memory>

#include "host/framework.hpp"

namespace orlune::host {

std::unique_ptr<Plugin> make_dialog_plugin();

}  // namespace orlune::host

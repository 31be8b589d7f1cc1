#include "import/command.hpp"

namespace orlune::import {

Reply read_excel_files_command(const CommandArgs& args) {
    (void)args;
    return Reply::failure("not built yet");
}

}  // namespace orlune::import

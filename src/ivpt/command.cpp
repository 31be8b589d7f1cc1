#include "ivpt/command.hpp"

namespace orlune::ivpt {

Reply calculate_ivpt_command(const CommandArgs& args) {
    (void)args;
    return Reply::failure("not built yet");
}

}  // namespace orlune::ivpt

#include "pbe/command.hpp"

namespace orlune::pbe {

Reply calculate_pbe_command(const CommandArgs& args) {
    (void)args;
    return Reply::failure("not built yet");
}

}  // namespace orlune::pbe

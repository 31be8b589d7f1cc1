#include "ivrt/command.hpp"

namespace orlune::ivrt {

Reply calculate_ivrt_command(const CommandArgs& args) {
    (void)args;
    return Reply::failure("not built yet");
}

}  // namespace orlune::ivrt

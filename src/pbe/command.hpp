#pragma once
#include "app/command.hpp"

namespace orlune::pbe {

// `calculate_pbe`: decodes `input` and answers one PBE result.
Reply calculate_pbe_command(const CommandArgs& args);

}  // namespace orlune::pbe

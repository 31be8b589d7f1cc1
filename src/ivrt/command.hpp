#pragma once
#include "app/command.hpp"

namespace orlune::ivrt {

// `calculate_ivrt`: decodes `data` and answers one IVRT result.
Reply calculate_ivrt_command(const CommandArgs& args);

}  // namespace orlune::ivrt

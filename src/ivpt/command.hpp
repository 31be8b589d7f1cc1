#pragma once
#include "app/command.hpp"

namespace orlune::ivpt {

// `calculate_ivpt`: decodes `dataList` and answers the AMT and Jmax results.
Reply calculate_ivpt_command(const CommandArgs& args);

}  // namespace orlune::ivpt

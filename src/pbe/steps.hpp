#pragma once
// The five explained steps of a PBE result and the texts of their descriptions.
#include <string>
#include <vector>

#include "pbe/records.hpp"

namespace orlune::pbe {

// "σR = 0.123456 > 0.1": ">" for the reference-scaled criterion, "≤" otherwise.
std::string scale_description(double sigma_r, bool reference_scaled);

// "使用Constant标度, Hη = -0.004321 ≤ 0": "≤" when heta ≤ 0, ">" otherwise (NaN included).
std::string decision_description(const std::string& scale_type, double heta);

// The five steps of a result whose every other field is filled in; `heta` is the deciding bound.
std::vector<PbeStep> explained_steps(const PbeResult& r, double heta);

}  // namespace orlune::pbe

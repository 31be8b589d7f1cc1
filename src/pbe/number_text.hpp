#pragma once
// Locale-independent number texts used in the PBE messages and step descriptions.
#include <string>

namespace orlune::pbe {

// The shortest digits that read back as the same double, in plain decimal notation (never an
// exponent): 0, -0, -2, -0.5, -0.0000001, -1e23 as -100000000000000000000000. NaN is "NaN".
std::string plain_decimal(double x);

// Exactly six decimals, correctly rounded: 0.123456, -0.004321. NaN is "NaN".
std::string fixed6(double x);

}  // namespace orlune::pbe

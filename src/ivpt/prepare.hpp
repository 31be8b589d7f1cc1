#pragma once
// Preparation of the observations: log values filled in, unusable records left out, labels
// upper-cased once.
#include <cstdint>
#include <string>
#include <vector>

#include "app/treatment_label.hpp"
#include "ivpt/records.hpp"

namespace orlune::ivpt {

enum class Endpoint { Amt, Jmax };

// A usable record: both log values present and finite.
struct PreparedRecord {
    std::int32_t donor = 0;
    std::int32_t replicate = 0;
    std::string treat;  // upper-cased
    Product product = Product::Other;
    double amt = 0.0;
    double jmax = 0.0;
    double lamt = 0.0;
    double ljmax = 0.0;

    double value(Endpoint e) const { return e == Endpoint::Amt ? amt : jmax; }
    double log_value(Endpoint e) const { return e == Endpoint::Amt ? lamt : ljmax; }
};

// A supplied finite log value is kept; otherwise ln(value) when value > 0. Records still without
// a finite log value for either endpoint are dropped. Input order is kept.
std::vector<PreparedRecord> prepare_ivpt_records(const std::vector<IvptData>& data);

}  // namespace orlune::ivpt

/*
 * Turns raw observations into usable records: log values are filled in, records with no finite log
 * for either endpoint are skipped, and each label is upper-cased and classified once.
 */
#include "ivpt/prepare.hpp"

#include <cmath>
#include <optional>

namespace orlune::ivpt {
namespace {

std::optional<double> filled_log(const std::optional<double>& supplied, double value) {
    // A finite supplied log wins even when the value itself is 0 or negative.
    if (supplied && std::isfinite(*supplied)) return supplied;
    if (value > 0) return std::log(value);
    return std::nullopt;
}

}  // namespace

std::vector<PreparedRecord> prepare_ivpt_records(const std::vector<IvptData>& data) {
    std::vector<PreparedRecord> out;
    out.reserve(data.size());
    for (const IvptData& d : data) {
        const auto lamt = filled_log(d.lamt, d.amt);
        const auto ljmax = filled_log(d.ljmax, d.jmax);
        // ln(value) can still be infinite (value = +inf), hence the finiteness check.
        if (!lamt || !ljmax || !std::isfinite(*lamt) || !std::isfinite(*ljmax)) continue;
        PreparedRecord r;
        r.donor = d.donor;
        r.replicate = d.replicate;
        r.treat = upper_label(d.treat);
        r.product = product_of_upper(r.treat);
        r.amt = d.amt;
        r.jmax = d.jmax;
        r.lamt = *lamt;
        r.ljmax = *ljmax;
        out.push_back(std::move(r));
    }
    return out;
}

}  // namespace orlune::ivpt

/*
 * Turns one product's measurements into logarithms and, from them, into the between- and
 * within-container mean squares. Both mean squares group the logarithms by the batch-and-container
 * key. Both divide by degrees of freedom taken from the declared counts, not from what the data
 * hold. Callers pass the values from ln_transform_positive in measurement order, since grouping
 * pairs data[i] with ln[i].
 */
#include "pbe/mean_squares.hpp"

#include <cmath>
#include <unordered_map>

#include "pbe/number_text.hpp"

namespace orlune::pbe {
namespace {

// The ln values of each container, groups in the order of their first measurement.
std::vector<std::vector<double>> group_values(const std::vector<PbeMeasurement>& data, const std::vector<double>& ln) {
    std::unordered_map<std::string, std::size_t> index;
    std::vector<std::vector<double>> groups;
    // Stops at the shorter of the two lists, so an entry without a partner on the other side is
    // left out.
    for (std::size_t i = 0; i < data.size() && i < ln.size(); ++i) {
        // try_emplace inserts the next group index only for a key seen the first time. For a
        // repeated key it returns the existing entry, so its value joins that group.
        auto [it, added] = index.try_emplace(group_key(data[i]), groups.size());
        if (added) groups.emplace_back();
        groups[it->second].push_back(ln[i]);
    }
    return groups;
}

double mean(const std::vector<double>& xs) {
    double sum = 0.0;
    for (double x : xs) sum += x;
    // An empty list gives 0 / 0, which is NaN.
    return sum / static_cast<double>(xs.size());
}

}  // namespace

LnValues ln_transform_positive(const std::vector<PbeMeasurement>& data) {
    LnValues out;
    out.values.reserve(data.size());
    for (const PbeMeasurement& m : data) {
        if (m.measurement <= 0) {
            // Clears the values gathered so far, so an error never comes with a partial list.
            out.values.clear();
            out.error = "测量值必须为正数，当前值: " + plain_decimal(m.measurement);
            return out;
        }
        out.values.push_back(std::log(m.measurement));
    }
    return out;
}

std::string group_key(const PbeMeasurement& m) { return m.batch + "_" + std::to_string(m.container); }

double between_mean_square(const std::vector<PbeMeasurement>& data, const std::vector<double>& ln,
                           std::uint64_t stage_count, std::uint64_t samples_per_batch, std::uint64_t batch_count) {
    const auto groups = group_values(data, ln);
    // The grand mean is taken over all values, not over the group means. The two agree only when
    // every container holds the same number of values.
    const double grand = mean(ln);
    double sum = 0.0;
    for (const auto& g : groups) {
        const double d = mean(g) - grand;
        sum += d * d;
    }
    const std::uint64_t containers = samples_per_batch * batch_count;
    if (containers == 1) return 0.0;
    // With 3 stages and 2 containers in each of 2 batches, suppose the group means are 1.0, 1.2,
    // 0.8 and 1.0 and the grand mean is 1.0. The squared deviations sum to 0.08, times 3 gives
    // 0.24, and dividing by 4 - 1 gives 0.08.
    return (sum * static_cast<double>(stage_count)) / static_cast<double>(containers - 1);
}

double within_mean_square(const std::vector<PbeMeasurement>& data, const std::vector<double>& ln,
                          std::uint64_t stage_count, std::uint64_t samples_per_batch, std::uint64_t batch_count) {
    if (stage_count < 2) return 0.0;
    const auto groups = group_values(data, ln);
    double sum = 0.0;
    for (const auto& g : groups) {
        const double m = mean(g);
        for (double y : g) sum += (y - m) * (y - m);
    }
    // Each container has S - 1 degrees of freedom, taken over l × n containers. With 3 stages, 2
    // batches and 2 containers per batch the divisor is 2 × 2 × 2 = 8.
    const std::uint64_t divisor = (stage_count - 1) * batch_count * samples_per_batch;
    if (divisor == 0) return 0.0;
    return sum / static_cast<double>(divisor);
}

}  // namespace orlune::pbe

#pragma once
// The log transform and the between- and within-container mean squares of one product.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pbe/records.hpp"

namespace orlune::pbe {

// Natural logarithms of the measurements, in list order; or, for the first value not greater
// than 0, the text "测量值必须为正数，当前值: <value>". NaN passes (its logarithm is NaN).
struct LnValues {
    std::vector<double> values;
    std::optional<std::string> error;
};
LnValues ln_transform_positive(const std::vector<PbeMeasurement>& data);

// The group key of a measurement: batch, an underscore, the container in decimal ("B1_3").
std::string group_key(const PbeMeasurement& m);

// Between-container mean square from the declared design: S stages, n containers per batch,
// l batches. `ln` holds the logarithms of `data`, same order. 0 when n * l is 1.
double between_mean_square(const std::vector<PbeMeasurement>& data, const std::vector<double>& ln,
                           std::uint64_t stage_count, std::uint64_t samples_per_batch, std::uint64_t batch_count);

// Within-container mean square: pooled squared deviations from the container means over
// (S - 1) * l * n. 0 when fewer than two stages are declared.
double within_mean_square(const std::vector<PbeMeasurement>& data, const std::vector<double>& ln,
                          std::uint64_t stage_count, std::uint64_t samples_per_batch, std::uint64_t batch_count);

}  // namespace orlune::pbe

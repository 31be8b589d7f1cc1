#pragma once
// Population bioequivalence from batch, container and life-stage measurements: ln transform,
// mean squares, total standard deviations, the reference- and constant-scaled linearised
// criteria with their 95% upper bounds, the choice of criterion and the verdict.
#include <optional>
#include <string>
#include <vector>

#include "pbe/records.hpp"

namespace orlune::pbe {

// Regulatory constants and probabilities, as the doubles the criterion is defined with.
inline constexpr double kSigmaT0 = 0.1;
inline constexpr double kThetaP = 2.0891;
inline constexpr double kMinusOnePlusThetaP = -(1 + kThetaP);       // -3.0891
inline constexpr double kThetaPSigmaT0Sq = kThetaP * (kSigmaT0 * kSigmaT0);  // 0.020891000000000007
inline constexpr double kTProbability = 0.05;
inline constexpr double kLowerChiSqProbability = 1 - 0.95;  // 0.050000000000000044
inline constexpr double kUpperChiSqProbability = 0.95;

// A failure text when the declared counts cannot be used: a count of 0, or products and sums of
// counts beyond the unsigned 64-bit range.
std::optional<std::string> check_declared_counts(const PbeInputData& in);

// A failure text naming the product and what was found when its measurements are not the declared
// design: `batches` distinct batches, `samples_per_batch` distinct containers in each, and in each
// container one measurement per stage, `stages` distinct stages in all.
std::optional<std::string> check_design_matches(const std::vector<PbeMeasurement>& data, const std::string& product,
                                                std::uint64_t stages, std::uint64_t batches,
                                                std::uint64_t samples_per_batch);

// The reference-scaled criterion decides when sigmaR is strictly above σT0 (NaN: constant-scaled).
inline bool is_reference_scaled(double sigma_r) { return sigma_r > kSigmaT0; }

// Equivalent when the deciding 95% upper bound is at most 0 (NaN: not equivalent).
inline bool is_equivalent(double heta) { return heta <= 0; }

struct PbeOutcome {
    std::optional<PbeResult> result;
    std::string error;  // set when result is empty
};

PbeOutcome calculate_pbe_core(const PbeInputData& in);

}  // namespace orlune::pbe

#pragma once
// The IVPT calculation of both endpoints: design, within-reference variability, estimate,
// 90% and 95% intervals, reference-scaled bound and conclusion.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ivpt/prepare.hpp"
#include "ivpt/records.hpp"

namespace orlune::ivpt {

// (ln 1.25 / 0.25)^2
double ivpt_theta();
inline constexpr double kSigmaW0 = 0.25;
inline constexpr double kSwrThreshold = 0.294;
// The acceptance range of the point estimate and of the 90% interval.
inline constexpr double kLowerRatioLimit = 0.8;
inline constexpr double kUpperRatioLimit = 1.25;

// What the design decision and the checks need to know about the usable records. Every field
// depends only on donors and labels, so it holds for both endpoints.
struct Design {
    bool balanced = false;
    std::uint64_t replicates = 0;   // k when balanced, else 0
    std::uint64_t n_total = 0;
    std::uint64_t n_test = 0;
    std::uint64_t n_ref = 0;
    std::uint64_t n_donors = 0;
    std::uint64_t ref_donors = 0;   // donors with reference records
    std::uint64_t paired_donors = 0;  // donors with both test and reference records
    bool treatment_separable = false;  // some donor holds both test and non-test records
    std::vector<std::int32_t> donors;        // distinct donors, ascending
    std::vector<std::uint32_t> donor_index;  // per record: position of its donor in `donors`
};

Design decide_design(const std::vector<PreparedRecord>& records);

inline constexpr const char* kNoReferenceReplicates =
    "每个供体的每种制剂只有 1 条记录，无法计算参比制剂的个体内变异（自由度为 0）；"
    "请确认至少一个供体的参比制剂（R）有 2 次及以上的重复测定";

// Why the data cannot be evaluated at all (a text for the user), or nothing when it can.
std::optional<std::string> degenerate_reason(const Design& design);

// The 95% upper bound of the reference-scaled criterion.
double reference_scaled_bound(double ihat, double se, double t90, double swr2, double df_chi, double x);

// Reference scaling when swr >= 0.294, else average bioequivalence on the 90% interval; all
// bounds inclusive, NaN never passes. The ratio limits 0.8 and 1.25 count a figure within rounding
// of them as on them (stats/acceptance_limits.hpp); swr and ub are compared exactly.
bool be_conclusion(double swr, double ub, double point_est, double ci90_lower, double ci90_upper);

// One endpoint for records that passed degenerate_reason.
IvptResult compute_endpoint(const std::vector<PreparedRecord>& records, const Design& design, Endpoint e);

// The AMT result and the Jmax result, or a failure text for data that cannot be evaluated (also
// when either endpoint's sWR is not finite).
struct IvptOutcome {
    std::vector<IvptResult> results;
    std::optional<std::string> failure;
};

IvptOutcome compute_ivpt(const std::vector<IvptData>& data);

}  // namespace orlune::ivpt

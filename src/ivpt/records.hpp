#pragma once
// The records that cross the boundary of `calculate_ivpt`: the observations it reads and the
// per-endpoint results it writes, with their JSON forms.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "app/json.hpp"
#include "app/json_writer.hpp"

namespace orlune::ivpt {

// One observation (one row of an imported file).
struct IvptData {
    std::int32_t donor = 0;
    std::int32_t replicate = 0;
    std::string treat;
    double amt = 0.0;
    double jmax = 0.0;
    std::optional<double> lamt;   // ln(amt) when the file supplies it
    std::optional<double> ljmax;  // ln(jmax) when the file supplies it
};

// One usable record as one endpoint sees it.
struct IvptRawDataRow {
    std::int32_t donor = 0;
    std::int32_t replicate = 0;
    std::string treat;  // upper-cased
    double value = 0.0;
    double log_value = 0.0;
};

// The values of one donor for one endpoint.
struct IvptDonorSummary {
    std::int32_t donor = 0;
    std::vector<double> test_values;
    std::vector<double> ref_values;
    double test_mean = 0.0;
    double ref_mean = 0.0;
    double test_log_mean = 0.0;
    double ref_log_mean = 0.0;
};

// The result of one endpoint.
struct IvptResult {
    std::string endpoint;
    std::string data_type;
    double swr = 0.0;
    double swr2 = 0.0;
    double ihat = 0.0;
    double test_mean = 0.0;
    double ref_mean = 0.0;
    double point_est = 0.0;
    double l_point_est = 0.0;
    double ub = 0.0;
    double ci90_lower = 0.0;
    double ci90_upper = 0.0;
    double ci95_lower = 0.0;
    double ci95_upper = 0.0;
    bool be_conclusion = false;
    std::uint64_t n_total = 0;
    std::uint64_t n_test = 0;
    std::uint64_t n_ref = 0;
    std::uint64_t n_donors = 0;
    std::uint64_t replicates = 0;
    std::uint64_t r_star = 0;
    double df = 0.0;
    double se = 0.0;
    double t_value_90 = 0.0;
    double t_value_95 = 0.0;
    double theta = 0.0;
    double sigma_w0 = 0.0;
    std::optional<std::vector<IvptRawDataRow>> raw_data;
    std::optional<std::vector<IvptDonorSummary>> donor_summary;
};

// One observation from its object form or its array form (5 to 7 elements). Throws DecodeError.
IvptData decode_ivpt_data(const Json& value);
// A JSON array of observations. Throws DecodeError.
std::vector<IvptData> decode_ivpt_data_list(const Json& value);

// The JSON form of the results: one array, keys in declaration order; an absent list leaves its
// key out.
void write_results(JsonWriter& out, const std::vector<IvptResult>& results);
// The same as a success reply.
Reply results_reply(const std::vector<IvptResult>& results);
std::string results_json(const std::vector<IvptResult>& results);

}  // namespace orlune::ivpt

namespace orlune {

// One observation, read as the command reads its argument list.
template <>
struct Decoder<ivpt::IvptData> {
    static ivpt::IvptData read(json::Source& source, const json::Token& first);
};

}  // namespace orlune

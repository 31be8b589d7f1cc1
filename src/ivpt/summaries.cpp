/*
 * Builds the per-record rows and per-donor summaries of one endpoint. Rows copy each record's
 * value and log value in input order. Summaries come from an index array stably sorted by donor
 * and cut into runs of equal donor, each run reduced to its test and reference values and their
 * means.
 */
#include "ivpt/summaries.hpp"

#include <algorithm>
#include <cstddef>
#include <numeric>

namespace orlune::ivpt {
namespace {

// A donor with no test (or no reference) records gets mean 0, not NaN.
double mean_or_zero(double sum, std::size_t count) { return count == 0 ? 0.0 : sum / static_cast<double>(count); }

// The values of one donor: its records, in input order.
IvptDonorSummary summarize_donor(const std::vector<PreparedRecord>& records, const std::size_t* first,
                                 const std::size_t* last, Endpoint e) {
    IvptDonorSummary s;
    s.donor = records[*first].donor;
    double test_log = 0.0, ref_log = 0.0;
    for (const std::size_t* it = first; it != last; ++it) {
        const PreparedRecord& r = records[*it];
        // Records labelled neither T nor R add to no list and no mean.
        if (r.product == Product::Test) {
            s.test_values.push_back(r.value(e));
            test_log += r.log_value(e);
        } else if (r.product == Product::Reference) {
            s.ref_values.push_back(r.value(e));
            ref_log += r.log_value(e);
        }
    }
    double test_sum = 0.0, ref_sum = 0.0;
    for (double v : s.test_values) test_sum += v;
    for (double v : s.ref_values) ref_sum += v;
    s.test_mean = mean_or_zero(test_sum, s.test_values.size());
    s.ref_mean = mean_or_zero(ref_sum, s.ref_values.size());
    // The log means average the stored log values, which the file may have supplied rather than
    // ln(value).
    s.test_log_mean = mean_or_zero(test_log, s.test_values.size());
    s.ref_log_mean = mean_or_zero(ref_log, s.ref_values.size());
    return s;
}

}  // namespace

std::vector<IvptRawDataRow> build_raw_data_rows(const std::vector<PreparedRecord>& records, Endpoint e) {
    std::vector<IvptRawDataRow> rows;
    rows.reserve(records.size());
    for (const PreparedRecord& r : records) rows.push_back({r.donor, r.replicate, r.treat, r.value(e), r.log_value(e)});
    return rows;
}

std::vector<IvptDonorSummary> build_donor_summaries(const std::vector<PreparedRecord>& records, Endpoint e) {
    std::vector<std::size_t> order(records.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // stable_sort keeps input order within a donor: donors 3, 1, 3 at indices 0, 1, 2 give the
    // order 1, 0, 2.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return records[a].donor < records[b].donor; });
    std::vector<IvptDonorSummary> out;
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        while (j < order.size() && records[order[j]].donor == records[order[i]].donor) ++j;
        out.push_back(summarize_donor(records, order.data() + i, order.data() + j, e));
        i = j;
    }
    return out;
}

}  // namespace orlune::ivpt

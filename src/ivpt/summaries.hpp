#pragma once
// The per-record rows and per-donor summaries that every endpoint result carries.
#include <vector>

#include "ivpt/prepare.hpp"
#include "ivpt/records.hpp"

namespace orlune::ivpt {

// One row per usable record, in input order.
std::vector<IvptRawDataRow> build_raw_data_rows(const std::vector<PreparedRecord>& records, Endpoint e);

// One summary per distinct donor, donors ascending; values in input order within the donor.
std::vector<IvptDonorSummary> build_donor_summaries(const std::vector<PreparedRecord>& records, Endpoint e);

}  // namespace orlune::ivpt

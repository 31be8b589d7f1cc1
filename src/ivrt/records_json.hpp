#pragma once
// JSON forms of the IVRT records: reading the input rows (object or array form) and writing the
// result with its keys in declaration order.
#include <vector>

#include "app/json.hpp"
#include "ivrt/records.hpp"

namespace orlune::ivrt {

// One row, as a JSON object (keys in any order, unknown keys skipped, `area` missing or null)
// or as an array of exactly five elements. Throws DecodeError with the reason.
IvrtRawRow decode_raw_row(const Json& value);

// A JSON array of rows; the first faulty row ends the decoding. Throws DecodeError.
std::vector<IvrtRawRow> decode_raw_rows(const Json& value);

Json encode_regression(const IvrtRegression& r);
Json encode_slope_ratio(const IvrtSlopeRatio& r);
Json encode_stage(const IvrtStage& s);
Json encode_result(const IvrtResult& r);

}  // namespace orlune::ivrt

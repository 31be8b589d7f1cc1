#include "ivrt/records_json.hpp"

namespace orlune::ivrt {

IvrtRawRow decode_raw_row(const Json& value) {
    IvrtRawRow row;
    // In object form `area` may be left out; in array form the fifth element must be there,
    // though it may be null.
    const bool area_may_be_missing = !value.is_array();
    decode_record(value, "IvrtRawRow",
                  {
                      {"cell_id", false, [&](const Json& v) { row.cell_id = decode<std::int32_t>(v); }},
                      {"treat", false, [&](const Json& v) { row.treat = decode<std::string>(v); }},
                      {"time_points", false,
                       [&](const Json& v) { row.time_points = decode<std::vector<double>>(v); }},
                      {"cumulative_release", false,
                       [&](const Json& v) { row.cumulative_release = decode<std::vector<double>>(v); }},
                      {"area", area_may_be_missing,
                       [&](const Json& v) { row.area = decode<std::optional<double>>(v); }},
                  });
    return row;
}

std::vector<IvrtRawRow> decode_raw_rows(const Json& value) {
    return decode_list(value, decode_raw_row);
}

Json encode_regression(const IvrtRegression& r) {
    Json j = Json::object();
    j["cell_id"] = r.cell_id;
    j["treat"] = r.treat;
    j["slope"] = r.slope;
    j["intercept"] = r.intercept;
    j["r_squared"] = r.r_squared;
    j["n_points"] = r.n_points;
    return j;
}

Json encode_slope_ratio(const IvrtSlopeRatio& r) {
    Json j = Json::object();
    j["test_cell"] = r.test_cell;
    j["ref_cell"] = r.ref_cell;
    j["test_slope"] = r.test_slope;
    j["ref_slope"] = r.ref_slope;
    j["ratio"] = r.ratio;
    return j;
}

Json encode_stage(const IvrtStage& s) {
    Json j = Json::object();
    j["stage"] = s.stage;
    j["n_test"] = s.n_test;
    j["n_ref"] = s.n_ref;
    j["n_ratios"] = s.n_ratios;
    j["ci90_lower"] = s.ci90_lower;
    j["ci90_upper"] = s.ci90_upper;
    j["ci90_lower_pct"] = s.ci90_lower_pct;
    j["ci90_upper_pct"] = s.ci90_upper_pct;
    j["lower_rank"] = s.lower_rank;
    j["upper_rank"] = s.upper_rank;
    j["pass"] = s.pass;
    return j;
}

Json encode_result(const IvrtResult& r) {
    Json j = Json::object();
    Json test = Json::array();
    for (const auto& x : r.test_slopes) test.push_back(encode_regression(x));
    Json ref = Json::array();
    for (const auto& x : r.ref_slopes) ref.push_back(encode_regression(x));
    Json ratios = Json::array();
    for (const auto& x : r.slope_ratios) ratios.push_back(encode_slope_ratio(x));
    Json sorted = Json::array();
    for (double x : r.sorted_ratios) sorted.push_back(x);

    j["test_slopes"] = std::move(test);
    j["ref_slopes"] = std::move(ref);
    j["test_mean_slope"] = r.test_mean_slope;
    j["ref_mean_slope"] = r.ref_mean_slope;
    j["test_cv"] = r.test_cv;
    j["ref_cv"] = r.ref_cv;
    j["slope_ratios"] = std::move(ratios);
    j["sorted_ratios"] = std::move(sorted);
    j["stage1"] = encode_stage(r.stage1);
    j["stage2"] = r.stage2 ? encode_stage(*r.stage2) : Json(nullptr);
    j["final_pass"] = r.final_pass;
    j["method"] = r.method;
    return j;
}

}  // namespace orlune::ivrt

#include "ivpt/records.hpp"

namespace orlune::ivpt {

IvptData decode_ivpt_data(const Json& value) {
    IvptData d;
    decode_record(value, "IvptData",
                  {
                      {"donor", false, [&](const Json& v) { d.donor = decode<std::int32_t>(v); }},
                      {"replicate", false, [&](const Json& v) { d.replicate = decode<std::int32_t>(v); }},
                      {"treat", false, [&](const Json& v) { d.treat = decode<std::string>(v); }},
                      {"amt", false, [&](const Json& v) { d.amt = decode<double>(v); }},
                      {"jmax", false, [&](const Json& v) { d.jmax = decode<double>(v); }},
                      {"lamt", true, [&](const Json& v) { d.lamt = decode<std::optional<double>>(v); }},
                      {"ljmax", true, [&](const Json& v) { d.ljmax = decode<std::optional<double>>(v); }},
                  });
    return d;
}

std::vector<IvptData> decode_ivpt_data_list(const Json& value) {
    return decode_list(value, decode_ivpt_data);
}

Json to_json(const IvptRawDataRow& row) {
    // Written once per record and endpoint, so the members are appended without look-ups.
    Json j = Json::object();
    auto& members = j.get_ref<Json::object_t&>();
    members.reserve(5);
    members.emplace_back("donor", row.donor);
    members.emplace_back("replicate", row.replicate);
    members.emplace_back("treat", row.treat);
    members.emplace_back("value", row.value);
    members.emplace_back("log_value", row.log_value);
    return j;
}

Json to_json(const IvptDonorSummary& s) {
    Json j = Json::object();
    j["donor"] = s.donor;
    j["test_values"] = s.test_values;
    j["ref_values"] = s.ref_values;
    j["test_mean"] = s.test_mean;
    j["ref_mean"] = s.ref_mean;
    j["test_log_mean"] = s.test_log_mean;
    j["ref_log_mean"] = s.ref_log_mean;
    return j;
}

Json to_json(const IvptResult& r) {
    Json j = Json::object();
    j["endpoint"] = r.endpoint;
    j["data_type"] = r.data_type;
    j["swr"] = r.swr;
    j["swr2"] = r.swr2;
    j["ihat"] = r.ihat;
    j["test_mean"] = r.test_mean;
    j["ref_mean"] = r.ref_mean;
    j["point_est"] = r.point_est;
    j["l_point_est"] = r.l_point_est;
    j["ub"] = r.ub;
    j["ci90_lower"] = r.ci90_lower;
    j["ci90_upper"] = r.ci90_upper;
    j["ci95_lower"] = r.ci95_lower;
    j["ci95_upper"] = r.ci95_upper;
    j["be_conclusion"] = r.be_conclusion;
    j["n_total"] = r.n_total;
    j["n_test"] = r.n_test;
    j["n_ref"] = r.n_ref;
    j["n_donors"] = r.n_donors;
    j["replicates"] = r.replicates;
    j["r_star"] = r.r_star;
    j["df"] = r.df;
    j["se"] = r.se;
    j["t_value_90"] = r.t_value_90;
    j["t_value_95"] = r.t_value_95;
    j["theta"] = r.theta;
    j["sigma_w0"] = r.sigma_w0;
    if (r.raw_data) {
        Json rows = Json::array();
        rows.get_ref<Json::array_t&>().reserve(r.raw_data->size());
        for (const auto& row : *r.raw_data) rows.push_back(to_json(row));
        j["raw_data"] = std::move(rows);
    }
    if (r.donor_summary) {
        Json list = Json::array();
        list.get_ref<Json::array_t&>().reserve(r.donor_summary->size());
        for (const auto& s : *r.donor_summary) list.push_back(to_json(s));
        j["donor_summary"] = std::move(list);
    }
    return j;
}

Json to_json(const std::vector<IvptResult>& results) {
    Json out = Json::array();
    for (const auto& r : results) out.push_back(to_json(r));
    return out;
}

}  // namespace orlune::ivpt

/*
 * Reads observations from JSON and writes endpoint results as JSON. Decoding goes through the
 * Decoder specialization, which names seven fields and binds each to an IvptData member. Writing
 * nests per-record rows and per-donor summaries inside each result object, all inside one array.
 * write_results sizes the writer's buffer from a rough guess first, and both the reply form and
 * the plain-text form go through it.
 */
#include "ivpt/records.hpp"

#include <array>

#include "app/record_json.hpp"

namespace orlune {

ivpt::IvptData Decoder<ivpt::IvptData>::read(json::Source& source, const json::Token& first) {
    // The second member is set only for lamt and ljmax, the two optional members of IvptData; the
    // other five come first.
    static constexpr std::array<FieldSpec, 7> kFields = {{
        {"donor"},
        {"replicate"},
        {"treat"},
        {"amt"},
        {"jmax"},
        {"lamt", true},
        {"ljmax", true},
    }};
    using D = ivpt::IvptData;
    D d;
    // The member pointers follow the order of kFields.
    read_members(source, first, "IvptData", kFields, d, &D::donor, &D::replicate, &D::treat, &D::amt, &D::jmax,
                 &D::lamt, &D::ljmax);
    return d;
}

namespace ivpt {
namespace {

void write_row(JsonWriter& out, const IvptRawDataRow& row) {
    out.begin_object()
        .field("donor", row.donor)
        .field("replicate", row.replicate)
        .field("treat", row.treat)
        .field("value", row.value)
        .field("log_value", row.log_value)
        .end_object();
}

void write_summary(JsonWriter& out, const IvptDonorSummary& s) {
    out.begin_object()
        .field("donor", s.donor)
        .field("test_values", s.test_values)
        .field("ref_values", s.ref_values)
        .field("test_mean", s.test_mean)
        .field("ref_mean", s.ref_mean)
        .field("test_log_mean", s.test_log_mean)
        .field("ref_log_mean", s.ref_log_mean)
        .end_object();
}

void write_result(JsonWriter& out, const IvptResult& r) {
    out.begin_object()
        .field("endpoint", r.endpoint)
        .field("data_type", r.data_type)
        .field("swr", r.swr)
        .field("swr2", r.swr2)
        .field("ihat", r.ihat)
        .field("test_mean", r.test_mean)
        .field("ref_mean", r.ref_mean)
        .field("point_est", r.point_est)
        .field("l_point_est", r.l_point_est)
        .field("ub", r.ub)
        .field("ci90_lower", r.ci90_lower)
        .field("ci90_upper", r.ci90_upper)
        .field("ci95_lower", r.ci95_lower)
        .field("ci95_upper", r.ci95_upper)
        .field("be_conclusion", r.be_conclusion)
        .field("n_total", r.n_total)
        .field("n_test", r.n_test)
        .field("n_ref", r.n_ref)
        .field("n_donors", r.n_donors)
        .field("replicates", r.replicates)
        .field("r_star", r.r_star)
        .field("df", r.df)
        .field("se", r.se)
        .field("t_value_90", r.t_value_90)
        .field("t_value_95", r.t_value_95)
        .field("theta", r.theta)
        .field("sigma_w0", r.sigma_w0);
    if (r.raw_data) write_list(out, "raw_data", *r.raw_data, write_row);
    if (r.donor_summary) write_list(out, "donor_summary", *r.donor_summary, write_summary);
    // The object closes only after the optional lists, which is why the chain above leaves it
    // open.
    out.end_object();
}

// A generous guess of the text's length, so that the buffer grows at most once or twice.
std::size_t text_size_guess(const std::vector<IvptResult>& results) {
    std::size_t bytes = 64;
    // Example: one result with 10 raw rows and 2 donors, each with 3 test and 3 reference values,
    // gives 64 + 1024 + 960 + 2 × (200 + 96) = 2640 bytes.
    for (const IvptResult& r : results) {
        bytes += 1024;
        if (r.raw_data) bytes += r.raw_data->size() * 96;
        if (r.donor_summary)
            for (const IvptDonorSummary& s : *r.donor_summary)
                bytes += 200 + (s.test_values.size() + s.ref_values.size()) * 16;
    }
    return bytes;
}

}  // namespace

IvptData decode_ivpt_data(const Json& value) { return decode<IvptData>(value); }

std::vector<IvptData> decode_ivpt_data_list(const Json& value) { return decode<std::vector<IvptData>>(value); }

void write_results(JsonWriter& out, const std::vector<IvptResult>& results) {
    // A guess that falls short only costs a regrowth of the buffer.
    out.reserve(text_size_guess(results));
    out.begin_array();
    for (const IvptResult& r : results) write_result(out, r);
    out.end_array();
}

// The reply and the plain text share write_results, so their JSON is identical.
Reply results_reply(const std::vector<IvptResult>& results) {
    return written_reply(write_results, results);
}

std::string results_json(const std::vector<IvptResult>& results) { return written_text(write_results, results); }

}  // namespace ivpt
}  // namespace orlune

#include "ivrt/records_json.hpp"

#include <array>

namespace orlune {

ivrt::IvrtRawRow Decoder<ivrt::IvrtRawRow>::read(json::Source& source, const json::Token& first) {
    // In object form `area` may be left out; in array form the fifth element must be there,
    // though it may be null.
    static constexpr std::array<FieldSpec, 5> kObjectFields = {{
        {"cell_id"},
        {"treat"},
        {"time_points"},
        {"cumulative_release"},
        {"area", true},
    }};
    static constexpr std::array<FieldSpec, 5> kArrayFields = {{
        {"cell_id"},
        {"treat"},
        {"time_points"},
        {"cumulative_release"},
        {"area"},
    }};
    ivrt::IvrtRawRow row;
    const bool array_form = first.kind == json::TokenKind::BeginArray;
    read_record(source, first, "IvrtRawRow", array_form ? std::span<const FieldSpec>(kArrayFields) : kObjectFields,
                [&](std::size_t i, json::Source& s, const json::Token& t) {
                    switch (i) {
                        case 0: row.cell_id = read_value<std::int32_t>(s, t); break;
                        case 1: row.treat = read_value<std::string>(s, t); break;
                        case 2: row.time_points = read_value<std::vector<double>>(s, t); break;
                        case 3: row.cumulative_release = read_value<std::vector<double>>(s, t); break;
                        case 4: row.area = read_value<std::optional<double>>(s, t); break;
                    }
                });
    return row;
}

namespace ivrt {
namespace {

void write_regression(JsonWriter& out, const IvrtRegression& r) {
    out.begin_object()
        .field("cell_id", r.cell_id)
        .field("treat", r.treat)
        .field("slope", r.slope)
        .field("intercept", r.intercept)
        .field("r_squared", r.r_squared)
        .field("n_points", r.n_points)
        .end_object();
}

void write_slope_ratio(JsonWriter& out, const IvrtSlopeRatio& r) {
    out.begin_object()
        .field("test_cell", r.test_cell)
        .field("ref_cell", r.ref_cell)
        .field("test_slope", r.test_slope)
        .field("ref_slope", r.ref_slope)
        .field("ratio", r.ratio)
        .end_object();
}

void write_stage(JsonWriter& out, const IvrtStage& s) {
    out.begin_object()
        .field("stage", s.stage)
        .field("n_test", s.n_test)
        .field("n_ref", s.n_ref)
        .field("n_ratios", s.n_ratios)
        .field("ci90_lower", s.ci90_lower)
        .field("ci90_upper", s.ci90_upper)
        .field("ci90_lower_pct", s.ci90_lower_pct)
        .field("ci90_upper_pct", s.ci90_upper_pct)
        .field("lower_rank", s.lower_rank)
        .field("upper_rank", s.upper_rank)
        .field("pass", s.pass)
        .end_object();
}

}  // namespace

IvrtRawRow decode_raw_row(const Json& value) { return decode<IvrtRawRow>(value); }

std::vector<IvrtRawRow> decode_raw_rows(const Json& value) { return decode<std::vector<IvrtRawRow>>(value); }

void write_result(JsonWriter& out, const IvrtResult& r) {
    out.reserve(1024 + (r.test_slopes.size() + r.ref_slopes.size()) * 120 + r.slope_ratios.size() * 140);
    out.begin_object().key("test_slopes").begin_array();
    for (const auto& x : r.test_slopes) write_regression(out, x);
    out.end_array().key("ref_slopes").begin_array();
    for (const auto& x : r.ref_slopes) write_regression(out, x);
    out.end_array()
        .field("test_mean_slope", r.test_mean_slope)
        .field("ref_mean_slope", r.ref_mean_slope)
        .field("test_cv", r.test_cv)
        .field("ref_cv", r.ref_cv)
        .key("slope_ratios")
        .begin_array();
    for (const auto& x : r.slope_ratios) write_slope_ratio(out, x);
    out.end_array().field("sorted_ratios", r.sorted_ratios).key("stage1");
    write_stage(out, r.stage1);
    out.key("stage2");
    if (r.stage2)
        write_stage(out, *r.stage2);
    else
        out.null();
    out.field("final_pass", r.final_pass).field("method", r.method).end_object();
}

Reply result_reply(const IvrtResult& r, std::size_t room) {
    JsonWriter out(room);
    write_result(out, r);
    return std::move(out).reply();
}

std::string result_json(const IvrtResult& r) {
    JsonWriter out;
    write_result(out, r);
    return std::move(out).take();
}

}  // namespace ivrt
}  // namespace orlune

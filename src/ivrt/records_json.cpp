/*
 * Reads an IVRT input row in either JSON form through the shared member reader, and writes the
 * result (regressions, ratios and stage) as one object. Decoding picks its field list from the
 * first token. Writing reserves room from the list sizes and emits keys in the records'
 * declaration order, with stage2 written as null when it holds nothing.
 */
#include "ivrt/records_json.hpp"

#include <array>

#include "app/record_json.hpp"

namespace orlune {

ivrt::IvrtRawRow Decoder<ivrt::IvrtRawRow>::read(json::Source& source, const json::Token& first) {
    // In array form the fifth element must be there, though it may be null; in object form `area`
    // may be left out.
    static constexpr std::array<FieldSpec, 5> kArrayFields = {{
        {"cell_id"},
        {"treat"},
        {"time_points"},
        {"cumulative_release"},
        {"area"},
    }};
    // The object list copies the array list and only marks `area` optional, so both forms share
    // names and order while the array form still needs all five elements.
    static constexpr std::array<FieldSpec, 5> kObjectFields = [] {
        std::array<FieldSpec, 5> fields = kArrayFields;
        fields[4].optional = true;
        return fields;
    }();
    using R = ivrt::IvrtRawRow;
    R row;
    // The first token, already read, decides the form: an opening bracket selects the array field
    // list, any other token the object field list.
    const bool array_form = first.kind == json::TokenKind::BeginArray;
    // The member pointers follow the field list position by position, so the fifth spec binds to
    // `area`.
    read_members(source, first, "IvrtRawRow", array_form ? kArrayFields : kObjectFields, row, &R::cell_id, &R::treat,
                 &R::time_points, &R::cumulative_release, &R::area);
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
    // The reserve is a size estimate of 1024 bytes for the fixed keys plus about 120 per
    // regression and 140 per ratio; for example, 6 + 6 cells with 36 ratios reserve 1024 + 1440 +
    // 5040 = 7504 bytes.
    out.reserve(1024 + (r.test_slopes.size() + r.ref_slopes.size()) * 120 + r.slope_ratios.size() * 140);
    out.begin_object();
    write_list(out, "test_slopes", r.test_slopes, write_regression);
    write_list(out, "ref_slopes", r.ref_slopes, write_regression)
        .field("test_mean_slope", r.test_mean_slope)
        .field("ref_mean_slope", r.ref_mean_slope)
        .field("test_cv", r.test_cv)
        .field("ref_cv", r.ref_cv);
    write_list(out, "slope_ratios", r.slope_ratios, write_slope_ratio)
        .field("sorted_ratios", r.sorted_ratios)
        .key("stage1");
    write_stage(out, r.stage1);
    out.key("stage2");
    // The stage2 key is written in every case, so a reader always finds it, either as a stage
    // object or as null.
    if (r.stage2)
        write_stage(out, *r.stage2);
    else
        out.null();
    out.field("final_pass", r.final_pass).field("method", r.method).end_object();
}

Reply result_reply(const IvrtResult& r) { return written_reply(write_result, r); }

std::string result_json(const IvrtResult& r) { return written_text(write_result, r); }

}  // namespace ivrt
}  // namespace orlune

/*
 * Gives the PBE input records their JSON readers and the result its writer. Each reader starts
 * from a default-initialised record and hands key names together with matching member pointers to
 * read_members. The writer emits the result's fields, its two intermediate objects and its steps
 * through one JsonWriter. The reply form and the text form are both produced by write_result.
 */
#include "pbe/records_json.hpp"

#include <array>

#include "app/record_json.hpp"

namespace orlune {

pbe::PbeMeasurement Decoder<pbe::PbeMeasurement>::read(json::Source& source, const json::Token& first) {
    // The names here and the member pointers passed below are listed in the same order. A field
    // added to one list must go in at the same place in the other.
    static constexpr std::array<FieldSpec, 5> kFields = {{
        {"batch"},
        {"container"},
        {"stage"},
        {"product"},
        {"measurement"},
    }};
    using M = pbe::PbeMeasurement;
    M m;
    read_members(source, first, "PbeMeasurement", kFields, m, &M::batch, &M::container, &M::stage, &M::product,
                 &M::measurement);
    return m;
}

pbe::PbeInputData Decoder<pbe::PbeInputData>::read(json::Source& source, const json::Token& first) {
    // Uses the same pairing as for a measurement: seven names and seven pointers, both in the
    // declaration order of PbeInputData.
    static constexpr std::array<FieldSpec, 7> kFields = {{
        {"reference_data"},
        {"test_data"},
        {"stage_count"},
        {"reference_batch_count"},
        {"test_batch_count"},
        {"reference_samples_per_batch"},
        {"test_samples_per_batch"},
    }};
    using In = pbe::PbeInputData;
    In in;
    read_members(source, first, "PbeInputData", kFields, in, &In::reference_data, &In::test_data, &In::stage_count,
                 &In::reference_batch_count, &In::test_batch_count, &In::reference_samples_per_batch,
                 &In::test_samples_per_batch);
    return in;
}

namespace pbe {
namespace {

// The keys repeat the member names exactly, so renaming a key here changes the JSON that readers
// of the result see.
void write_intermediate(JsonWriter& out, const PbeIntermediate& x) {
    out.begin_object()
        .field("delta", x.delta)
        .field("ED", x.ED)
        .field("E1", x.E1)
        .field("E2", x.E2)
        .field("E3s", x.E3s)
        .field("E4s", x.E4s)
        .field("E3c", x.E3c)
        .field("E4c", x.E4c)
        .field("HD", x.HD)
        .field("H1", x.H1)
        .field("H2", x.H2)
        .field("H3s", x.H3s)
        .field("H4s", x.H4s)
        .field("H3c", x.H3c)
        .field("H4c", x.H4c)
        .field("UD", x.UD)
        .field("U1", x.U1)
        .field("U2", x.U2)
        .field("U3s", x.U3s)
        .field("U4s", x.U4s)
        .field("U3c", x.U3c)
        .field("U4c", x.U4c)
        .end_object();
}

// Writes the labelled results as one nested object under the key results, in the order the labels
// were added.
void write_step(JsonWriter& out, const PbeStep& x) {
    out.begin_object()
        .field("stepNumber", x.stepNumber)
        .field("name", x.name)
        .field("description", x.description)
        .key("results")
        .begin_object();
    // Numbers that are not finite are written as null here as everywhere else.
    for (const auto& [label, value] : x.results) out.field(label, value);
    out.end_object().end_object();
}

}  // namespace

void write_result(JsonWriter& out, const PbeResult& x) {
    out.begin_object()
        .field("MSBR", x.MSBR)
        .field("MSWR", x.MSWR)
        .field("MSBT", x.MSBT)
        .field("MSWT", x.MSWT)
        .field("sigmaR", x.sigmaR)
        .field("sigmaT", x.sigmaT)
        .field("scaleType", x.scaleType)
        .field("Eq", x.Eq)
        .field("EqR", x.EqR)
        .field("EqT", x.EqT)
        .field("HetaR", x.HetaR)
        .field("HetaT", x.HetaT)
        .field("isEquivalent", x.isEquivalent)
        .key("intermediateRef");
    // Each intermediate is opened by its key and then written as an object of its own,
    // intermediateRef before intermediateCon.
    write_intermediate(out, x.intermediateRef);
    out.key("intermediateCon");
    write_intermediate(out, x.intermediateCon);
    out.field("refLnMean", x.refLnMean)
        .field("testLnMean", x.testLnMean)
        .field("refOrigMean", x.refOrigMean)
        .field("testOrigMean", x.testOrigMean)
        .field("UqR", x.UqR)
        .field("UqT", x.UqT);
    // write_list returns the writer, so the same chain closes the outer object after the steps
    // array.
    write_list(out, "steps", x.steps, write_step).end_object();
}

Reply result_reply(const PbeResult& x) { return written_reply(write_result, x); }

std::string result_json(const PbeResult& x) { return written_text(write_result, x); }

}  // namespace pbe
}  // namespace orlune

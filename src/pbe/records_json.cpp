#include "pbe/records_json.hpp"

#include <cmath>

namespace orlune {

pbe::PbeMeasurement Decoder<pbe::PbeMeasurement>::decode(const Json& v) {
    pbe::PbeMeasurement m;
    decode_record(v, "PbeMeasurement",
                  {
                      {"batch", false, [&](const Json& e) { m.batch = orlune::decode<std::string>(e); }},
                      {"container", false, [&](const Json& e) { m.container = orlune::decode<std::int32_t>(e); }},
                      {"stage", false, [&](const Json& e) { m.stage = orlune::decode<std::string>(e); }},
                      {"product", false, [&](const Json& e) { m.product = orlune::decode<std::string>(e); }},
                      {"measurement", false, [&](const Json& e) { m.measurement = orlune::decode<double>(e); }},
                  });
    return m;
}

pbe::PbeInputData Decoder<pbe::PbeInputData>::decode(const Json& v) {
    using List = std::vector<pbe::PbeMeasurement>;
    pbe::PbeInputData in;
    auto count = [](std::uint64_t& out) { return [&out](const Json& e) { out = orlune::decode<std::uint64_t>(e); }; };
    decode_record(v, "PbeInputData",
                  {
                      {"reference_data", false, [&](const Json& e) { in.reference_data = orlune::decode<List>(e); }},
                      {"test_data", false, [&](const Json& e) { in.test_data = orlune::decode<List>(e); }},
                      {"stage_count", false, count(in.stage_count)},
                      {"reference_batch_count", false, count(in.reference_batch_count)},
                      {"test_batch_count", false, count(in.test_batch_count)},
                      {"reference_samples_per_batch", false, count(in.reference_samples_per_batch)},
                      {"test_samples_per_batch", false, count(in.test_samples_per_batch)},
                  });
    return in;
}

namespace pbe {

Json to_json(const PbeIntermediate& x) {
    return Json{
        {"delta", x.delta}, {"ED", x.ED},   {"E1", x.E1},   {"E2", x.E2},   {"E3s", x.E3s}, {"E4s", x.E4s},
        {"E3c", x.E3c},     {"E4c", x.E4c}, {"HD", x.HD},   {"H1", x.H1},   {"H2", x.H2},   {"H3s", x.H3s},
        {"H4s", x.H4s},     {"H3c", x.H3c}, {"H4c", x.H4c}, {"UD", x.UD},   {"U1", x.U1},   {"U2", x.U2},
        {"U3s", x.U3s},     {"U4s", x.U4s}, {"U3c", x.U3c}, {"U4c", x.U4c},
    };
}

Json to_json(const PbeStep& x) {
    Json results = Json::object();
    for (const auto& [label, value] : x.results) {
        // A number that is not finite is written as null, here as everywhere else.
        if (value.is_number_float() && !std::isfinite(value.get<double>()))
            results[label] = nullptr;
        else
            results[label] = value;
    }
    Json out = Json::object();
    out["stepNumber"] = x.stepNumber;
    out["name"] = x.name;
    out["description"] = x.description;
    out["results"] = std::move(results);
    return out;
}

Json to_json(const PbeResult& x) {
    Json steps = Json::array();
    for (const PbeStep& s : x.steps) steps.push_back(to_json(s));
    Json out = Json::object();
    out["MSBR"] = x.MSBR;
    out["MSWR"] = x.MSWR;
    out["MSBT"] = x.MSBT;
    out["MSWT"] = x.MSWT;
    out["sigmaR"] = x.sigmaR;
    out["sigmaT"] = x.sigmaT;
    out["scaleType"] = x.scaleType;
    out["Eq"] = x.Eq;
    out["EqR"] = x.EqR;
    out["EqT"] = x.EqT;
    out["HetaR"] = x.HetaR;
    out["HetaT"] = x.HetaT;
    out["isEquivalent"] = x.isEquivalent;
    out["intermediateRef"] = to_json(x.intermediateRef);
    out["intermediateCon"] = to_json(x.intermediateCon);
    out["refLnMean"] = x.refLnMean;
    out["testLnMean"] = x.testLnMean;
    out["refOrigMean"] = x.refOrigMean;
    out["testOrigMean"] = x.testOrigMean;
    out["UqR"] = x.UqR;
    out["UqT"] = x.UqT;
    out["steps"] = std::move(steps);
    return out;
}

}  // namespace pbe
}  // namespace orlune

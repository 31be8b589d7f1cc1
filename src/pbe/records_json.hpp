#pragma once
// JSON form of the PBE records: checked decoding of the input (object or array form) and encoding
// of the result with its keys in declaration order.
#include "app/json.hpp"
#include "pbe/records.hpp"

namespace orlune {

template <>
struct Decoder<pbe::PbeMeasurement> {
    static pbe::PbeMeasurement decode(const Json& v);
};

template <>
struct Decoder<pbe::PbeInputData> {
    static pbe::PbeInputData decode(const Json& v);
};

namespace pbe {

Json to_json(const PbeIntermediate& x);
Json to_json(const PbeStep& x);
Json to_json(const PbeResult& x);

}  // namespace pbe
}  // namespace orlune

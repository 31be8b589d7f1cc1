#pragma once
// JSON form of the PBE records: checked reading of the input (object or array form) and writing
// of the result with its keys in declaration order.
#include <string>

#include "app/command.hpp"
#include "app/json.hpp"
#include "app/json_writer.hpp"
#include "pbe/records.hpp"

namespace orlune {

template <>
struct Decoder<pbe::PbeMeasurement> {
    static pbe::PbeMeasurement read(json::Source& source, const json::Token& first);
};

template <>
struct Decoder<pbe::PbeInputData> {
    static pbe::PbeInputData read(json::Source& source, const json::Token& first);
};

namespace pbe {

// The result as one JSON object; non-finite numbers, in `results` too, as null.
void write_result(JsonWriter& out, const PbeResult& x);
// The same as a success reply.
Reply result_reply(const PbeResult& x);
std::string result_json(const PbeResult& x);

}  // namespace pbe
}  // namespace orlune

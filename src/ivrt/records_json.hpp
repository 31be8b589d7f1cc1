#pragma once
// JSON forms of the IVRT records: reading the input rows (object or array form) and writing the
// result with its keys in declaration order.
#include <string>
#include <vector>

#include "app/command.hpp"
#include "app/json.hpp"
#include "app/json_writer.hpp"
#include "ivrt/records.hpp"

namespace orlune {

// One row, as a JSON object (keys in any order, unknown keys skipped, `area` missing or null)
// or as an array of exactly five elements (the fifth may be null).
template <>
struct Decoder<ivrt::IvrtRawRow> {
    static ivrt::IvrtRawRow read(json::Source& source, const json::Token& first);
};

namespace ivrt {

// The same from a document tree. Throws DecodeError with the reason.
IvrtRawRow decode_raw_row(const Json& value);
// A JSON array of rows; the first faulty row ends the decoding. Throws DecodeError.
std::vector<IvrtRawRow> decode_raw_rows(const Json& value);

// The result as one JSON object, keys in declaration order, `stage2` null when absent.
void write_result(JsonWriter& out, const IvrtResult& r);
// The same as a success reply.
Reply result_reply(const IvrtResult& r);
std::string result_json(const IvrtResult& r);

}  // namespace ivrt
}  // namespace orlune

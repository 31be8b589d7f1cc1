#pragma once
// Helpers shared by the PBE tests: reading the derived fixtures and building inputs.
#include <fstream>
#include <iterator>
#include <string>

#include "app/json.hpp"
#include "pbe/records.hpp"

namespace orlune::pbe::testing {

inline Json read_fixture(const std::string& name) {
    std::ifstream f(std::string(ORLUNE_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(f)), {});
    return json::parse(text);
}

inline PbeMeasurement m(std::string batch, std::int32_t container, double value, std::string stage = "B") {
    return {std::move(batch), container, std::move(stage), "REF", value};
}

}  // namespace orlune::pbe::testing

#pragma once
// Small helpers shared by the IVPT tests: fixtures from data/ and records written in one line.
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ivpt/records.hpp"

namespace orlune::ivpt::testing {

inline std::string read_fixture(const std::string& name) {
    std::ifstream f(std::string(ORLUNE_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

inline std::vector<IvptData> load_fixture(const std::string& name) {
    return decode_ivpt_data_list(json::parse(read_fixture(name)));
}

// A record with both values positive and the logs left to the calculation.
inline IvptData rec(int donor, const char* treat, double amt = 1.0, double jmax = 1.0, int replicate = 1) {
    IvptData d;
    d.donor = donor;
    d.replicate = replicate;
    d.treat = treat;
    d.amt = amt;
    d.jmax = jmax;
    return d;
}

}  // namespace orlune::ivpt::testing

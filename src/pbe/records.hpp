#pragma once
// The records of the PBE analysis that cross the command boundary: the input (measurements and the
// declared design counts) and the result with its criterion terms and explained steps.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/json.hpp"

namespace orlune::pbe {

// One measurement. Only `batch`, `container` and `measurement` enter the calculation; `stage` and
// `product` are carried along. The list a measurement is in decides its product.
struct PbeMeasurement {
    std::string batch;
    std::int32_t container = 0;
    std::string stage;
    std::string product;
    double measurement = 0.0;
};

// The command's input: both products' measurements and the declared design.
struct PbeInputData {
    std::vector<PbeMeasurement> reference_data;
    std::vector<PbeMeasurement> test_data;
    std::uint64_t stage_count = 0;
    std::uint64_t reference_batch_count = 0;
    std::uint64_t test_batch_count = 0;
    std::uint64_t reference_samples_per_batch = 0;
    std::uint64_t test_samples_per_batch = 0;
};

// The terms of one linearised criterion: point estimates E, confidence limits H and U = (H - E)^2.
// Suffix s: reference-scaled components 3 and 4; suffix c: constant-scaled ones.
struct PbeIntermediate {
    double delta = 0.0;
    double ED = 0.0;
    double E1 = 0.0;
    double E2 = 0.0;
    double E3s = 0.0;
    double E4s = 0.0;
    double E3c = 0.0;
    double E4c = 0.0;
    double HD = 0.0;
    double H1 = 0.0;
    double H2 = 0.0;
    double H3s = 0.0;
    double H4s = 0.0;
    double H3c = 0.0;
    double H4c = 0.0;
    double UD = 0.0;
    double U1 = 0.0;
    double U2 = 0.0;
    double U3s = 0.0;
    double U4s = 0.0;
    double U3c = 0.0;
    double U4c = 0.0;
};

// One explained step. `results` holds labelled values (numbers, null for a non-finite number, or
// text); readers look them up by label.
struct PbeStep {
    std::uint64_t stepNumber = 0;
    std::string name;
    std::string description;
    std::vector<std::pair<std::string, Json>> results;
};

struct PbeResult {
    double MSBR = 0.0;
    double MSWR = 0.0;
    double MSBT = 0.0;
    double MSWT = 0.0;
    double sigmaR = 0.0;
    double sigmaT = 0.0;
    std::string scaleType;  // "Reference" or "Constant"
    double Eq = 0.0;
    double EqR = 0.0;
    double EqT = 0.0;
    double HetaR = 0.0;
    double HetaT = 0.0;
    bool isEquivalent = false;
    PbeIntermediate intermediateRef;
    PbeIntermediate intermediateCon;
    double refLnMean = 0.0;
    double testLnMean = 0.0;
    double refOrigMean = 0.0;
    double testOrigMean = 0.0;
    double UqR = 0.0;
    double UqT = 0.0;
    std::vector<PbeStep> steps;
};

}  // namespace orlune::pbe

// Times the stages of one calculate_ivpt call in-process, best of five: reading the arguments,
// the calculation of both endpoints, writing the reply, and the unbalanced-design fit alone.
//   ivpt-bench-stages ARGS.json
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "app/command.hpp"
#include "ivpt/calculation.hpp"
#include "ivpt/records.hpp"
#include "ivpt/regression.hpp"

using namespace orlune;
using namespace orlune::ivpt;

namespace {

// Runs f five times and keeps the smallest time in milliseconds; the start value 1e300 exceeds any
// real time, so the first run always replaces it. The lambdas write their results into variables
// captured by reference, so main goes on with the last run's output.
template <class F>
double best_ms(F&& f) {
    double best = 1e300;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        const auto t1 = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ivpt-bench-stages ARGS.json\n");
        return 2;
    }
    std::ifstream f(argv[1], std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(f), {}};

    std::vector<IvptData> data;
    const double read = best_ms([&] {
        // The list is decoded straight from the text by the same argument reader a real
        // calculate_ivpt call uses, so this stage includes the JSON decoding.
        data = CommandArgs("calculate_ivpt", Payload::json(text)).get<std::vector<IvptData>>("dataList");
    });
    IvptOutcome out;
    const double calc = best_ms([&] { out = compute_ivpt(data); });
    // A failed calculation prints its text and exits with 1 before the write and fit stages, which
    // need its results.
    if (out.failure) {
        std::fprintf(stderr, "%s\n", out.failure->c_str());
        return 1;
    }
    std::string reply;
    const double write = best_ms([&] { reply = results_json(out.results); });

    // The fit's input is rebuilt from the records the calculation prepares: is_test holds 1 for
    // each test-product record and y holds its lamt, in record order, with the donor indexing from
    // decide_design. Only fit_ivpt_regression itself is timed.
    const auto records = prepare_ivpt_records(data);
    const Design design = decide_design(records);
    RegressionInput in;
    in.donor_count = design.donors.size();
    in.donor_index = design.donor_index;
    for (const auto& r : records) {
        in.is_test.push_back(r.product == Product::Test ? 1 : 0);
        in.y.push_back(r.lamt);
    }
    RegressionFit fit;
    const double fit_ms = best_ms([&] { fit = fit_ivpt_regression(in); });

    std::printf("ours stages: read %.1f ms, calculation (both endpoints) %.1f ms, write %.1f ms (%zu bytes)\n", read,
                calc, write, reply.size());
    // fit_ms over 1000 gives seconds; ihat and se are printed with 15 significant digits so that
    // two fits can be compared digit for digit.
    std::printf("ours fit amt: %.6f s  ihat %.15g  se %.15g\n", fit_ms / 1000, fit.ihat, fit.se);
    return 0;
}

/*
 * Decodes the calculate_pbe input, rejects an empty reference or test list before any calculation,
 * and replies with the calculator's error text or with the written result.
 */
#include "pbe/command.hpp"

#include "pbe/calculator.hpp"
#include "pbe/records_json.hpp"

namespace orlune::pbe {

Reply calculate_pbe_command(const CommandArgs& args) {
    const auto input = args.get<PbeInputData>("input");
    if (input.reference_data.empty()) return Reply::failure("参比制剂数据为空");
    if (input.test_data.empty()) return Reply::failure("受试制剂数据为空");
    PbeOutcome outcome = calculate_pbe_core(input);
    if (!outcome.result) return Reply::failure(std::move(outcome.error));
    return result_reply(*outcome.result);
}

}  // namespace orlune::pbe

/*
 * Answers the calculate_ivrt command by decoding the `data` rows, refusing an empty list, running
 * the calculation and turning its failure text or result into a reply.
 */
#include "ivrt/command.hpp"

#include "ivrt/calculator.hpp"
#include "ivrt/records_json.hpp"

namespace orlune::ivrt {

Reply calculate_ivrt_command(const CommandArgs& args) {
    const auto rows = args.get<std::vector<IvrtRawRow>>("data");
    if (rows.empty()) return Reply::failure("数据列表为空");
    Outcome<IvrtResult> outcome = calculate_ivrt_core(rows);
    if (auto* f = std::get_if<Failure>(&outcome)) return Reply::failure(std::move(f->text));
    return result_reply(std::get<IvrtResult>(outcome));
}

}  // namespace orlune::ivrt

/*
 * Runs the IVPT command: an empty observation list or a failed computation becomes a failure
 * reply, otherwise the results reply.
 */
#include "ivpt/command.hpp"

#include "ivpt/calculation.hpp"
#include "ivpt/records.hpp"

namespace orlune::ivpt {

Reply calculate_ivpt_command(const CommandArgs& args) {
    const auto data = args.get<std::vector<IvptData>>("dataList");
    if (data.empty()) return Reply::failure("数据列表为空");
    IvptOutcome outcome = compute_ivpt(data);
    if (outcome.failure) return Reply::failure(*outcome.failure);
    return results_reply(outcome.results);
}

}  // namespace orlune::ivpt

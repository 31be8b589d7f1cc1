#include "ivpt/command.hpp"

#include "ivpt/calculation.hpp"
#include "ivpt/records.hpp"

namespace orlune::ivpt {

Reply calculate_ivpt_command(const CommandArgs& args) {
    const std::vector<IvptData> data = args.get_with("dataList", decode_ivpt_data_list);
    if (data.empty()) return Reply::failure("数据列表为空");
    IvptOutcome outcome = compute_ivpt(data);
    if (outcome.failure) return Reply::failure(*outcome.failure);
    return Reply::value(to_json(outcome.results));
}

}  // namespace orlune::ivpt

#include "ivrt/command.hpp"

#include "ivrt/calculator.hpp"
#include "ivrt/records_json.hpp"

namespace orlune::ivrt {

Reply calculate_ivrt_command(const CommandArgs& args) {
    const std::vector<IvrtRawRow> rows = args.get_with("data", decode_raw_rows);
    if (rows.empty()) return Reply::failure("数据列表为空");
    Outcome<IvrtResult> outcome = calculate_ivrt_core(rows);
    if (auto* f = std::get_if<Failure>(&outcome)) return Reply::failure(std::move(f->text));
    return Reply::value(encode_result(std::get<IvrtResult>(outcome)));
}

}  // namespace orlune::ivrt

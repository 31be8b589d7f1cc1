#include "import/column_names.hpp"

#include <unordered_set>

#include "import/text.hpp"

namespace orlune::import {
namespace {

bool given(const ColumnHead& c) { return c.header && !is_blank(*c.header); }

// The k-th name tried for a column that cannot have its header (k = 0, 1, 2, …).
std::string made_up(const ColumnHead& c, std::uint64_t k) {
    const std::string place = std::to_string(c.column);
    if (given(c)) return std::string(*c.header) + "（第 " + place + " 列" + (k == 0 ? "" : " " + std::to_string(k + 1)) + "）";
    if (k == 0) return "列 " + place;
    return "列 " + place + (k == 1 ? "（空表头）" : "（空表头 " + std::to_string(k) + "）");
}

}  // namespace

std::vector<std::string> column_names(const std::vector<ColumnHead>& columns) {
    // The given headers and every name made so far: a made-up name must be none of them.
    std::unordered_set<std::string> taken;
    for (const auto& c : columns)
        if (given(c)) taken.emplace(*c.header);
    std::unordered_set<std::string_view> named;  // given headers that already name a column
    std::vector<std::string> names;
    names.reserve(columns.size());
    for (const auto& c : columns) {
        if (given(c) && named.insert(*c.header).second) {
            names.emplace_back(*c.header);
            continue;
        }
        std::string name = made_up(c, 0);
        for (std::uint64_t k = 1; taken.contains(name); ++k) name = made_up(c, k);
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

}  // namespace orlune::import

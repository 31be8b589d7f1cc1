#include "import/header_notes.hpp"

namespace orlune::import {
namespace {

std::string column_name(std::uint64_t column) { return "第 " + std::to_string(column) + " 列"; }

const char* const kRenameHeaders = "；如需读取其他列，请改成不同的表头后重新导入";

}  // namespace

std::string column_list(const NotedColumns& columns) {
    const auto& first = columns.first;
    std::string out;
    for (std::size_t i = 0; i < first.size(); ++i) {
        if (i > 0) out += i + 1 == first.size() && columns.count == first.size() ? "和" : "、";
        out += column_name(first[i]);
    }
    if (columns.count > first.size()) out += "等 " + std::to_string(columns.count) + " 列";
    return out;
}

std::string quoted_header(std::string_view header) {
    std::size_t chars = 0, end = 0;
    for (; end < header.size(); ++end) {
        const bool starts_char = (static_cast<unsigned char>(header[end]) & 0xC0) != 0x80;
        if (starts_char && chars++ == kQuotedHeaderChars) break;
    }
    std::string out = "\"" + std::string(header.substr(0, end));
    if (end < header.size()) out += "…";
    return out + "\"";
}

std::vector<std::string> repeated_header_notes(const std::vector<std::string>& keys, const std::vector<std::size_t>& key_of_column,
                                               const std::vector<std::uint64_t>& file_column) {
    // How many columns show each text; keys are numbered in order of first appearance, so the
    // first repeated keys by number are the first repeated texts of the row.
    std::vector<std::uint32_t> columns_of_key(keys.size(), 0);
    for (std::size_t key : key_of_column) ++columns_of_key[key];
    std::vector<std::size_t> noted;  // the keys noted one by one, in order
    const std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> note_of_key(keys.size(), none);
    std::size_t more = 0;
    for (std::size_t key = 0; key < keys.size(); ++key) {
        if (columns_of_key[key] < 2) continue;
        if (noted.size() < kRepeatNotes) {
            note_of_key[key] = noted.size();
            noted.push_back(key);
        } else {
            ++more;
        }
    }
    std::vector<NotedColumns> columns(noted.size());
    std::vector<std::uint64_t> last(noted.size(), 0);
    for (std::size_t c = 0; c < key_of_column.size(); ++c) {
        const std::size_t n = note_of_key[key_of_column[c]];
        if (n == none) continue;
        columns[n].add(file_column[c]);
        last[n] = file_column[c];
    }
    std::vector<std::string> notes;
    for (std::size_t n = 0; n < noted.size(); ++n)
        notes.push_back("提示: " + column_list(columns[n]) + "的表头都是 " + quoted_header(keys[noted[n]]) + "（表头重复），只读取了" +
                        column_name(last[n]) + kRenameHeaders);
    if (more > 0) notes.push_back("提示: 另有 " + std::to_string(more) + " 组表头重复，每组只读取了最后一列" + kRenameHeaders);
    return notes;
}

std::string empty_header_note(const NotedColumns& columns) {
    if (columns.count == 0) return {};
    return "提示: " + column_list(columns) + "的表头为空，未读取" + (columns.count == 1 ? "该列" : "这些列") + "；如需读取，请填写表头后重新导入";
}

}  // namespace orlune::import

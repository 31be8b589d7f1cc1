#include "import/header_notes.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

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
    // Only the start is looked at, as many UTF-16 units as the page's own quoting looks at: a
    // header of millions of characters costs what its cut costs, and both say the same.
    const auto* p = reinterpret_cast<const std::uint8_t*>(header.data());
    const std::int32_t n = static_cast<std::int32_t>(std::min<std::size_t>(header.size(), INT32_MAX));
    std::int32_t head = 0;
    for (std::size_t units = 0; head < n;) {
        std::int32_t next = head;
        UChar32 c;
        U8_NEXT(p, next, n, c);
        units += c >= 0x10000 ? 2 : 1;
        if (units > kQuotedHeaderLookedAt) break;
        head = next;
    }
    const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(header.data(), head));

    // The end of the first kQuotedHeaderChars characters as the user sees them (grapheme clusters).
    std::int32_t end = text.length();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> chars(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status)) {
        chars->setText(text);
        std::size_t count = 0;
        for (std::int32_t b = chars->next(); b != icu::BreakIterator::DONE; b = chars->next()) {
            if (++count == kQuotedHeaderChars) {
                end = b;
                break;
            }
        }
    } else {
        // Without the character rules: code points.
        end = text.moveIndex32(0, static_cast<std::int32_t>(kQuotedHeaderChars));
    }
    const bool cut = end < text.length() || head < static_cast<std::int32_t>(header.size());

    // Line breaks as one sign each, so that the note stays one line.
    icu::UnicodeString shown;
    for (std::int32_t i = 0; i < end; ++i) {
        const char16_t c = text[i];
        if (c == u'\r' && i + 1 < end && text[i + 1] == u'\n') ++i;
        const bool line_break = c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028 || c == 0x2029;
        shown.append(line_break ? char16_t(0x21B5) : c);
    }
    std::string out = "\"";
    shown.toUTF8String(out);
    if (cut) out += "…";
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
    for (std::size_t c = 0; c < key_of_column.size(); ++c) {
        const std::size_t n = note_of_key[key_of_column[c]];
        if (n != none) columns[n].add(file_column[c]);
    }
    std::vector<std::string> notes;
    for (std::size_t n = 0; n < noted.size(); ++n)
        notes.push_back("提示: " + column_list(columns[n]) + "的表头都是 " + quoted_header(keys[noted[n]]) + "（表头重复），只读取了" +
                        column_name(columns[n].first.front()) + kRenameHeaders);
    if (more > 0) notes.push_back("提示: 另有 " + std::to_string(more) + " 组表头重复，每组只读取了第一列" + kRenameHeaders);
    return notes;
}

std::string empty_header_note(const NotedColumns& columns) {
    if (columns.count == 0) return {};
    return "提示: " + column_list(columns) + "的表头为空，未读取" + (columns.count == 1 ? "该列" : "这些列") + "；如需读取，请填写表头后重新导入";
}

}  // namespace orlune::import

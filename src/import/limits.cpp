/*
 * Builds the Chinese texts for exceeded limits and keeps the cost budgets of a request. A
 * FileBudget adds up one file's values and bytes. Its check compares the total with the request's
 * limits, counting the files before it, and takes the increase from a SharedHold shared by files
 * read side by side. The SharedHold keeps atomic totals and the index of the first unfinished
 * file; that file is always granted, while others are refused once the totals pass the limits. A
 * refusal throws RequestStop.
 */
#include "import/limits.hpp"

#include <algorithm>

namespace orlune::import {
namespace {

// Rounds down to whole MiB: 3.5 MiB shows as "3 MiB".
std::string mib(std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

const char* const kSplit = "请删去不需要的行、列或长文本，或把数据拆分成几个较小的文件后再导入";

}  // namespace

std::string too_many_cells_text() {
    return "表格超过 " + std::to_string(kMaxCells) + " 个单元格，" + kSplit;
}

std::string too_many_texts_text() {
    return "文本单元格超过 " + std::to_string(kMaxTexts) + " 个，" + kSplit;
}

std::string text_too_large_text() { return "文件中的文本合计超过 " + mib(kMaxTextBytes) + "，" + kSplit; }

std::string cell_text_too_large_text() { return "有单元格的文本超过 " + mib(kMaxCellText) + "，请缩短该单元格的内容后再导入"; }

std::string reply_too_large_text() {
    return "导入的数据展开后超过 " + mib(kMaxFileReply) + "(被多个单元格引用的文本按每次出现计算)，" + kSplit;
}

std::string request_too_large_text(const std::string& name, const RequestLimits& limits) {
    return "本次一起导入的文件合计超过 " + std::to_string(limits.values) + " 个单元格或 " + mib(limits.bytes) + "，文件 " + name +
           " 未读取；请分几次导入这些文件";
}

std::string file_too_large_text() { return "文件大于 " + mib(kMaxFileBytes) + "，无法导入；请拆分成几个较小的文件后再导入"; }

std::string part_too_large_text(const std::string& part) {
    return "文件中的部件 '" + part + "' 解压后大于 " + mib(kMaxPartBytes) + "，文件可能已损坏或数据过多；" + kSplit;
}

std::string inflated_too_large_text() {
    return "文件中的部件解压后合计大于 " + mib(kMaxInflatedBytes) + "，文件可能已损坏或数据过多；" + kSplit;
}

// The cost is added before the check, so concurrent callers count each other's share. On refusal
// the addition is undone. The first unfinished file passes even when the totals are over, so the
// earliest file can always go on.
bool SharedHold::take(const Cost& c, std::size_t file) {
    const std::uint64_t v = values_.fetch_add(c.values, std::memory_order_relaxed) + c.values;
    const std::uint64_t b = bytes_.fetch_add(c.bytes, std::memory_order_relaxed) + c.bytes;
    if (!limits_.exceeded_by({v, b}) || first_.load(std::memory_order_relaxed) == file) return true;
    give_back(c);
    return false;
}

// Advances first_ past every finished file in a row. Example: done {0, 0, 1} with first_ 0; when
// file 0 finishes first_ becomes 1, and when file 1 finishes it becomes 3. The mutex orders the
// writers, while take reads first_ without it.
void SharedHold::finished(std::size_t file) {
    std::lock_guard<std::mutex> lock(mu_);
    done_[file] = 1;
    std::size_t first = first_.load(std::memory_order_relaxed);
    while (first < done_.size() && done_[first]) ++first;
    first_.store(first, std::memory_order_relaxed);
}

void SharedHold::give_back(const Cost& c) {
    values_.fetch_sub(c.values, std::memory_order_relaxed);
    bytes_.fetch_sub(c.bytes, std::memory_order_relaxed);
}

// The minimum of 1 keeps a step of zero when a limit is below 64.
FileBudget::FileBudget(const RequestLimits& limits, Cost before, SharedHold* hold, std::size_t file)
    : request_(&limits), before_(before), hold_(hold), file_(file) {
    // Checked about 64 times over the request's room: often enough to stop early, rarely enough
    // to cost nothing per row.
    batch_ = {std::max<std::uint64_t>(limits.values / 64, 1), std::max<std::uint64_t>(limits.bytes / 64, 1)};
}

void FileBudget::check() {
    checked_ = cost_;
    // Past the request's room even after the files before it: it cannot be held.
    if (request_->exceeded_by(before_ + cost_)) throw RequestStop{};
    if (!hold_) return;
    // Only the growth since the last check is taken, so the hold never counts the same cost twice.
    const Cost more{cost_.values - held_.values, cost_.bytes - held_.bytes};
    // The files read side by side hold too much at once: this one waits for its turn.
    if (!hold_->take(more, file_)) throw RequestStop{};
    held_ = cost_;
}

// held_ is reset, so a second call gives nothing back.
void FileBudget::release() {
    if (hold_) hold_->give_back(held_);
    held_ = {};
}

}  // namespace orlune::import

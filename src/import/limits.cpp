#include "import/limits.hpp"

#include <algorithm>

namespace orlune::import {
namespace {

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

std::string reply_too_large_text() {
    return "导入的数据展开后超过 " + mib(kMaxFileReply) + "(被多个单元格引用的文本按每次出现计算)，" + kSplit;
}

std::string request_too_large_text() {
    return "本次一起导入的文件合计超过 " + std::to_string(kMaxRequestValues) + " 个单元格或 " + mib(kMaxRequestReply) +
           "，此文件未读取；请分几次导入这些文件";
}

std::string file_too_large_text() { return "文件大于 " + mib(kMaxFileBytes) + "，无法导入；请拆分成几个较小的文件后再导入"; }

std::string part_too_large_text(const std::string& part) {
    return "文件中的部件 '" + part + "' 解压后大于 " + mib(kMaxPartBytes) + "，文件可能已损坏或数据过多；" + kSplit;
}

bool RequestBudget::take(std::uint64_t values, std::uint64_t bytes) {
    const std::uint64_t v = values_.fetch_add(values, std::memory_order_relaxed) + values;
    const std::uint64_t b = bytes_.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (v <= kMaxRequestValues && b <= kMaxRequestReply) return true;
    give_back(values, bytes);
    return false;
}

void RequestBudget::give_back(std::uint64_t values, std::uint64_t bytes) {
    values_.fetch_sub(values, std::memory_order_relaxed);
    bytes_.fetch_sub(bytes, std::memory_order_relaxed);
}

void FileBudget::reserve(std::uint64_t values, std::uint64_t bytes) {
    if (!request_) return;
    values = std::min(values, kMaxFileValues);
    bytes = std::min(bytes, kMaxFileReply);
    const std::uint64_t v = values > sent_values_ ? values - sent_values_ : 0;
    const std::uint64_t b = bytes > sent_bytes_ ? bytes - sent_bytes_ : 0;
    if (!request_->take(v, b)) throw LimitError(request_too_large_text());
    sent_values_ += v;
    sent_bytes_ += b;
}

void FileBudget::take_more() {
    const std::uint64_t v = values_ > sent_values_ ? values_ - sent_values_ : 0;
    const std::uint64_t b = bytes_ > sent_bytes_ ? bytes_ - sent_bytes_ : 0;
    if (!request_->take(v, b)) throw LimitError(request_too_large_text());
    sent_values_ += v;
    sent_bytes_ += b;
}

void FileBudget::flush() {
    if (!request_) return;
    // More than reserved: take the rest; less: give the rest back.
    if (values_ > sent_values_ || bytes_ > sent_bytes_) {
        const std::uint64_t v = values_ > sent_values_ ? values_ - sent_values_ : 0;
        const std::uint64_t b = bytes_ > sent_bytes_ ? bytes_ - sent_bytes_ : 0;
        if (!request_->take(v, b)) throw LimitError(request_too_large_text());
        sent_values_ += v;
        sent_bytes_ += b;
    }
    request_->give_back(sent_values_ - std::min(sent_values_, values_), sent_bytes_ - std::min(sent_bytes_, bytes_));
    sent_values_ = std::min(sent_values_, values_);
    sent_bytes_ = std::min(sent_bytes_, bytes_);
}

}  // namespace orlune::import

namespace orlune::import {

void FileBudget::release() {
    if (request_) request_->give_back(sent_values_, sent_bytes_);
    values_ = bytes_ = sent_values_ = sent_bytes_ = 0;
}

}  // namespace orlune::import

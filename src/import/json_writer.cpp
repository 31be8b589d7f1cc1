#include "import/json_writer.hpp"

#include <charconv>
#include <cmath>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "import/text.hpp"

namespace orlune::import {
namespace {

void append_string(std::string& out, std::string_view s) {
    std::string fixed;
    if (!valid_utf8(s)) {
        fixed = sanitize_utf8(s);
        s = fixed;
    }
    static const char* hex = "0123456789abcdef";
    out += '"';
    std::size_t run = 0;  // start of the pending unescaped run
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(s.data() + run, i - run);
        run = i + 1;
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
        }
    }
    out.append(s.data() + run, s.size() - run);
    out += '"';
}

void append_uint(std::string& out, std::uint64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
}

void append_double(std::string& out, double x) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, x);
    const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    out += s;
    if (s.find_first_of(".e") == std::string_view::npos) out += ".0";
}

void append_value(std::string& out, const CellValue& v) {
    switch (v.kind) {
        case CellValue::Kind::Null: out += "null"; break;
        case CellValue::Kind::Integer: {
            char buf[24];
            auto res = std::to_chars(buf, buf + sizeof buf, v.integer);
            out.append(buf, res.ptr);
            break;
        }
        case CellValue::Kind::Float: append_double(out, v.number); break;
        case CellValue::Kind::Text: append_string(out, v.text); break;
        case CellValue::Kind::Boolean: out += v.boolean ? "true" : "false"; break;
    }
}

void append_strings(std::string& out, const std::vector<std::string>& list) {
    out += '[';
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i) out += ',';
        append_string(out, list[i]);
    }
    out += ']';
}

void append_row_validation(std::string& out, const RowValidation& v) {
    out += "{\"row_index\":";
    append_uint(out, v.row_index);
    out += ",\"status\":\"";
    out += to_text(v.status);
    out += "\",\"errors\":[";
    for (std::size_t i = 0; i < v.errors.size(); ++i) {
        const CellError& e = v.errors[i];
        if (i) out += ',';
        out += "{\"row\":";
        append_uint(out, e.row);
        out += ",\"column\":";
        append_string(out, e.column);
        out += ",\"error_type\":\"";
        out += to_text(e.error_type);
        out += "\",\"message\":";
        append_string(out, e.message);
        out += ",\"value\":";
        append_string(out, e.value);
        out += '}';
    }
    out += "]}";
}

void append_row(std::string& out, const ImportRow& row) {
    out += '{';
    for (std::size_t k = 0; k < row.size(); ++k) {
        if (k) out += ',';
        append_string(out, row.key(k));
        out += ':';
        append_value(out, row.values[k]);
    }
    out += '}';
}

// Writes items [0, n) joined by commas; large lists are written in chunks on the worker pool and
// joined in order.
template <class F>
void append_list(std::string& out, std::size_t n, F&& write_item) {
    constexpr std::size_t kChunk = 4096;
    if (n <= kChunk) {
        for (std::size_t i = 0; i < n; ++i) {
            if (i) out += ',';
            write_item(out, i);
        }
        return;
    }
    std::vector<std::string> parts((n + kChunk - 1) / kChunk);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, parts.size(), 1), [&](const tbb::blocked_range<std::size_t>& range) {
        for (std::size_t c = range.begin(); c != range.end(); ++c) {
            std::string& part = parts[c];
            const std::size_t end = std::min(n, (c + 1) * kChunk);
            for (std::size_t i = c * kChunk; i < end; ++i) {
                if (i) part += ',';
                write_item(part, i);
            }
        }
    });
    for (auto& part : parts) {
        out += part;
        std::string().swap(part);
    }
}

}  // namespace

void append_json(std::string& out, const FileImportResult& r) {
    out += "{\"name\":";
    append_string(out, r.name);
    out += ",\"data\":[";
    append_list(out, r.data.size(), [&](std::string& o, std::size_t i) { append_row(o, r.data[i]); });
    out += "],\"headers\":";
    append_strings(out, r.headers);
    const ValidationSummary& v = r.validation;
    out += ",\"validation\":{\"header_valid\":";
    out += v.header_valid ? "true" : "false";
    out += ",\"header_errors\":";
    append_strings(out, v.header_errors);
    out += ",\"expected_headers\":";
    append_strings(out, v.expected_headers);
    out += ",\"actual_headers\":";
    append_strings(out, v.actual_headers);
    out += ",\"row_validations\":[";
    append_list(out, v.row_validations.size(), [&](std::string& o, std::size_t i) { append_row_validation(o, v.row_validations[i]); });
    out += "],\"total_rows\":";
    append_uint(out, v.total_rows);
    out += ",\"valid_rows\":";
    append_uint(out, v.valid_rows);
    out += ",\"invalid_rows\":";
    append_uint(out, v.invalid_rows);
    out += ",\"skipped_rows\":";
    append_uint(out, v.skipped_rows);
    out += "}}";
}

std::string results_json(const std::vector<FileImportResult>& results) {
    std::string out;
    std::size_t guess = 64;
    for (const auto& r : results) guess += r.data.size() * (r.headers.size() * 24 + 64) + 1024;
    out.reserve(guess);
    out += '[';
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (i) out += ',';
        append_json(out, results[i]);
    }
    out += ']';
    return out;
}

}  // namespace orlune::import

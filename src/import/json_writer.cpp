#include "import/json_writer.hpp"

#include <charconv>
#include <cstring>

#include "import/number_text.hpp"
#include "import/text.hpp"
#include "import/validation.hpp"

namespace orlune::import {
namespace {

void append_escaped(std::string& out, std::string_view s) {
    static const char* hex = "0123456789abcdef";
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
}

void append_uint(std::string& out, std::uint64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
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
        case CellValue::Kind::Float: append_float(out, v.number); break;
        case CellValue::Kind::Text: append_json_string(out, v.text()); break;
        case CellValue::Kind::Boolean: out += v.boolean ? "true" : "false"; break;
    }
}

void append_strings(std::string& out, const auto& list) {
    out += '[';
    bool first = true;
    for (const auto& s : list) {
        if (!first) out += ',';
        first = false;
        append_json_string(out, s);
    }
    out += ']';
}

void append_finding(std::string& out, const FileImportResult& r, const Finding& f) {
    const std::string& header = r.headers[f.column];
    out += "{\"row\":";
    append_uint(out, f.row_index);
    out += ",\"column\":";
    append_json_string(out, header);
    out += ",\"error_type\":\"";
    out += to_text(f.type);
    out += "\",\"message\":";
    append_json_string(out, finding_message(r.rules[f.column], f.type, header));
    out += ",\"value\":";
    if (f.type == CellErrorType::Missing) {
        out += "\"\"";
    } else {
        const CellValue& v = r.data[f.data_row].value(r.rule_slots[f.column]);
        if (v.kind == CellValue::Kind::Text) append_json_string(out, v.text());
        else append_json_string(out, value_text(v));
    }
    out += '}';
}

}  // namespace

void append_json_string(std::string& out, std::string_view s) {
    out += '"';
    bool ascii = true;
    for (unsigned char c : s) ascii = ascii && c < 0x80;
    if (ascii || valid_utf8(s)) append_escaped(out, s);
    else append_escaped(out, sanitize_utf8(s));
    out += '"';
}

void append_json(std::string& out, const FileImportResult& r) {
    out += "{\"name\":";
    append_json_string(out, r.name);
    out += ",\"data\":[";
    // Each key once as "key": text.
    const std::vector<std::string>& keys = r.data.keys;
    std::vector<std::string> prefixes(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        prefixes[k] = k ? "," : "{";
        append_json_string(prefixes[k], keys[k]);
        prefixes[k] += ':';
    }
    const std::size_t rows = r.data.size(), width = keys.size();
    const CellValue* v = r.data.values.data();
    for (std::size_t i = 0; i < rows; ++i) {
        if (i) out += ',';
        if (width == 0) out += '{';
        for (std::size_t k = 0; k < width; ++k) {
            out += prefixes[k];
            append_value(out, *v++);
        }
        out += '}';
    }
    out += "],\"headers\":";
    append_strings(out, r.headers);
    const ValidationSummary& s = r.validation;
    out += ",\"validation\":{\"header_valid\":";
    out += s.header_valid ? "true" : "false";
    out += ",\"header_errors\":";
    append_strings(out, s.header_errors);
    out += ",\"expected_headers\":";
    append_strings(out, EXPECTED_HEADERS);
    out += ",\"actual_headers\":";
    append_strings(out, r.headers);
    out += ",\"row_validations\":[";
    std::size_t f = 0;
    for (std::size_t i = 0; i < s.statuses.size(); ++i) {
        const std::uint64_t row_index = i + 1;
        out += i ? ",{\"row_index\":" : "{\"row_index\":";
        append_uint(out, row_index);
        out += ",\"status\":\"";
        out += to_text(s.statuses[i]);
        out += "\",\"errors\":[";
        for (bool first = true; f < s.findings.size() && s.findings[f].row_index == row_index; ++f, first = false) {
            if (!first) out += ',';
            append_finding(out, r, s.findings[f]);
        }
        out += "]}";
    }
    out += "],\"total_rows\":";
    append_uint(out, s.total_rows);
    out += ",\"valid_rows\":";
    append_uint(out, s.valid_rows);
    out += ",\"invalid_rows\":";
    append_uint(out, s.invalid_rows);
    out += ",\"skipped_rows\":";
    append_uint(out, s.skipped_rows);
    out += "}}";
}

std::string results_json(std::vector<FileImportResult>&& results) {
    std::string out;
    std::uint64_t guess = 2;
    for (const auto& r : results) guess += r.reply_estimate + 1024;
    out.reserve(static_cast<std::size_t>(guess));
    out += '[';
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (i) out += ',';
        append_json(out, results[i]);
        results[i] = FileImportResult{};
    }
    out += ']';
    return out;
}

}  // namespace orlune::import

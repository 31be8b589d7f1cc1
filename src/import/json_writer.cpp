/*
 * Serialises import results to JSON by appending to one string. Small pieces go through
 * append_json_string, which replaces ill-formed UTF-8 and escapes. The rows, the columns list and
 * the row validations go through Out, which writes straight into the string's bytes after making
 * room and trims to the written length when it is destroyed. results_json reserves space from each
 * result's estimate, writes the results in order, and empties each one after writing it.
 */
#include "import/json_writer.hpp"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app/number_text.hpp"
#include "import/large_pages.hpp"
#include "import/text.hpp"
#include "import/validation.hpp"

namespace orlune::import {
namespace {

// Unchanged bytes are copied in runs, and the pending run is flushed only when a byte needs
// escaping. Example: a"b appends "a", then \", then "b" at the end. Bytes of 0x80 and above pass
// through unchanged, so the text must already be well-formed UTF-8.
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

bool is_ascii(std::string_view s) {
    bool ascii = true;
    for (unsigned char c : s) ascii = ascii && c < 0x80;
    return ascii;
}

// 24 bytes hold the 20 digits of the largest 64-bit value.
void append_uint(std::string& out, std::uint64_t v) {
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, res.ptr);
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

// A Missing finding writes an empty value without reading the cell. Other findings read the cell
// through the column's rule slot; text is written as it is, other kinds through value_text.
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

// The ASCII scan comes first because pure ASCII is always valid UTF-8.
void append_json_string(std::string& out, std::string_view s) {
    if (is_ascii(s) || valid_utf8(s)) append_json_string_utf8(out, s);
    else append_json_string_utf8(out, sanitize_utf8(s));
}

void append_json_string_utf8(std::string& out, std::string_view s) {
    out += '"';
    append_escaped(out, s);
    out += '"';
}

namespace {

// Writes into the string's own bytes, growing it in large steps: the rows are written with one
// bounds check per value instead of one string append per piece.
class Out {
public:
    // n_ is the written length. Between room calls the string's size can be larger than n_, so
    // nothing else may append to the string while an Out on it exists. Each put assumes that an
    // earlier room call covered its bytes.
    explicit Out(std::string& s) : s_(s), n_(s.size()) {}
    ~Out() { s_.resize(n_); }
    void room(std::size_t k) {
        if (n_ + k <= s_.size()) return;
        // Within the reserved capacity in steps of 1 MiB, so that no more fresh memory is touched
        // than the text needs; past it, doubling.
        std::size_t want = n_ + k + (1 << 20);
        if (want > s_.capacity()) want = std::max(want, 2 * s_.capacity());
        s_.resize(want);
    }
    void put(const char* p, std::size_t k) {
        std::memcpy(s_.data() + n_, p, k);
        n_ += k;
    }
    void put(std::string_view v) { put(v.data(), v.size()); }
    void put(char c) { s_[n_++] = c; }
    char* at() { return s_.data() + n_; }
    void advance(char* end) { n_ = static_cast<std::size_t>(end - s_.data()); }

private:
    std::string& s_;
    std::size_t n_;
};

// A text as a JSON string, written in place.
void put_string(Out& o, std::string_view t) {
    static const char* hex = "0123456789abcdef";
    // The replaced text is kept in `fixed` so that `t` keeps pointing at live bytes.
    std::string fixed;
    if (!is_ascii(t) && !valid_utf8(t)) {
        fixed = sanitize_utf8(t);
        t = fixed;
    }
    // Exactly the room it takes: a long text would otherwise make room for six times its bytes.
    o.room(json_string_size(t));
    char* p = o.at();
    *p++ = '"';
    for (unsigned char c : t) {
        if (c >= 0x20 && c != '"' && c != '\\') {
            *p++ = static_cast<char>(c);
            continue;
        }
        *p++ = '\\';
        switch (c) {
            case '"': *p++ = '"'; break;
            case '\\': *p++ = '\\'; break;
            case '\b': *p++ = 'b'; break;
            case '\f': *p++ = 'f'; break;
            case '\n': *p++ = 'n'; break;
            case '\r': *p++ = 'r'; break;
            case '\t': *p++ = 't'; break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = hex[c >> 4];
                *p++ = hex[c & 15];
        }
    }
    *p++ = '"';
    o.advance(p);
}

// A value of a data row; the room for any number has been made.
void put_value(Out& o, const CellValue& v) {
    // Text makes its own room. The other kinds rely on the caller's room; the callers in this file
    // make 32 bytes per value, and an integer is written into at most 24 of them.
    switch (v.kind) {
        case CellValue::Kind::Null: o.put("null", 4); break;
        case CellValue::Kind::Integer: o.advance(std::to_chars(o.at(), o.at() + 24, v.integer).ptr); break;
        case CellValue::Kind::Float: o.advance(write_json_number(o.at(), v.number)); break;
        case CellValue::Kind::Text: put_string(o, v.text()); break;
        case CellValue::Kind::Boolean: v.boolean ? o.put("true", 4) : o.put("false", 5); break;
    }
}

// Each key's prefix is built once, with '{' before the first key and ',' before the others. Keys a
// and b give {"a": and ,"b":.
void append_rows(std::string& out, const FileImportResult& r) {
    // Each key once as "key": text.
    const std::vector<std::string>& keys = r.data.keys;
    std::vector<std::string> prefixes(keys.size());
    std::size_t prefix_bytes = 0;
    for (std::size_t k = 0; k < keys.size(); ++k) {
        prefixes[k].assign(1, k ? ',' : '{');
        append_json_string(prefixes[k], keys[k]);
        prefixes[k] += ':';
        prefix_bytes += prefixes[k].size();
    }
    // Each row holds `width` read values followed by `unread` values, and the pointer steps over
    // both.
    const std::size_t rows = r.data.size(), width = keys.size(), unread = r.data.unread;
    // Room for the whole row is only a first step; each value makes room for its own prefix again.
    const std::size_t row_room = prefix_bytes + 32 * width + 8;
    const CellValue* v = r.data.values.data();
    Out o(out);
    for (std::size_t i = 0; i < rows; ++i) {
        o.room(row_room);
        if (i) o.put(',');
        // With no keys, no prefix writes the opening brace, so the row is {}.
        if (width == 0) o.put('{');
        for (std::size_t k = 0; k < width; ++k) {
            o.room(prefixes[k].size() + 32);
            o.put(prefixes[k]);
            put_value(o, *v++);
        }
        v += unread;  // written in the columns list
        o.room(1);
        o.put('}');
    }
}

// Every column of the file, when the result lists them: the read ones by their key, the unread
// ones with their value in each row.
void append_columns(std::string& out, const FileImportResult& r) {
    const std::size_t rows = r.data.size();
    Out o(out);
    o.room(16);
    o.put(",\"columns\":[", 12);
    for (std::size_t i = 0; i < r.columns.size(); ++i) {
        const TableColumn& c = r.columns[i];
        o.room(64);
        if (i) o.put(',');
        o.put("{\"column\":", 10);
        o.advance(std::to_chars(o.at(), o.at() + 24, c.column).ptr);
        o.put(",\"header\":", 10);
        // A column without a header writes null instead of indexing headers.
        if (c.named) put_string(o, r.headers[static_cast<std::size_t>(c.header)]);
        else o.put("null", 4);
        o.room(32);
        o.put(",\"key\":", 7);
        if (c.read) {
            put_string(o, r.data.keys[c.slot]);
            o.room(16);
            o.put(",\"cells\":null}", 14);
            continue;
        }
        o.put("null,\"cells\":[", 14);
        for (std::size_t k = 0; k < rows; ++k) {
            o.room(32);
            if (k) o.put(',');
            put_value(o, r.data.cell(k, c.slot));
        }
        o.room(2);
        o.put("]}", 2);
    }
    o.room(1);
    o.put(']');
}

// A single pass over the findings relies on their being sorted by row_index. Status i is row i +
// 1, and kStatus is indexed by the status enum in the order header, valid, invalid, skipped.
void append_row_validations(std::string& out, const FileImportResult& r) {
    const ValidationSummary& s = r.validation;
    static constexpr std::string_view kStatus[] = {",\"status\":\"header\",\"errors\":[", ",\"status\":\"valid\",\"errors\":[",
                                                   ",\"status\":\"invalid\",\"errors\":[", ",\"status\":\"skipped\",\"errors\":["};
    std::size_t f = 0;
    std::string finding;
    Out o(out);
    for (std::size_t i = 0; i < s.statuses.size(); ++i) {
        const std::uint64_t row_index = i + 1;
        o.room(96);
        if (i) o.put(',');
        o.put("{\"row_index\":", 13);
        o.advance(std::to_chars(o.at(), o.at() + 24, row_index).ptr);
        o.put(kStatus[static_cast<int>(s.statuses[i])]);
        for (bool first = true; f < s.findings.size() && s.findings[f].row_index == row_index; ++f, first = false) {
            finding.clear();
            if (!first) finding += ',';
            append_finding(finding, r, s.findings[f]);
            // Each finding is first built in a scratch string, so the room made is its exact size
            // plus the closing bytes.
            o.room(finding.size() + 96);
            o.put(finding);
        }
        o.put("]}", 2);
    }
}

}  // namespace

void append_json(std::string& out, const FileImportResult& r) {
    out += "{\"name\":";
    append_json_string(out, r.name);
    out += ",\"data\":[";
    append_rows(out, r);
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
    append_row_validations(out, r);
    out += "],\"total_rows\":";
    append_uint(out, s.total_rows);
    out += ",\"valid_rows\":";
    append_uint(out, s.valid_rows);
    out += ",\"invalid_rows\":";
    append_uint(out, s.invalid_rows);
    out += ",\"skipped_rows\":";
    append_uint(out, s.skipped_rows);
    out += '}';
    // The columns list is written only when the result has one.
    if (!r.columns.empty()) append_columns(out, r);
    out += '}';
}

std::string results_json(std::vector<FileImportResult>&& results) {
    std::string out;
    // 2 bytes for the brackets, plus each result's estimate and 1024 bytes of slack for its other
    // fields.
    std::uint64_t guess = 2;
    for (const auto& r : results) guess += r.reply_estimate + 1024;
    out.reserve(static_cast<std::size_t>(guess));
    advise_large_pages(out.data(), out.capacity());
    out += '[';
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (i) out += ',';
        append_json(out, results[i]);
        // An empty result replaces the written one, so its memory can go before the next result is
        // written.
        results[i] = FileImportResult{};
    }
    out += ']';
    return out;
}

}  // namespace orlune::import

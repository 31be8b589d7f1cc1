/*
 * Turns JSON into a stream of Tokens from either of two sources. TextSource walks the text with a
 * pointer, a stack of open brackets and an Expect state that says what may come next. value(),
 * key(), number() and string() each consume one piece and, through after_value(), set that state
 * for the following call to next(). TreeSource walks a parsed Json tree depth-first with a stack
 * of frames holding the node, the next index and, for objects, whether a key's value is due.
 * skip() drains one value from either source; is_json() and syntax_error_text() check whole texts,
 * the latter by running nlohmann's SAX parser only for its error message.
 */
#include "app/json_reader.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

#include "app/json.hpp"
#include "app/utf8.hpp"

namespace orlune::json {
namespace {

// Compares byte values only, so bytes of multi-byte UTF-8 (negative as char) are never taken for
// digits.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// E.g. 'B' gives 11; the -1 for any non-hex byte makes hex4 in string() fail.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void append_code_point(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// A number outside the range of from_chars (overflow to an infinity, underflow to zero), read
// the way strtod reads it, whatever the process's locale.
double read_out_of_range(const char* first, const char* last) {
    // Built once on first use; with the "C" locale strtod_l reads '.' as the decimal point
    // whatever the global locale set by setlocale.
    static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // strtod_l needs a NUL-terminated string, while the number is a slice of the larger text, so
    // it is copied out first.
    const std::string text(first, last);
    return strtod_l(text.c_str(), nullptr, c_locale);
}

// A token with only its kind set, for end and closing-bracket tokens that carry no value.
Token of(TokenKind kind) {
    Token t;
    t.kind = kind;
    return t;
}

// Reports a syntax error through the reader's own message.
class ErrorOnly final : public nlohmann::json_sax<Json> {
public:
    // Set only by parse_error; when it stays empty, syntax_error_text falls back to its generic
    // wording.
    std::string message;
    // Every value event is accepted and dropped, so no tree is built while the text is checked.
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    // Keeps nlohmann's exception text and returns false, which stops the SAX parse at the first
    // error.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        message = ex.what();
        return false;
    }
};

}  // namespace

// p_ and end_ point into the caller's text; escape-free strings and keys are handed out as views
// into it.
TextSource::TextSource(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {
    // A UTF-8 byte-order mark may open the text; a partial one is left for value() to refuse.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") p_ += 3;
}

// Skips whitespace, then acts on the state left by the previous token. E.g. for "[1]": the first
// call sees Value and returns BeginArray (state FirstOrEnd), the second reads 1 (after_value sets
// CommaOrEnd), the third meets ']' and pops to Done, and the fourth returns End.
Token TextSource::next() {
    skip_blanks();
    switch (expect_) {
        case Expect::Value:
            return value();
        case Expect::FirstOrEnd:
            // An empty array: ']' right after '[' closes it; anything else is the first element,
            // which takes no comma.
            if (p_ < end_ && *p_ == ']') {
                ++p_;
                stack_.pop_back();
                after_value();
                return of(TokenKind::EndArray);
            }
            return value();
        case Expect::KeyOrEnd:
            // An empty object: '}' right after '{' closes it; anything else must be the first key.
            if (p_ < end_ && *p_ == '}') {
                ++p_;
                stack_.pop_back();
                after_value();
                return of(TokenKind::EndObject);
            }
            return key();
        case Expect::CommaOrEnd: {
            // Running out of text here means a container was never closed.
            if (p_ >= end_) fail();
            // The innermost open bracket decides whether a comma leads to a value or a key, and
            // which closer is allowed.
            const bool array = stack_.back() == '[';
            if (*p_ == ',') {
                ++p_;
                // value() and key() do not skip whitespace themselves, so it is skipped here; a
                // comma followed by a closer, as in "[1,]", then fails in value().
                skip_blanks();
                return array ? value() : key();
            }
            if (*p_ != (array ? ']' : '}')) fail();
            ++p_;
            // Popping before after_value() lets it see whether this closer ended the outermost
            // container and move to Done.
            stack_.pop_back();
            after_value();
            return of(array ? TokenKind::EndArray : TokenKind::EndObject);
        }
        case Expect::Done:
            // Only whitespace may follow the top-level value; once Done, each further call returns
            // End again.
            if (p_ != end_) fail();
            return of(TokenKind::End);
    }
    // Reached only for an Expect value outside the enum; fail() throws.
    fail();
}

// Reads one value starting at p_. A container only opens here, pushing its bracket and leaving
// expect_ for its first member; a scalar is read whole and then after_value() sets the state.
Token TextSource::value() {
    if (p_ >= end_) fail();
    auto literal = [&](std::string_view word) {
        // The whole word must be present and match byte for byte, so a cut-off word such as "nul"
        // at the end of the text fails without reading past end_.
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) fail();
        p_ += word.size();
        after_value();
    };
    Token t;
    switch (*p_) {
        case '{':
            ++p_;
            stack_.push_back('{');
            expect_ = Expect::KeyOrEnd;
            t.kind = TokenKind::BeginObject;
            return t;
        case '[':
            ++p_;
            stack_.push_back('[');
            expect_ = Expect::FirstOrEnd;
            t.kind = TokenKind::BeginArray;
            return t;
        case '"':
            t.kind = TokenKind::String;
            t.text = string();
            after_value();
            return t;
        case 't':
            literal("true");
            t.kind = TokenKind::Boolean;
            t.boolean = true;
            return t;
        case 'f':
            // t.boolean keeps its default of false.
            literal("false");
            t.kind = TokenKind::Boolean;
            return t;
        case 'n':
            literal("null");
            t.kind = TokenKind::Null;
            return t;
        default:
            // A number must start with '-' or a digit; '+', '.' and any other byte fail.
            if (*p_ == '-' || is_digit(*p_)) {
                t = number();
                after_value();
                return t;
            }
            fail();
    }
}

// Reads a member name and its ':' and leaves expect_ at Value. The key's text is valid only until
// the next token, since string() may return a view into scratch_.
Token TextSource::key() {
    if (p_ >= end_ || *p_ != '"') fail();
    Token t;
    t.kind = TokenKind::Key;
    t.text = string();
    // Whitespace is allowed between the key and the colon.
    skip_blanks();
    if (p_ >= end_ || *p_ != ':') fail();
    ++p_;
    expect_ = Expect::Value;
    return t;
}

// Scans the grammar first (optional '-', then '0' or a run of digits, optional fraction, optional
// exponent) and converts the scanned span afterwards. A leading '0' ends the integer part, so "01"
// reads only "0" and the '1' then fails in the following next().
Token TextSource::number() {
    const char* start = p_;
    const bool negative = *p_ == '-';
    if (negative) ++p_;
    // A lone '-' at the end of the text fails.
    if (p_ >= end_) fail();
    if (*p_ == '0') {
        ++p_;
    } else if (is_digit(*p_)) {
        while (p_ < end_ && is_digit(*p_)) ++p_;
    } else {
        fail();
    }
    bool integral = true;
    if (p_ < end_ && *p_ == '.') {
        ++p_;
        // A fraction needs at least one digit, so "1." fails.
        if (p_ >= end_ || !is_digit(*p_)) fail();
        while (p_ < end_ && is_digit(*p_)) ++p_;
        integral = false;
    }
    if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
        ++p_;
        if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
        // The exponent needs digits after its optional sign, so "1e" and "1e+" fail.
        if (p_ >= end_ || !is_digit(*p_)) fail();
        while (p_ < end_ && is_digit(*p_)) ++p_;
        integral = false;
    }
    Token t;
    if (integral) {
        // An integer that does not fit 64 bits is read as a double, as the nlohmann reader does.
        if (negative) {
            // start includes the '-' and from_chars accepts it; "-0" gives Integer 0, and a value
            // below INT64_MIN fails with result_out_of_range and falls through to the double path.
            std::int64_t v = 0;
            if (std::from_chars(start, p_, v).ec == std::errc()) {
                t.kind = TokenKind::Integer;
                t.integer = v;
                return t;
            }
        } else {
            // E.g. 18446744073709551616 (2^64) does not fit, so it falls through and is read as a
            // double.
            std::uint64_t v = 0;
            if (std::from_chars(start, p_, v).ec == std::errc()) {
                t.kind = TokenKind::Unsigned;
                t.unsigned_integer = v;
                return t;
            }
        }
    }
    t.kind = TokenKind::Float;
    // from_chars gives a correctly rounded double for a number in range. On result_out_of_range it
    // leaves no value and does not tell overflow from underflow, so the span is read again by
    // strtod_l, which gives an infinity or zero.
    const auto res = std::from_chars(start, p_, t.number);
    if (res.ec != std::errc() || res.ptr != p_) t.number = read_out_of_range(start, p_);
    // E.g. 1e400 becomes infinity here and fails, while 1e-400 becomes 0 and is kept.
    if (!std::isfinite(t.number)) fail();  // a number beyond the largest double is refused
    return t;
}

// Called with p_ on the opening quote; returns the unescaped contents with p_ past the closing
// quote. The first loop scans until the closing quote or the first backslash; only on a backslash
// are the bytes scanned so far copied into scratch_ and unescaping continues there.
std::string_view TextSource::string() {
    ++p_;  // the opening quote
    const char* start = p_;
    // all starts just after the quote and offsets into it are p_ - start, so sequence_length sees
    // the rest of the text when checking a multi-byte sequence.
    const std::string_view all(p_, static_cast<std::size_t>(end_ - p_));
    // Most strings have no escapes: they are handed out as a view into the text.
    for (;;) {
        if (p_ >= end_) fail();
        const unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            const std::string_view s(start, static_cast<std::size_t>(p_ - start));
            ++p_;
            return s;
        }
        if (c == '\\') break;
        // Raw bytes below 0x20 must be escaped in JSON strings, so they fail in both loops.
        if (c < 0x20) fail();
        // A byte from 0x80 up starts a multi-byte sequence, stepped over whole; a returned length
        // of 0 means it is not well-formed UTF-8 and fails.
        if (c >= 0x80) {
            std::size_t bad = 0;
            const std::size_t len = utf8::sequence_length(all, static_cast<std::size_t>(p_ - start), bad);
            if (len == 0) fail();
            p_ += len;
            continue;
        }
        ++p_;
    }
    // The result is now built in scratch_, starting with the escape-free prefix already scanned;
    // the view returned points into scratch_, so the next string with escapes overwrites it.
    scratch_.assign(start, p_);
    for (;;) {
        if (p_ >= end_) fail();
        const unsigned char c = static_cast<unsigned char>(*p_);
        if (c == '"') {
            ++p_;
            return scratch_;
        }
        if (c < 0x20) fail();
        if (c >= 0x80) {
            std::size_t bad = 0;
            const std::size_t len = utf8::sequence_length(all, static_cast<std::size_t>(p_ - start), bad);
            if (len == 0) fail();
            scratch_.append(p_, len);
            p_ += len;
            continue;
        }
        if (c != '\\') {
            scratch_ += static_cast<char>(c);
            ++p_;
            continue;
        }
        ++p_;
        if (p_ >= end_) fail();
        // e is the byte after the backslash; any escape letter other than those listed fails.
        const char e = *p_++;
        switch (e) {
            case '"': scratch_ += '"'; break;
            case '\\': scratch_ += '\\'; break;
            case '/': scratch_ += '/'; break;
            case 'b': scratch_ += '\b'; break;
            case 'f': scratch_ += '\f'; break;
            case 'n': scratch_ += '\n'; break;
            case 'r': scratch_ += '\r'; break;
            case 't': scratch_ += '\t'; break;
            case 'u': {
                // Reads exactly four hex digits of either case, failing if fewer than four bytes
                // remain or any is not hex.
                auto hex4 = [&]() -> std::uint32_t {
                    if (end_ - p_ < 4) fail();
                    std::uint32_t v = 0;
                    for (int k = 0; k < 4; ++k) {
                        const int h = hex_value(p_[k]);
                        if (h < 0) fail();
                        v = v * 16 + static_cast<std::uint32_t>(h);
                    }
                    p_ += 4;
                    return v;
                };
                std::uint32_t cp = hex4();
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    // A high surrogate must be followed by an escaped low surrogate.
                    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') fail();
                    p_ += 2;
                    const std::uint32_t low = hex4();
                    if (low < 0xDC00 || low > 0xDFFF) fail();
                    cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    // A low surrogate with no high surrogate before it fails.
                    fail();
                }
                append_code_point(scratch_, cp);
                break;
            }
            default:
                fail();
        }
    }
}

// Makes the token for one tree value and, for an array or object, pushes a frame so later next()
// calls walk its members. String and key texts point into the tree's own storage, so they stay
// valid as long as the tree. binary and discarded values give Other and push nothing, so skip() on
// them reads no further tokens.
Token TreeSource::start(const Json& v) {
    Token t;
    t.node = &v;
    switch (v.type()) {
        case Json::value_t::null:
            t.kind = TokenKind::Null;
            break;
        case Json::value_t::boolean:
            t.kind = TokenKind::Boolean;
            t.boolean = v.get<bool>();
            break;
        case Json::value_t::number_integer:
            t.kind = TokenKind::Integer;
            t.integer = v.get<std::int64_t>();
            break;
        case Json::value_t::number_unsigned:
            t.kind = TokenKind::Unsigned;
            t.unsigned_integer = v.get<std::uint64_t>();
            break;
        case Json::value_t::number_float:
            t.kind = TokenKind::Float;
            t.number = v.get<double>();
            break;
        case Json::value_t::string:
            t.kind = TokenKind::String;
            t.text = v.get_ref<const std::string&>();
            break;
        case Json::value_t::array:
            t.kind = TokenKind::BeginArray;
            stack_.push_back({&v, 0, false});
            break;
        case Json::value_t::object:
            t.kind = TokenKind::BeginObject;
            stack_.push_back({&v, 0, false});
            break;
        case Json::value_t::binary:
        case Json::value_t::discarded:
            t.kind = TokenKind::Other;
            break;
    }
    return t;
}

// The first call yields the root; after that each call continues the innermost open container from
// its frame. When the root is a scalar no frame is pushed, so the second call already returns End.
Token TreeSource::next() {
    if (!started_) {
        started_ = true;
        return start(*root_);
    }
    if (stack_.empty()) return of(TokenKind::End);
    Frame& f = stack_.back();
    if (f.node->is_array()) {
        const auto& items = f.node->get_ref<const Json::array_t&>();
        // f.index counts elements already started; it is advanced before start() pushes the
        // element's own frame on top.
        if (f.index < items.size()) return start(items[f.index++]);
        stack_.pop_back();
        return of(TokenKind::EndArray);
    }
    // Objects alternate: a Key token for the member at index, then on the next call that member's
    // value, with value_next telling which is due; index advances only when the value is started.
    // object_t iterators allow begin() + index to reach the member directly.
    const auto& members = f.node->get_ref<const Json::object_t&>();
    if (f.value_next) {
        f.value_next = false;
        return start((members.begin() + static_cast<std::ptrdiff_t>(f.index++))->second);
    }
    if (f.index < members.size()) {
        f.value_next = true;
        Token t;
        t.kind = TokenKind::Key;
        t.text = (members.begin() + static_cast<std::ptrdiff_t>(f.index))->first;
        return t;
    }
    stack_.pop_back();
    return of(TokenKind::EndObject);
}

// Counts bracket depth from 1 and reads tokens until the matching close brings it to 0, dropping
// everything in between. E.g. after the BeginArray of [[1],2] it reads BeginArray (2), 1, EndArray
// (1), 2, EndArray (0). A scalar first token is already the whole value, so nothing is read.
void skip(Source& source, const Token& first) {
    if (first.kind != TokenKind::BeginArray && first.kind != TokenKind::BeginObject) return;
    std::size_t depth = 1;
    while (depth > 0) {
        switch (source.next().kind) {
            case TokenKind::BeginArray:
            case TokenKind::BeginObject:
                ++depth;
                break;
            case TokenKind::EndArray:
            case TokenKind::EndObject:
                --depth;
                break;
            // End before the depth returns to zero means the value never closed; since both
            // sources keep returning End, the loop would otherwise never stop.
            case TokenKind::End:
                throw SyntaxError();
            default:
                break;
        }
    }
}

// Reads the whole text through TextSource and drops the tokens; only whether SyntaxError was
// thrown decides the answer. Other exception types are not caught here.
bool is_json(std::string_view text) {
    try {
        TextSource source(text);
        while (source.next().kind != TokenKind::End) {
        }
        return true;
    } catch (const SyntaxError&) {
        return false;
    }
}

// Runs nlohmann's SAX parser over the text with a handler that only keeps the error message, then
// shortens the quoted text at its end with cut_echo.
std::string syntax_error_text(std::string_view text) {
    ErrorOnly sax;
    Json::sax_parse(text.begin(), text.end(), &sax);
    if (sax.message.empty()) return "invalid JSON text";
    // The message ends with the text read last, which may be long: "...; last read: '<text>'" or
    // "number overflow parsing '<text>'".
    std::string& m = sax.message;
    // Only the first lead found is used; the span replaced runs from just after the lead to just
    // before the final quote, e.g. "abc" in "last read: 'abc'".
    for (const std::string_view lead : {std::string_view("last read: '"), std::string_view("parsing '")}) {
        const auto at = m.find(lead);
        // The size test ensures at least the closing quote follows the lead, so the length
        // m.size() - 1 - from below cannot wrap around.
        if (at == std::string::npos || m.size() < at + lead.size() + 1 || m.back() != '\'') continue;
        const std::size_t from = at + lead.size();
        const std::string echoed = cut_echo(std::string_view(m).substr(from, m.size() - 1 - from));
        m.replace(from, m.size() - 1 - from, echoed);
        break;
    }
    return m;
}

}  // namespace orlune::json

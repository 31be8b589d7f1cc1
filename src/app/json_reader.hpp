#pragma once
// Reading JSON as a stream of tokens, so that long argument lists are decoded straight into
// records without a document tree. Two sources give the same tokens: JSON text (checked as it is
// read, in one pass) and a document tree (json::parse).
//
// The text reader accepts exactly RFC 8259 JSON as the nlohmann reader does: an optional UTF-8
// byte-order mark, no comments, no trailing text, strings of well-formed UTF-8 with the standard
// escapes (surrogate pairs matched). Numbers get the same kinds: a number without fraction or
// exponent is a negative (Integer) or non-negative (Unsigned) 64-bit integer when it fits, any
// other number is a double (correctly rounded; a number too small for a double is zero, one too
// large for it is refused).
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace orlune {

using Json = nlohmann::ordered_json;

namespace json {

enum class TokenKind : std::uint8_t {
    Null,
    Boolean,
    Integer,   // negative integer (or -0)
    Unsigned,  // non-negative integer
    Float,
    String,
    BeginArray,
    EndArray,
    BeginObject,
    Key,
    EndObject,
    End,    // the text (or tree) is finished
    Other,  // a tree value with no JSON text form (binary)
};

struct Token {
    TokenKind kind = TokenKind::End;
    bool boolean = false;
    std::int64_t integer = 0;   // Integer
    std::uint64_t unsigned_integer = 0;  // Unsigned
    double number = 0.0;        // Float
    std::string_view text;      // String and Key, unescaped; valid until the next token is read
    const Json* node = nullptr;  // tree sources: the value this token starts
};

// The text is not JSON. The message comes from syntax_error_text().
class SyntaxError : public std::runtime_error {
public:
    SyntaxError() : std::runtime_error("JSON syntax error") {}
};

class Source {
public:
    virtual ~Source() = default;
    // The next token. After a value's last token the reader stands before the next value, key or
    // closing bracket. Text sources throw SyntaxError where the text stops being JSON.
    virtual Token next() = 0;
};

// Tokens of JSON text, checked as they are read. The text must outlive the source.
class TextSource final : public Source {
public:
    explicit TextSource(std::string_view text);
    Token next() override;

private:
    enum class Expect : std::uint8_t { Value, FirstOrEnd, KeyOrEnd, CommaOrEnd, Done };

    Token value();
    Token key();
    Token number();
    std::string_view string();
    void after_value() { expect_ = stack_.empty() ? Expect::Done : Expect::CommaOrEnd; }
    void skip_blanks() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    [[noreturn]] static void fail() { throw SyntaxError(); }

    const char* p_;
    const char* end_;
    std::vector<char> stack_;  // '[' or '{' for each open container
    Expect expect_ = Expect::Value;
    std::string scratch_;  // unescaped text of a string with escapes
};

// Tokens of a document tree, in the order the text would give them. Keys that the tree repeats
// (json::parse keeps them) come out repeated.
class TreeSource final : public Source {
public:
    explicit TreeSource(const Json& root) : root_(&root) {}
    Token next() override;

private:
    struct Frame {
        const Json* node;
        std::size_t index;
        bool value_next;  // objects: the value of the key just given comes next
    };
    Token start(const Json& v);

    const Json* root_;
    bool started_ = false;
    std::vector<Frame> stack_;
};

// Reads the rest of a value whose first token is `first` (nothing more for a scalar).
void skip(Source& source, const Token& first);

// The reader's message for text that is not JSON (nlohmann's wording, echoed text cut to a
// readable length); empty when the text is JSON.
std::string syntax_error_text(std::string_view text);

// Whether the whole text is JSON.
bool is_json(std::string_view text);

}  // namespace json
}  // namespace orlune

// The JSON reader: what text it accepts (the same as the nlohmann reader), the values it gives,
// and argument reading straight from the text: precedence of faults, repeated keys, echo cuts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "app/json.hpp"

namespace orlune {
namespace {

std::string reference_reason(std::string_view text) {
    try {
        [[maybe_unused]] const auto parsed = nlohmann::ordered_json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        return e.what();
    }
    return "";
}

// Texts at the edges of the grammar, valid and not.
const std::vector<std::string> kCorpus = {
    "0", "-0", "1", "-1", "01", "-", "1.", ".5", "1.5", "1e5", "1E+5", "1e-5", "1e", "1e+", "-0.0e-0", "+1",
    "18446744073709551615", "18446744073709551616", "-9223372036854775808", "-9223372036854775809",
    "1e400", "-1e400", "1e-400", "123456789012345678901234567890",
    "true", "false", "null", "tru", "nul", "True", "NaN", "Infinity",
    "\"\"", "\"a\"", "\"\\u0000\"", "\"\\u00e9\"", "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\\ude00\"",
    "\"\\ud83d\\u0041\"", "\"\\x\"", "\"\\u12\"", "\"\\uZZZZ\"", "\"a\nb\"", "\"a\tb\"", "\"\x7f\"",
    "\"\xc3\xa9\"", "\"\xc3\"", "\"\xc0\x80\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"", "\"\xe4\xb8\xad\"",
    "\"\xff\"", "\"\\/\"", "\"unterminated",
    "[]", "[1,]", "[,1]", "[1 2]", "[[[]]]", "[1,[2,[3]]]", "[", "]", "{}", "{,}", "{\"a\":1}", "{\"a\"1}",
    "{\"a\":1,}", "{\"a\":1 \"b\":2}", "{1:2}", "{\"a\":}", "{\"a\":1,\"a\":2}", "{\"a\":[{\"b\":null}]}",
    "", " ", " 1 ", "1 2", "[] []", "{}x", "\xef\xbb\xbf[1]", "\xef\xbb[1]", "\xef\xbb\xbf", " \xef\xbb\xbf[]",
    std::string("[1,\0]", 5), "[1]\n\t\r ", "/*c*/1", "[1e5,-2.5E-3,0.0]",
    std::string(10000, '[') + std::string(10000, ']'),
};

TEST(JsonReader, AcceptsExactlyWhatTheNlohmannReaderAccepts) {
    for (const std::string& text : kCorpus)
        EXPECT_EQ(json::is_json(text), nlohmann::ordered_json::accept(text)) << text;

    // Mutations of a document that uses every kind of value.
    const std::string seed =
        R"({"a":[1,-2,3.5e-3,true,false,null,"x\u00e9\"\\y"],"b":{"c":"中文","d":[[],{}]},"e":-0.0})";
    const std::string alphabet = "{}[],:\"\\-+.eE0123456789tfnulra \n\xc3\xa9\xed\xa0\x80";
    std::mt19937 rng(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text = seed;
        const int edits = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < edits; ++k) {
            const std::size_t at = rng() % (text.size() + 1);
            const char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
                case 0: text.insert(at, 1, c); break;
                case 1: if (at < text.size()) text.erase(at, 1); break;
                default: if (at < text.size()) text[at] = c; break;
            }
        }
        ASSERT_EQ(json::is_json(text), nlohmann::ordered_json::accept(text)) << text;
    }
}

TEST(JsonReader, ValuesAndKindsMatchTheNlohmannReader) {
    for (const std::string& text : kCorpus) {
        if (!nlohmann::ordered_json::accept(text) || text.find("\"a\":1,\"a\"") != std::string::npos) continue;
        const Json expected = nlohmann::ordered_json::parse(text);
        const Json got = json::parse(text);
        EXPECT_EQ(got, expected) << text;
        EXPECT_EQ(got.type(), expected.type()) << text;
        if (got.is_number_float()) {
            EXPECT_EQ(std::signbit(got.get<double>()), std::signbit(expected.get<double>())) << text;
        }
    }
    // A negative zero written as an integer is the integer 0, as a float it keeps its sign.
    EXPECT_TRUE(json::parse("-0").is_number_integer());
    EXPECT_TRUE(std::signbit(json::parse("-0.0").get<double>()));
    // Too large for 64 bits: a double.
    EXPECT_EQ(json::parse("18446744073709551616").get<double>(), 18446744073709551616.0);
    EXPECT_EQ(json::parse("1e-400").get<double>(), 0.0);
}

TEST(JsonReader, SyntaxErrorsKeepTheReadersWordingWithEchoesCut) {
    for (const char* text : {"{\"a\":tru}", "[1,]", "", "{\"a\" 1}", "\"\\ud83d\""})
        EXPECT_EQ(json::syntax_error_text(text), reference_reason(text)) << text;

    // A 100 KB number that breaks off comes back cut, not whole.
    const std::string number = "[1." + std::string(100000, '5') + "e]";
    const std::string reason = json::syntax_error_text(number);
    EXPECT_LT(reason.size(), 300u) << reason;
    EXPECT_NE(reason.find("last read: '1.555"), std::string::npos) << reason;
    EXPECT_NE(reason.find("\xE2\x80\xA6'"), std::string::npos) << reason;
    // So does a 100 KB number that is too large for a double.
    const std::string overflow = json::syntax_error_text("[1" + std::string(100000, '0') + "]");
    EXPECT_LT(overflow.size(), 300u) << overflow;
    EXPECT_NE(overflow.find("number overflow parsing '10000"), std::string::npos) << overflow;
}

TEST(JsonTree, RepeatedKeysAreKeptSoReadersCanRefuseThem) {
    const Json v = json::parse(R"({"a":1,"b":2,"a":3})");
    EXPECT_EQ(v.size(), 3u);
    EXPECT_EQ(*json::member(v, "b"), 2);
    EXPECT_EQ(json::member(v, "c"), nullptr);
    try {
        json::member(v, "a");
        ADD_FAILURE() << "a repeated key was accepted";
    } catch (const DecodeError& e) {
        EXPECT_STREQ(e.what(), "duplicate field `a`");
    }
}

// Argument reading straight from the text.
std::string fault(const std::string& payload) {
    try {
        CommandArgs("cmd", Payload::json(payload)).get<std::vector<std::int32_t>>("list");
    } catch (const InvalidArgs& e) {
        return e.what();
    }
    return "(read)";
}

TEST(CommandArgsText, FaultsInTheirOrder) {
    const std::string p = "invalid args `list` for command `cmd`: ";
    const struct {
        std::string payload;
        std::string text;
    } cases[] = {
        {R"({"list":[1,2]})", "(read)"},
        {R"({"list":[1,2],"other":{"x":[1,"y"]}})", "(read)"},
        // Text that is not JSON wins over everything, wherever it is.
        {R"({"list":["a"],"x":tru})", p + reference_reason(R"({"list":["a"],"x":tru})")},
        {R"({"list":[1],"list":[2],})", p + reference_reason(R"({"list":[1],"list":[2],})")},
        {R"([1,2)", p + reference_reason("[1,2")},
        // Then a payload that is no object, or lacks the key.
        {R"([1,2])", p + "command cmd missing required key list"},
        {R"({"List":[1]})", p + "command cmd missing required key list"},
        // Then the value's own fault, then a repeat of the key.
        {R"({"list":[1,"a"],"list":[2]})", p + "invalid type: string \"a\", expected i32"},
        {R"({"list":[1],"list":[2]})", p + "duplicate field `list`"},
        // Keys the command does not read may repeat; they are skipped.
        {R"({"x":1,"list":[3],"x":2})", "(read)"},
        // No key is special: a control character in a key is just a key.
        {"{\"\\u0001duplicate-key\":1,\"list\":[3]}", "(read)"},
        {"{\"list\":[3],\"\\u0001duplicate-key\":1,\"\\u0001duplicate-key\":2}", "(read)"},
        // An escaped key is compared unescaped.
        {R"({"l\u0069st":[1,2]})", "(read)"},
    };
    for (const auto& c : cases) EXPECT_EQ(fault(c.payload), c.text) << c.payload;
}

TEST(CommandArgsText, TreeAndTextReadTheSame) {
    // get() reads the text, raw() a tree; both refuse a repeated key.
    const CommandArgs args("cmd", Payload::json(R"({"a":"x","b":1,"b":2})"));
    EXPECT_EQ(args.get<std::string>("a"), "x");
    EXPECT_EQ(args.raw("a"), "x");
    EXPECT_EQ(*args.find("a"), "x");
    EXPECT_EQ(args.find("c"), nullptr);
    for (auto read : {+[](const CommandArgs& a) { a.get<std::int32_t>("b"); },
                      +[](const CommandArgs& a) { a.raw("b"); }, +[](const CommandArgs& a) { a.find("b"); }}) {
        try {
            read(args);
            ADD_FAILURE() << "a repeated key was accepted";
        } catch (const InvalidArgs& e) {
            EXPECT_STREQ(e.what(), "invalid args `b` for command `cmd`: duplicate field `b`");
        }
    }
}

TEST(CommandArgsText, EchoedValuesAreCut) {
    const std::string long_text(100000, 'x');
    const std::string reason = fault(R"({"list":[")" + long_text + R"("]})");
    EXPECT_LT(reason.size(), 200u);
    EXPECT_EQ(reason, "invalid args `list` for command `cmd`: invalid type: string \"" + std::string(64, 'x') +
                          "\xE2\x80\xA6\", expected i32");
    // A cut never splits a character.
    std::string han;
    for (int i = 0; i < 40; ++i) han += "\xE4\xB8\xAD";
    const std::string cut = fault(R"({"list":[")" + han + R"("]})");
    EXPECT_NE(cut.find(std::string(han, 0, 63) + "\xE2\x80\xA6"), std::string::npos) << cut;
}

}  // namespace
}  // namespace orlune

// The reply writer: the same text as the JSON library for the same value (apart from number
// layout), escaping, UTF-8 handling, and the finished text as a reply or on its own.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "app/json_writer.hpp"

namespace orlune {
namespace {

// The chain builds one object, and the writer adds every comma and colon itself. An empty optional
// and a NaN both come out as null, 2.0 keeps its ".0", and 1e300 and 1e-7 are written in exponent
// form.
TEST(JsonWriter, WritesRecordsCompactlyInTheOrderGiven) {
    JsonWriter w;
    w.begin_object()
        .field("name", "x")
        .field("n", std::int32_t{-3})
        .field("u", std::uint64_t{18446744073709551615u})
        .field("ok", true)
        .field("none", std::optional<double>{})
        .field("some", std::optional<double>{2.5})
        .field("list", std::vector<double>{1.5, std::nan(""), 0.1, 1e300, 2.0, 1e-7})
        .key("empty")
        .begin_array()
        .end_array()
        .key("nested")
        .begin_array()
        .begin_object()
        .end_object()
        .null()
        .end_array()
        .end_object();
    EXPECT_EQ(w.text(),
              R"({"name":"x","n":-3,"u":18446744073709551615,"ok":true,"none":null,"some":2.5,)"
              R"("list":[1.5,null,0.1,1e300,2.0,1e-7],"empty":[],"nested":[{},null]})");
}

TEST(JsonWriter, TreeValuesAsTheJsonLibraryWritesThemSaveNumberLayout) {
    // The value has escapes, a control character, DEL and a non-ASCII character but no number
    // whose layout could differ, so the writer's text must match dump() byte for byte.
    const Json v = Json::parse(R"({"a":[1,-2,{"b":"c\"\\\n\u0001\u007f中"}],"d":null,"e":false,"f":0.5})");
    JsonWriter w;
    w.value(v);
    EXPECT_EQ(w.text(), v.dump());
}

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
    const struct {
        std::string text;
        std::string json;
    } cases[] = {
        {"plain", R"("plain")"},
        {"q\"b\\s/", R"("q\"b\\s/")"},
        {"\b\f\n\r\t", R"("\b\f\n\r\t")"},
        {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
        {"\x7f", "\"\x7f\""},
        {"中文 é \xF0\x9F\x98\x80", "\"中文 é \xF0\x9F\x98\x80\""},
        {"\xE2\x80\xA8", "\"\xE2\x80\xA8\""},
    };
    // Each case is checked against both the literal text and the library's dump. Only the quote,
    // the backslash and bytes below 0x20 are escaped; slash, DEL, multibyte UTF-8 and U+2028 pass
    // through unchanged.
    for (const auto& c : cases) {
        std::string out;
        append_json_string(out, c.text);
        EXPECT_EQ(out, c.json);
        EXPECT_EQ(out, Json(c.text).dump());
    }
}

TEST(JsonWriter, InvalidUtf8FailsOrIsReplaced) {
    const struct {
        std::string text;
        std::string replaced;
    } cases[] = {
        {"a\xFF" "b", "\"a\xEF\xBF\xBD" "b\""},
        {"\xC3", "\"\xEF\xBF\xBD\""},                                     // cut short at the end
        {"\xE4\xB8" "x", "\"\xEF\xBF\xBD" "x\""},                         // one mark for the broken sequence
        {"\xC0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},                     // overlong: no valid start
        {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},     // a surrogate
    };
    // Replace turns each broken piece into U+FFFD, and the default mode throws EncodeError on the
    // same text. The overlong C0 80 gives two marks because neither byte can start a valid
    // sequence.
    for (const auto& c : cases) {
        std::string out;
        append_json_string(out, c.text, InvalidUtf8::Replace);
        EXPECT_EQ(out, c.replaced);
        std::string strict;
        EXPECT_THROW(append_json_string(strict, c.text), EncodeError);
    }
    // Reply::value reports bad UTF-8 as a failed reply instead of throwing. Its body names the
    // byte and its index, which is 4 because "bad " comes before 0xFF.
    const Reply failed = Reply::value(Json("bad \xFF byte"));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.body, "invalid UTF-8 byte at index 4: 0xff");
}

TEST(JsonWriter, ReplyAndTakeGiveTheWrittenTextAlone) {
    JsonWriter w;
    w.begin_array().value(1e-7).value("a").end_array();
    // reply() and take() are called on an rvalue, so the writer is spent afterwards and must not
    // be used again.
    const Reply r = std::move(w).reply();
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.body, R"([1e-7,"a"])");

    JsonWriter plain;
    // byte_array writes each byte as an unsigned number from 0 to 255, so the last byte comes out
    // as 255 and not as a negative value.
    plain.byte_array(std::string("\x00\x09\x0a\x63\x64\xff", 6));
    EXPECT_EQ(std::move(plain).take(), "[0,9,10,99,100,255]");
}

TEST(JsonWriter, GrowsPastItsFirstGuess) {
    JsonWriter w;
    // A 4-byte reserve is far below the roughly 150 KB written, so the buffer must grow many times
    // and still keep the text whole and in order.
    w.reserve(4);
    w.begin_array();
    std::string expected = "[";
    for (int i = 0; i < 20000; ++i) {
        w.value(static_cast<double>(i) + 0.5);
        expected += (i ? "," : "") + std::to_string(i) + ".5";
    }
    w.end_array();
    expected += "]";
    EXPECT_EQ(w.text(), expected);
}

}  // namespace
}  // namespace orlune

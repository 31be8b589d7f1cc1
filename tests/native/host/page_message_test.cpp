/*
 * Checks parse_page_message against the page's text messages. A message is a decimal id line, a
 * kind line ("j" for a JSON body, "b" for base64 bytes), a name line holding a JSON string, and
 * then the body, which keeps any further newlines. A failed parse gives an error text, plus the id
 * whenever the first line held a valid one, so the fault can still be answered to that id.
 * decode_base64 is checked against the standard vectors.
 */
#include <gtest/gtest.h>

#include "host/core/page_message.hpp"

using orlune::Payload;
using orlune::host::decode_base64;
using orlune::host::parse_page_message;

TEST(PageMessage, ReadsIdNameAndJsonBodyUntouched) {
    // Only the first three newlines split the message; the body's own newline and its escaped \n
    // reach payload.data unchanged.
    const auto parsed = parse_page_message("42\nj\n\"write_file\"\n{\"path\":\"/a\\nb\",\n\"contents\":[1]}");
    ASSERT_TRUE(parsed.message) << parsed.error;
    EXPECT_EQ(parsed.message->id, 42u);
    EXPECT_EQ(parsed.message->name, "write_file");
    EXPECT_EQ(parsed.message->payload.kind, Payload::Kind::Json);
    EXPECT_EQ(parsed.message->payload.data, "{\"path\":\"/a\\nb\",\n\"contents\":[1]}");
}

TEST(PageMessage, NameIsTheDecodedJsonStringExactlyAsSent) {
    // Trailing blank and escapes survive: the dispatcher must see the name as the page wrote it.
    const auto parsed = parse_page_message("1\nj\n\"Write_File \\u00e9\\\"\"\n{}");
    ASSERT_TRUE(parsed.message) << parsed.error;
    EXPECT_EQ(parsed.message->name, "Write_File \xC3\xA9\"");
}

TEST(PageMessage, BytesBodyIsBase64Decoded) {
    const auto parsed = parse_page_message("7\nb\n\"read_file_bytes\"\nAP8Kgw==");
    ASSERT_TRUE(parsed.message) << parsed.error;
    EXPECT_EQ(parsed.message->payload.kind, Payload::Kind::Bytes);
    EXPECT_EQ(parsed.message->payload.data, std::string("\x00\xff\x0a\x83", 4));
}

TEST(PageMessage, FaultsKeepTheIdWhenItCouldBeRead) {
    struct Case {
        const char* text;
        bool has_id;
    };
    // The id line must be plain digits, with no sign, blank or emptiness, and must fit a
    // JavaScript safe integer. Faults found after a good id line keep id 3.
    const Case cases[] = {
        {"", false},
        {"abc\nj\n\"x\"\n{}", false},
        {"-1\nj\n\"x\"\n{}", false},
        {"\nj\n\"x\"\n{}", false},
        {"9007199254740993\nj\n\"x\"\n{}", false},  // beyond a JavaScript integer
        {"12 \nj\n\"x\"\n{}", false},
        {"3\nx\n\"x\"\n{}", true},   // unknown kind
        {"3\nj\nx\n{}", true},       // name not JSON
        {"3\nj\n5\n{}", true},       // name not a string
        {"3\nj\n\"x\"", true},       // no body line
        {"3\nb\n\"x\"\n@@@@", true},  // not base64
    };
    for (const Case& c : cases) {
        const auto parsed = parse_page_message(c.text);
        EXPECT_FALSE(parsed.message) << c.text;
        EXPECT_FALSE(parsed.error.empty()) << c.text;
        EXPECT_EQ(parsed.id.has_value(), c.has_id) << c.text;
        if (c.has_id) {
            EXPECT_EQ(*parsed.id, 3u);
        }
    }
}

TEST(PageMessage, EmptyBodyIsKept) {
    const auto parsed = parse_page_message("5\nj\n\"x\"\n");
    // A body line that is present but empty gives an empty payload, whereas a missing body line
    // fails.
    ASSERT_TRUE(parsed.message);
    EXPECT_EQ(parsed.message->payload.data, "");
}

TEST(Base64, StandardVectorsWithAndWithoutPadding) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""},         {"Zg==", "f"},     {"Zm8=", "fo"},      {"Zm9v", "foo"},
        {"Zm9vYg==", "foob"}, {"Zm9vYmE=", "fooba"}, {"Zm9vYmFy", "foobar"}, {"Zm9vYg", "foob"},
    };
    for (auto [in, out] : cases) {
        auto decoded = decode_base64(in);
        ASSERT_TRUE(decoded) << in;
        EXPECT_EQ(*decoded, out) << in;
    }
    // Padding is optional, but a lone leftover character, a newline or a URL-safe "-" is rejected.
    EXPECT_FALSE(decode_base64("Z"));
    EXPECT_FALSE(decode_base64("Zm9v\n"));
    EXPECT_FALSE(decode_base64("Zm-v"));
}

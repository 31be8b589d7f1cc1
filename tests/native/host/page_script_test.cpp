/*
 * Checks the scripts the host runs in the page. prepare_reply turns a Reply into an envelope,
 * reply_script wraps that envelope in a call to the page bridge's reply function, and event_script
 * wraps an event message. Each test parses the script back and confirms that values and failure
 * texts arrive as encoded JSON data, never as script source, and that invalid UTF-8 is replaced.
 * Every reply prepared here gets an empty token.
 */
#include <gtest/gtest.h>

#include <set>

#include "host/core/page_script.hpp"
#include "host/core/reply_envelope.hpp"

using orlune::Json;
using orlune::Reply;
using namespace orlune::host;

namespace {

// Every reply or event script begins with one of these prefixes. The && means the call does
// nothing when the page has no bridge.
constexpr std::string_view kReplyCall = "window.__ORLUNE_IPC__&&window.__ORLUNE_IPC__.reply(";
constexpr std::string_view kEventCall = "window.__ORLUNE_IPC__&&window.__ORLUNE_IPC__.event(JSON.parse(";

// The envelope passed to the page's reply function by a reply script.
Json reply_envelope_of(const std::string& script) {
    EXPECT_TRUE(script.starts_with(kReplyCall)) << script.substr(0, 80);
    EXPECT_TRUE(script.ends_with(")"));
    // Each script must be a single line.
    EXPECT_EQ(script.find('\n'), std::string::npos);
    // Cuts off the prefix and the final ")" and parses the envelope that remains.
    return Json::parse(script.substr(kReplyCall.size(), script.size() - kReplyCall.size() - 1));
}

std::set<std::string> keys(const Json& object) {
    std::set<std::string> out;
    for (const auto& [k, v] : object.items()) out.insert(k);
    return out;
}

}  // namespace

TEST(ReplyEnvelope, ASmallValueTravelsAsItsOwnTextInAnEnvelopeOfFixedKeys) {
    ReplyStore store;
    // The value's text, byte for byte, is what the page parses: keys such as "__proto__" stay keys.
    const std::string values[] = {
        R"([{"name":"a.csv","headers":["__proto__","x"],"data":[{"__proto__":1,"x":2},{"__proto__":null,"x":3}]}])",
        R"({"__proto__":{"polluted":true},"constructor":{"prototype":{}},"a":[-0.0,1e308,5e-324]})",
        R"("\")); alert(1); ((\"")",
        "\"</script>\xE2\x80\xA8\xE2\x80\xA9\\u0000\"",
        "null",
        "true",
        "[]",
    };
    for (const std::string& value : values) {
        // json_text holds the value's own JSON text. The envelope carries that text as a string
        // under "json", so the page parses it itself and keys such as "__proto__" stay plain data.
        const PreparedReply ready = prepare_reply(9, Reply::json_text(value), store);
        EXPECT_TRUE(ready.token.empty());
        const Json env = reply_envelope_of(reply_script(ready.envelope));
        EXPECT_EQ(keys(env), (std::set<std::string>{"id", "ok", "json"})) << value;
        EXPECT_EQ(env["id"], 9);
        EXPECT_EQ(env["ok"], true);
        EXPECT_EQ(env["json"], value);
    }
    // A command with no value text answers null.
    EXPECT_EQ(reply_envelope_of(reply_script(prepare_reply(1, Reply::json_text(""), store).envelope))["json"], "null");
    // Invalid UTF-8 in a value's text is replaced, never pasted.
    EXPECT_EQ(reply_envelope_of(reply_script(prepare_reply(3, Reply::json_text("\"a\xFF\""), store).envelope))["json"],
              "\"a\xEF\xBF\xBD\"");
}

TEST(ReplyEnvelope, FailureTextIsEncodedNeverPasted) {
    ReplyStore store;
    const std::string texts[] = {
        "写入文件失败: No such file or directory (os error 2)",
        "\"); alert(1); (\"",
        "</script><script>alert(1)</script>",
        "line\nbreak\r\ttab \\ backslash",
        "\xE2\x80\xA8 separators \xE2\x80\xA9",
        std::string(kPageReplyLimits.large + 10, 'e'),  // a long failure is never fetched
    };
    for (const std::string& text : texts) {
        const PreparedReply ready = prepare_reply(3, Reply::failure(text), store);
        // Even a failure longer than kPageReplyLimits.large gets no token and stays inside the
        // envelope.
        EXPECT_TRUE(ready.token.empty());
        const Json env = reply_envelope_of(reply_script(ready.envelope));
        EXPECT_EQ(keys(env), (std::set<std::string>{"id", "ok", "error"}));
        EXPECT_EQ(env["id"], 3);
        EXPECT_EQ(env["ok"], false);
        EXPECT_EQ(env["error"], text);
    }
    const Json env = reply_envelope_of(reply_script(prepare_reply(4, Reply::failure("bad \xFF byte"), store).envelope));
    EXPECT_EQ(env["error"], "bad \xEF\xBF\xBD byte");
}

TEST(EventScript, TheMessageGoesToThePageAsAJsonStringItParses) {
    const auto message_of = [](const std::string& script) {
        EXPECT_TRUE(script.starts_with(kEventCall)) << script;
        EXPECT_TRUE(script.ends_with("))"));
        EXPECT_EQ(script.find('\n'), std::string::npos);
        // The event message is encoded twice: it is a JSON string literal that the page hands to
        // JSON.parse. So this drops the prefix and the closing "))", then parses twice.
        const Json text = Json::parse(script.substr(kEventCall.size(), script.size() - kEventCall.size() - 2));
        EXPECT_TRUE(text.is_string());
        return Json::parse(text.get<std::string>());
    };
    const Json payloads[] = {
        {{"paths", {"/tmp/a \"b\").xlsx"}}, {"position", {{"x", 3}, {"y", 4}}}},
        {{"__proto__", {{"polluted", true}}}, {"k", "\xE2\x80\xA8</script>"}},
        nullptr,
    };
    for (const Json& payload : payloads) {
        const Json message = message_of(event_script("orlune://drag-drop", 12, payload));
        // The message has exactly the keys event, id and payload, with the payload unchanged, a
        // null payload included.
        EXPECT_EQ(message, (Json{{"event", "orlune://drag-drop"}, {"id", 12}, {"payload", payload}}));
    }
}

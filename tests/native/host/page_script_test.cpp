#include <gtest/gtest.h>

#include "app/json_writer.hpp"
#include "host/core/page_script.hpp"

using orlune::Json;
using orlune::Reply;
using orlune::host::event_script;
using orlune::host::reply_script;

namespace {

orlune::host::ReplyStore store;

// The envelope passed to the page function: everything between the call's "(" and the final ")".
Json envelope(const std::string& script, const std::string& call) {
    const auto start = script.find(call + "(");
    EXPECT_NE(start, std::string::npos) << script;
    EXPECT_EQ(script.back(), ')');
    const auto from = start + call.size() + 1;
    return Json::parse(script.substr(from, script.size() - from - 1));
}

}  // namespace

TEST(ReplyScript, SuccessEmbedsTheEncodedValue) {
    const std::string script = reply_script(9, Reply::value(Json{{"b", 1}, {"a", nullptr}}), store);
    EXPECT_EQ(script,
              "window.__ORLUNE_IPC__&&window.__ORLUNE_IPC__.reply({\"id\":9,\"ok\":true,\"value\":{\"b\":1,\"a\":null}})");
    EXPECT_EQ(envelope(reply_script(1, Reply::null(), store), "window.__ORLUNE_IPC__.reply")["value"], nullptr);
}

TEST(ReplyScript, FailureTextIsEncodedNeverPasted) {
    const std::string texts[] = {
        "写入文件失败: No such file or directory (os error 2)",
        "\"); alert(1); (\"",
        "</script><script>alert(1)</script>",
        "line\nbreak\r\ttab \\ backslash",
        "\xE2\x80\xA8 separators \xE2\x80\xA9",
    };
    for (const std::string& text : texts) {
        const std::string script = reply_script(3, Reply::failure(text), store);
        const Json env = envelope(script, "window.__ORLUNE_IPC__.reply");
        EXPECT_EQ(env["id"], 3);
        EXPECT_EQ(env["ok"], false);
        EXPECT_EQ(env["error"], text);
        EXPECT_EQ(script.find('\n'), std::string::npos);
    }
}

TEST(ReplyScript, InvalidUtf8InAFailureTextStillGivesAReply) {
    const std::string script = reply_script(4, Reply::failure("bad \xFF byte"), store);
    const Json env = envelope(script, "window.__ORLUNE_IPC__.reply");
    EXPECT_EQ(env["error"], "bad \xEF\xBF\xBD byte");
}

TEST(EventScript, CarriesEventListenerAndPayload) {
    Json payload = {{"paths", {"/tmp/a \"b\".xlsx"}}, {"position", {{"x", 3}, {"y", 4}}}};
    const Json env = envelope(event_script("orlune://drag-drop", 12, payload), "window.__ORLUNE_IPC__.event");
    EXPECT_EQ(env["event"], "orlune://drag-drop");
    EXPECT_EQ(env["id"], 12);
    EXPECT_EQ(env["payload"], payload);
    EXPECT_EQ(envelope(event_script("orlune://drag-leave", 1, nullptr), "window.__ORLUNE_IPC__.event")["payload"],
              nullptr);
}

TEST(ReplyScript, AReplyWithRoomGetsItsHeadInPlace) {
    for (std::uint64_t id : {std::uint64_t{0}, std::uint64_t{9007199254740992ULL}}) {
        orlune::JsonWriter w(orlune::host::kReplyRoom);
        w.begin_object().field("v", 1e-7).end_object();
        Reply reply = std::move(w).reply();
        reply.body.reserve(reply.body.size() + 2);
        const char* buffer = reply.body.data();
        const std::string script = reply_script(id, std::move(reply), store);
        // The same script as without room, after blanks; built in the reply's own buffer.
        const std::string expected = reply_script(id, Reply::json_text(R"({"v":1e-7})"), store);
        ASSERT_GE(script.size(), expected.size());
        EXPECT_EQ(script.substr(script.size() - expected.size()), expected);
        EXPECT_EQ(script.find_first_not_of(' '), script.size() - expected.size());
        EXPECT_EQ(script.data(), buffer);
        EXPECT_EQ(envelope(script, "window.__ORLUNE_IPC__.reply")["value"]["v"], 1e-7);
    }
}

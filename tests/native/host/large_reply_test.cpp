/*
 * Covers how a large JSON reply reaches the page. reply_cuts splits the text into ranges counted
 * in UTF-16 units, and ReplyStore keeps a text under a random token until one take removes it.
 * prepare_reply puts a small text inline in the envelope, or stores a large one and sends its
 * fetch path with the cuts. serve_app_request answers that path. rebuild replays cuts and must
 * give what a direct parse gives, including for replies prepared by threads sharing one store.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "app/json.hpp"
#include "app/json_writer.hpp"
#include "host/core/app_context.hpp"
#include "host/core/reply_cuts.hpp"
#include "host/core/reply_envelope.hpp"
#include "host/core/reply_store.hpp"

using orlune::Json;
using orlune::Reply;
using namespace orlune::host;

namespace {

// Byte offset of every UTF-16 unit offset of a UTF-8 text (npos inside a surrogate pair).
std::vector<std::size_t> unit_to_byte(const std::string& text) {
    // Continuation bytes (10xxxxxx) are skipped, so there is one entry per character start. A lead
    // byte of 0xF0 or above starts a four-byte character, which takes two UTF-16 units, so it gets
    // an extra npos entry. For example, "a😀" gives [0, 1, npos, 5].
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b & 0xC0) == 0x80) continue;
        at.push_back(i);
        if (b >= 0xF0) at.push_back(std::string::npos);
    }
    // The final entry maps the end offset, so a range may end at the text's length.
    at.push_back(text.size());
    return at;
}

// What the page does with the cuts, with nlohmann's parser in place of JSON.parse.
Json rebuild(const std::string& text, const std::vector<Cut>& cuts, std::size_t piece) {
    const auto at = unit_to_byte(text);
    // slice maps a unit range to a byte substring and checks that neither end falls inside a
    // surrogate pair.
    auto slice = [&](std::size_t a, std::size_t b) {
        EXPECT_LE(a, b);
        EXPECT_LT(b, at.size());
        EXPECT_NE(at[a], std::string::npos);
        EXPECT_NE(at[b], std::string::npos);
        return text.substr(at[a], at[b] - at[a]);
    };
    Json root;
    // open is a stack of pointers to the containers still being filled, with the innermost at the
    // back.
    std::vector<Json*> open;
    for (const Cut& c : cuts) {
        switch (c.op) {
            case CutOp::Elements:
            case CutOp::Members: {
                EXPECT_FALSE(open.empty());
                const bool elements = c.op == CutOp::Elements;
                EXPECT_EQ(open.back()->is_array(), elements);
                // Element and member ranges hold comma-separated items without brackets, so they
                // are wrapped before parsing.
                const Json part = Json::parse((elements ? "[" : "{") + slice(c.a, c.b) + (elements ? "]" : "}"));
                // A slice longer than a piece holds one value only.
                if (c.b - c.a > piece) {
                    EXPECT_EQ(part.size(), 1u) << slice(c.a, c.b);
                }
                // For an array part, items() yields index keys that are ignored and values
                // appended in order; for an object part, each key is assigned.
                for (auto& [key, value] : part.items()) {
                    if (elements)
                        open.back()->push_back(value);
                    else
                        (*open.back())[key] = value;
                }
                break;
            }
            case CutOp::OpenArray:
            case CutOp::OpenObject: {
                Json made = c.op == CutOp::OpenArray ? Json::array() : Json::object();
                // An open with no container is the root and carries no range. Inside an array the
                // new container is appended unnamed. Inside an object the range is the quoted key,
                // parsed as a JSON string so escapes decode.
                if (open.empty()) {
                    EXPECT_FALSE(c.has_range);
                    root = std::move(made);
                    open.push_back(&root);
                } else if (open.back()->is_array()) {
                    EXPECT_FALSE(c.has_range);
                    open.back()->push_back(std::move(made));
                    open.push_back(&open.back()->back());
                } else {
                    EXPECT_TRUE(c.has_range);
                    const std::string key = Json::parse(slice(c.a, c.b)).get<std::string>();
                    (*open.back())[key] = std::move(made);
                    open.push_back(&(*open.back())[key]);
                }
                break;
            }
            case CutOp::Close:
                EXPECT_FALSE(open.empty());
                open.pop_back();
                break;
        }
    }
    // Every opened container must be closed by the end.
    EXPECT_TRUE(open.empty());
    return root;
}

// Each row mixes an integer, ASCII and emoji strings, negative zero and a small float, so cuts
// cross multi-unit characters. std::to_string prints fixed six decimals, so i = 1 gives "0.000000"
// and i = 400 gives "0.000060".
std::string rows(int n) {
    std::string out = "[";
    for (int i = 0; i < n; ++i) {
        if (i) out += ',';
        out += "[" + std::to_string(i) + ",\"T\",\"名字😀\",-0.0," + std::to_string(i * 1.5e-7) + "]";
    }
    return out + "]";
}

}  // namespace

TEST(ReplyCuts, RebuildingFromTheCutsGivesTheWholeValue) {
    // long_text is over 300 bytes, with an emoji and an escaped quote at its end, so one value
    // outgrows most piece sizes.
    const std::string long_text = "\"" + std::string(300, 'x') + "😀\\\"\"";
    const std::string cases[] = {
        R"({"name":"数据.csv","__proto__":{"x":1},"rows":[[1,"a,b]"],[2,"\"}{"],[3,"😀😀"],[-0,1e308],[5e-324,12345678901234567890],[],{}],"2":true,"1":null})",
        R"({"nested":{"a":{"b":{"c":[[[["deep","😀"]]],[]]}},"e":{}},"esc":"\\\"\u0000\ud83d\ude00","k\"]}":"[,{\"}"})",
        R"([{"k":[]},{"k":{}},[[],[{}]],"x\u0000y","\ud83d\ude00",0.1,-1.5e-10,true,false,null])",
        "[ 1 ,\n 2 ,\t[ 3 , { \"a\" : [ 4 , \"中\" ] } ] ]",
        "[\"中文😀\"," + long_text + ",{\"long\":" + long_text + ",\"after\":1}]",
        "{\"files\":[{\"name\":\"a😀.csv\",\"data\":" + rows(400) + "}],\"tail\":\"😀\"}",
    };
    for (const std::string& text : cases) {
        const Json whole = Json::parse(text);
        for (std::size_t piece : {1, 2, 7, 16, 64, 1000}) {
            SCOPED_TRACE(text.substr(0, 60) + " / piece " + std::to_string(piece));
            const auto cuts = reply_cuts(text, piece);
            // When the byte length already fits in a piece, no cuts are expected at all.
            if (text.size() <= piece) {
                EXPECT_TRUE(cuts.empty());
                continue;
            }
            ASSERT_FALSE(cuts.empty());
            EXPECT_EQ(rebuild(text, cuts, piece), whole);
        }
    }
}

TEST(ReplyCuts, SmallNeighboursShareASliceAndFittingValuesStayWhole) {
    auto ops = [](const std::vector<Cut>& cuts) { return Json::parse(cuts_json(cuts)); };
    // With piece 4 the nine-unit array is opened and its items go in two ranges: units 1 to 4
    // ("1,2") and 5 to 8 ("3,4").
    EXPECT_EQ(ops(reply_cuts("[1,2,3,4]", 4)), Json::parse("[[2],[0,1,4],[0,5,8],[4]]"));
    // [1,2] fits in a piece: sent with its neighbour, not opened.
    EXPECT_EQ(ops(reply_cuts(R"({"a":[1,2],"b":[3,4,5,6,7]})", 10)),
              Json::parse("[[3],[1,1,10],[2,11,14],[0,16,25],[4],[4]]"));
    // Offsets count UTF-16 units: the emoji is two, each Chinese character one.
    EXPECT_EQ(ops(reply_cuts("[\"😀中\",1,2]", 5)), Json::parse("[[2],[0,1,6],[0,7,10],[4]]"));
}

TEST(ReplyCuts, NothingToCutForSmallScalarOrMalformedTexts) {
    // Seven units equal the piece size, so the text fits whole.
    EXPECT_TRUE(reply_cuts("[1,2,3]", 7).empty());
    EXPECT_TRUE(reply_cuts("[\"😀😀\"]", 8).empty());  // 12 bytes but 8 units
    // A scalar is never cut, however long.
    EXPECT_TRUE(reply_cuts("\"" + std::string(100, 'a') + "\"", 8).empty());
    // Malformed texts give no cuts at all, not partial ones.
    for (const char* bad : {"[1,2,3", "[1,,2,3]", "{\"a\" 1, \"b\":2}", "[1,2] x", "[1,\"abc]", "[1,2,]"})
        EXPECT_TRUE(reply_cuts(bad, 2).empty()) << bad;
}

TEST(ReplyStore, ATextIsFetchedOnceUnderAnUnguessableToken) {
    ReplyStore store;
    std::set<std::string> tokens;
    for (int i = 0; i < 20; ++i) {
        // Each token is 32 lowercase hex characters, and all 20 draws must differ.
        const std::string token = random_token();
        EXPECT_EQ(token.size(), 32u);
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
        tokens.insert(token);
    }
    EXPECT_EQ(tokens.size(), 20u);

    const std::string token = store.put("[1,2]");
    // A well-formed but unknown token finds nothing, and take_path answers only under "/__reply/".
    // The second take of the same token finds nothing because the first removed it.
    EXPECT_EQ(store.take("0123456789abcdef0123456789abcdef"), std::nullopt);
    EXPECT_EQ(store.take_path("/assets/" + token), std::nullopt);
    EXPECT_EQ(store.take_path("/__reply/" + token), "[1,2]");
    EXPECT_EQ(store.take_path("/__reply/" + token), std::nullopt);
    EXPECT_EQ(store.take(""), std::nullopt);
}

TEST(ReplyStore, TheOldestTextGoesWhenTheStoreIsFull) {
    ReplyStore store;
    std::vector<std::string> tokens;
    // With nine one-byte texts the default store drops only the oldest.
    for (int i = 0; i < 9; ++i) tokens.push_back(store.put(std::to_string(i)));
    EXPECT_EQ(store.take(tokens[0]), std::nullopt);
    for (int i = 1; i < 9; ++i) EXPECT_EQ(store.take(tokens[i]), std::to_string(i));

    ReplyStore small(8, 10);  // bytes
    // Adding c brings the total to 12 bytes, over the byte bound, so a goes. After b is taken, the
    // 50-byte text pushes out c and is itself kept.
    const std::string a = small.put("aaaa"), b = small.put("bbbb"), c = small.put("cccc");
    EXPECT_EQ(small.take(a), std::nullopt);
    EXPECT_EQ(small.take(b), "bbbb");
    const std::string big = small.put(std::string(50, 'x'));  // alone over the bound: still kept
    EXPECT_EQ(small.take(c), std::nullopt);
    EXPECT_EQ(small.take(big), std::string(50, 'x'));
}

TEST(ReplyEnvelope, ALargeSuccessIsStoredWithItsCutsAndFetchedFromTheEnvelope) {
    ReplyStore store;
    const ReplyLimits limits{1000, 300};
    // Up to the limit the text travels in the envelope; from it on, it is fetched.
    for (std::size_t size : {limits.large - 1, limits.large, limits.large + 1}) {
        // The text is exactly size bytes: brackets and quotes around size - 4 x's, tried one
        // below, at and one above limits.large.
        const std::string text = "[\"" + std::string(size - 4, 'x') + "\"]";
        ASSERT_EQ(text.size(), size);
        const PreparedReply ready = prepare_reply(5, Reply::json_text(text), store, limits);
        const Json env = Json::parse(ready.envelope);
        // Below large the text rides inline under "json"; at large and above it is stored under a
        // token instead.
        EXPECT_EQ(env.contains("json"), size < limits.large) << size;
        EXPECT_EQ(ready.token.empty(), size < limits.large) << size;
        if (!ready.token.empty()) {
            EXPECT_EQ(store.take(ready.token), text);
        }
    }

    std::string large = rows(8000);
    ASSERT_GT(large.size(), kPageReplyLimits.piece);
    const PreparedReply ready = prepare_reply(7, Reply::json_text(large), store);
    const Json env = Json::parse(ready.envelope);
    // Exactly four keys: id, ok, fetch and cuts, with no inline json.
    EXPECT_EQ(env.size(), 4u);
    EXPECT_EQ(env["id"], 7);
    EXPECT_EQ(env["ok"], true);
    EXPECT_EQ(env["fetch"], std::string(kReplyPathPrefix) + ready.token);
    // The envelope's cuts are reply_cuts at the default piece, written by cuts_json.
    EXPECT_EQ(env["cuts"], Json::parse(cuts_json(reply_cuts(large, kPageReplyLimits.piece))));
    EXPECT_FALSE(env["cuts"].empty());
    EXPECT_EQ(store.take_path(env["fetch"].get<std::string>()), large);
}

// The workers that produce replies make their envelopes, cuts and store entries included, side by
// side; what is left for the main thread is only to run reply_script() on a finished envelope.
TEST(ReplyEnvelope, WorkersPrepareLargeRepliesSideBySide) {
    ReplyStore store;
    constexpr int kWorkers = 6;
    std::vector<std::string> texts;
    for (int w = 0; w < kWorkers; ++w) texts.push_back("{\"__proto__\":" + std::to_string(w) + ",\"rows\":" + rows(300 + w) + "}");
    std::vector<PreparedReply> ready(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] { ready[w] = prepare_reply(w, Reply::json_text(texts[w]), store, {1024, 512}); });
    for (auto& t : workers) t.join();
    for (int w = 0; w < kWorkers; ++w) {
        SCOPED_TRACE(w);
        const Json env = Json::parse(ready[w].envelope);
        EXPECT_EQ(env["id"], w);
        const auto cuts = reply_cuts(texts[w], 512);
        EXPECT_EQ(env["cuts"], Json::parse(cuts_json(cuts)));
        // Each thread's cuts, replayed at piece 512, must reassemble its text.
        EXPECT_EQ(rebuild(texts[w], cuts, 512), Json::parse(texts[w]));
        EXPECT_EQ(store.take_path(env["fetch"].get<std::string>()), texts[w]);
    }
}

TEST(AppRequests, AReplyTextIsServedOnceAndNeverAsTheEntryPage) {
    ReplyStore store;
    const auto entry_page = [](std::string_view path) -> std::optional<orlune::assets::Response> {
        // The page handler echoes the path, so the body shows which source answered.
        return orlune::assets::Response{"<html>" + std::string(path), "text/html"};
    };
    const std::string token = store.put("[\"中\"]");
    const auto served = serve_app_request(entry_page, &store, "/__reply/" + token);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->body, "[\"中\"]");
    EXPECT_EQ(served->content_type, "application/json; charset=utf-8");
    // A second request for the same token, or the bare prefix, gets nothing rather than the entry
    // page; other paths go to the page handler.
    EXPECT_EQ(serve_app_request(entry_page, &store, "/__reply/" + token), std::nullopt);
    EXPECT_EQ(serve_app_request(entry_page, &store, "/__reply/"), std::nullopt);
    EXPECT_EQ(serve_app_request(entry_page, &store, "/ivpt")->body, "<html>/ivpt");
}

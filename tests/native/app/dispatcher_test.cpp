// The dispatcher's name matching, argument decoding texts, reply encoding and the one-reply rule.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"

namespace orlune {
namespace {

namespace fs = std::filesystem;

// Runs a command by name and returns its reply directly, with `json` copied into a JSON payload;
// the tests below use it wherever no responder or thread is needed.
Reply call(std::string_view name, std::string_view json) { return run_command(name, Payload::json(std::string(json))); }

// The seven known command names must resolve exactly as spelled; no case folding, trimming, prefix
// or near-match is accepted.
TEST(Dispatcher, NamesMatchWholeAndExactly) {
    for (const char* name : {"read_excel_files", "calculate_ivpt", "calculate_ivrt", "calculate_pbe", "write_file",
                             "read_file_bytes", "show_in_folder"})
        EXPECT_NE(find_command(name), nullptr) << name;

    for (const char* name : {"Write_file", "WRITE_FILE", "write_file ", " write_file", "write_fil", "write_files",
                             "write-file", "", "writeFile"}) {
        EXPECT_EQ(find_command(name), nullptr) << '"' << name << '"';
        // The payload would decode for write_file, yet an unknown name fails first with "Command
        // <name> not found", so lookup comes before any argument decoding and the path is never
        // touched.
        const Reply r = call(name, R"({"path":"/nonexistent/x","contents":[]})");
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.body, "Command " + std::string(name) + " not found");
        bool answered = false;
        // For an unknown name, dispatch returns false and never calls the responder.
        EXPECT_FALSE(dispatch(Call{name, Payload::json("{}"), [&](Reply) { answered = true; }}));
        EXPECT_FALSE(answered);
    }
}

// Each case pins the exact failure text: the key that failed, the command, then the decoder's
// reason, which names the JSON type it met (integer, null, sequence, map, boolean, floating point,
// string) and what it expected.
TEST(Dispatcher, ArgumentDecodingTexts) {
    struct Case {
        const char* command;
        const char* payload;
        const char* text;
    };
    const std::string missing_dir = "/nonexistent-orlune-folder/x";
    const Case cases[] = {
        {"write_file", "{}", "invalid args `path` for command `write_file`: command write_file missing required key path"},
        {"write_file", "[]", "invalid args `path` for command `write_file`: command write_file missing required key path"},
        {"write_file", "null", "invalid args `path` for command `write_file`: command write_file missing required key path"},
        {"read_file_bytes", R"(["/etc/hostname"])",
         "invalid args `path` for command `read_file_bytes`: command read_file_bytes missing required key path"},
        // Decoding order: path first, contents only once path is there.
        {"write_file", R"({"contents":[1]})",
         "invalid args `path` for command `write_file`: command write_file missing required key path"},
        {"write_file", R"({"path":"/nonexistent-orlune-folder/x"})",
         "invalid args `contents` for command `write_file`: command write_file missing required key contents"},
        {"write_file", R"({"path":5,"contents":"x"})",
         "invalid args `path` for command `write_file`: invalid type: integer `5`, expected a string"},
        {"show_in_folder", R"({"path":null})",
         "invalid args `path` for command `show_in_folder`: invalid type: null, expected a string"},
        {"read_file_bytes", R"({"path":["a"]})",
         "invalid args `path` for command `read_file_bytes`: invalid type: sequence, expected a string"},
        {"read_file_bytes", R"({"path":{"a":1}})",
         "invalid args `path` for command `read_file_bytes`: invalid type: map, expected a string"},
        {"read_file_bytes", R"({"path":true})",
         "invalid args `path` for command `read_file_bytes`: invalid type: boolean `true`, expected a string"},
        {"write_file", R"({"path":"/nonexistent-orlune-folder/x","contents":[0,255,256]})",
         "invalid args `contents` for command `write_file`: invalid value: integer `256`, expected u8"},
        {"write_file", R"({"path":"/nonexistent-orlune-folder/x","contents":[-1]})",
         "invalid args `contents` for command `write_file`: invalid value: integer `-1`, expected u8"},
        {"write_file", R"({"path":"/nonexistent-orlune-folder/x","contents":[1.5]})",
         "invalid args `contents` for command `write_file`: invalid type: floating point `1.5`, expected u8"},
        {"write_file", R"({"path":"/nonexistent-orlune-folder/x","contents":[1.0]})",
         "invalid args `contents` for command `write_file`: invalid type: floating point `1.0`, expected u8"},
        {"write_file", R"({"path":"/nonexistent-orlune-folder/x","contents":["7"]})",
         "invalid args `contents` for command `write_file`: invalid type: string \"7\", expected u8"},
        {"write_file", R"({"path":"/nonexistent-orlune-folder/x","contents":"abc"})",
         "invalid args `contents` for command `write_file`: invalid type: string \"abc\", expected a sequence"},
        {"write_file", R"({"path":"/nonexistent-orlune-folder/x","contents":null})",
         "invalid args `contents` for command `write_file`: invalid type: null, expected a sequence"},
    };
    // Every case must fail with exactly its text; the payload is printed to tell failing cases
    // apart.
    for (const Case& c : cases) {
        const Reply r = call(c.command, c.payload);
        EXPECT_FALSE(r.ok) << c.payload;
        EXPECT_EQ(r.body, c.text) << c.payload;
    }
    // After all cases, including those that name a path inside it, the folder still does not
    // exist.
    EXPECT_FALSE(fs::exists("/nonexistent-orlune-folder"));
}

// A bytes payload fails on `path`, the first key these three commands decode, whatever the bytes
// hold.
TEST(Dispatcher, BytesPayloadIsRejectedForTheFirstKey) {
    for (const char* name : {"write_file", "read_file_bytes", "show_in_folder"}) {
        const Reply r = run_command(name, Payload::bytes(std::string("\x01\x02", 2)));
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.body, "invalid args `path` for command `" + std::string(name) + "`: command " + name +
                              " expected a value for key path but the IPC call used a bytes payload");
    }
}

// Reply::value writes NaN and both infinities as null, also inside arrays, and the expected text
// shows the rest kept: keys in insertion order, 2.0 with its fraction, 1e300 in exponent form and
// 3 as an integer.
TEST(Reply, NonFiniteNumbersBecomeNullAndTheRestStays) {
    Json v;
    v["name"] = "x";
    v["nan"] = std::nan("");
    v["inf"] = std::numeric_limits<double>::infinity();
    v["neg"] = -std::numeric_limits<double>::infinity();
    v["list"] = Json::array({1.5, std::nan(""), 0.1, 1e300, 2.0});
    v["n"] = 3;
    const Reply r = Reply::value(v);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.body, R"({"name":"x","nan":null,"inf":null,"neg":null,"list":[1.5,null,0.1,1e300,2.0],"n":3})");
}

// Bytes are read as unsigned, so 0xff gives 255, not -1; the empty string gives "[]".
TEST(Reply, BytesAreDecimalArraysWithoutBlanks) {
    EXPECT_EQ(bytes_to_json(""), "[]");
    EXPECT_EQ(bytes_to_json(std::string("\x00\x09\x0a\x63\x64\xff", 6)), "[0,9,10,99,100,255]");
}

// Commands that end abnormally, each in its own way.
Reply throws_runtime_error(const CommandArgs&) { throw std::runtime_error("boom"); }
Reply throws_bad_alloc(const CommandArgs&) { throw std::bad_alloc(); }
Reply throws_int(const CommandArgs&) { throw 42; }
// Declared to return a Reply but has no return, so the test depends on fail ending the call; the
// expected text shows the command name taken from the Call, "faulty".
Reply throws_invalid_args(const CommandArgs& args) { args.fail("k", "reason"); }

// Whatever a command throws, standard exception or not, the caller gets exactly one failing reply
// with a non-empty body.
TEST(Dispatcher, ACommandThatThrowsStillAnswersExactlyOnce) {
    struct Case {
        CommandFn fn;
        bool exact;  // the text is known exactly
        const char* text;
    };
    const Case cases[] = {
        {&throws_runtime_error, false, "boom"},
        {&throws_bad_alloc, false, ""},
        {&throws_int, false, ""},
        {&throws_invalid_args, true, "invalid args `k` for command `faulty`: reason"},
    };
    // Set when the last copy of a reply handle is destroyed: after that no reply can come.
    struct Released {
        std::promise<void> done;
        // Runs when the last shared owner lets go, which is how the test learns that every copy of
        // the responder has been destroyed.
        ~Released() { done.set_value(); }
    };
    for (const Case& c : cases) {
        std::mutex mu;
        std::vector<Reply> replies;
        auto released = std::make_shared<Released>();
        auto all_released = released->done.get_future();
        // The responder holds a shared copy of `released`, and the mutex guards `replies` against
        // the command's thread.
        spawn_command(c.fn, Call{"faulty", Payload::json("{}"), [&mu, &replies, released](Reply r) {
                                     std::lock_guard<std::mutex> lock(mu);
                                     replies.push_back(std::move(r));
                                 }});
        // Once the local owner is dropped, only the dispatcher's copies of the responder keep
        // `released` alive, so the wait below returns only after the dispatcher is done with the
        // call and no further reply can come.
        released.reset();
        all_released.wait();

        std::lock_guard<std::mutex> lock(mu);
        ASSERT_EQ(replies.size(), 1u);
        EXPECT_FALSE(replies[0].ok);
        // Only the thrown message "boom" is known; for bad_alloc and int the empty needle always
        // matches, and the non-empty check below is the real test.
        if (c.exact)
            EXPECT_EQ(replies[0].body, c.text);
        else
            EXPECT_NE(replies[0].body.find(c.text), std::string::npos) << replies[0].body;
        EXPECT_FALSE(replies[0].body.empty());
    }
}

// The responder throws when answered; dispatch still accepts the call, and a second call
// afterwards is still answered, so the fault stayed inside the first task.
TEST(Dispatcher, AReplyChannelThatThrowsDoesNotEndTheProgram) {
    struct Released {
        std::promise<void> done;
        ~Released() { done.set_value(); }
    };
    auto released = std::make_shared<Released>();
    auto all_released = released->done.get_future();
    ASSERT_TRUE(dispatch(Call{"read_file_bytes", Payload::json("{}"),
                              [released](Reply) { throw std::runtime_error("channel closed"); }}));
    released.reset();
    all_released.wait();  // the task has ended, its fault behind it
    std::promise<Reply> next;
    // The empty payload lacks `path`, so this reply must be a failure; getting one at all shows
    // the dispatcher still answers.
    ASSERT_TRUE(dispatch(Call{"read_file_bytes", Payload::json("{}"), [&](Reply r) { next.set_value(r); }}));
    EXPECT_FALSE(next.get_future().get().ok);
}

// Replies arrive in the order the commands finish, not the order they were dispatched.
TEST(Dispatcher, CallsAreAnsweredInTheOrderTheyFinish) {
    const fs::path dir = fs::temp_directory_path() / ("orlune-order-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path fifo = dir / "pipe";
    const fs::path file = dir / "file";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // "ab" is read back as [97,98], the text the second call's reply must show.
    std::ofstream(file) << "ab";

    std::mutex mu;
    std::vector<std::string> order;
    std::promise<void> second_done, first_done;
    // Each responder records "tag:body", or "tag:error:body" for a failure, under the mutex, and
    // then fulfils its own promise.
    auto reply_to = [&](std::string tag, std::promise<void>& done) {
        return [&, tag](Reply r) {
            {
                std::lock_guard<std::mutex> lock(mu);
                order.push_back(tag + (r.ok ? ":" : ":error:") + r.body);
            }
            done.set_value();
        };
    };
    // The first call writes more into the pipe than it holds and waits until the reader reads;
    // the second does not wait.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    // One MiB, more than a pipe holds, so the first call cannot finish until this thread drains
    // the pipe.
    const std::size_t size = 1 << 20;
    ASSERT_TRUE(dispatch(Call{"write_file",
                              Payload::json(Json{{"path", fifo.string()}, {"contents", std::vector<int>(size, 'z')}}.dump()),
                              reply_to("first", first_done)}));
    ASSERT_TRUE(dispatch(Call{"read_file_bytes", Payload::json(Json{{"path", file.string()}}.dump()),
                              reply_to("second", second_done)}));
    // The second call finishes while the first is still stuck on the full pipe, which shows that
    // the two run at the same time.
    second_done.get_future().wait();
    auto first = first_done.get_future();
    std::size_t received = 0;
    // Drains until all bytes have arrived or the first reply is ready; since the reader does not
    // block, an empty read sleeps 1 ms instead of busy-looping.
    for (char buf[65536]; received < size && first.wait_for(std::chrono::seconds(0)) != std::future_status::ready;) {
        const ssize_t n = ::read(reader, buf, sizeof buf);
        if (n > 0) received += static_cast<std::size_t>(n);
        else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::close(reader);
    first.wait();
    // The second call's bytes come first, then the first call's successful write, whose reply body
    // is "null".
    EXPECT_EQ(order, (std::vector<std::string>{"second:[97,98]", "first:null"}));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace orlune

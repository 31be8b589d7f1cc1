// show_in_folder with stand-in programs on PATH that record how they were started.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "app/file_commands.hpp"

namespace orlune {
namespace {

namespace fs = std::filesystem;

// file_uri keeps letters, digits, "-", "_", ".", "~" and "/" as written and percent-encodes every
// other byte in upper-case hex. A multi-byte UTF-8 character therefore becomes one %XX per byte,
// and comma, percent, hash and question mark are all encoded.
TEST(FileUri, PercentEncodesAllButUnreservedAndSlash) {
    EXPECT_EQ(files::file_uri("/tmp/a b/c.csv"), "file:///tmp/a%20b/c.csv");
    EXPECT_EQ(files::file_uri("/x/报告,1%#?.xlsx"), "file:///x/%E6%8A%A5%E5%91%8A%2C1%25%23%3F.xlsx");
    EXPECT_EQ(files::file_uri("/A-z_0.9~"), "file:///A-z_0.9~");
}

// A trailing slash is ignored before the last component is dropped, and the root stays the root.
// With a doubled slash only the text after the last slash goes, so "/a//b" leaves "/a/".
TEST(ParentFolder, DropsTheLastComponent) {
    const struct {
        const char* path;
        const char* folder;
    } cases[] = {{"/a/b/c.csv", "/a/b"}, {"/a", "/"}, {"/", "/"}, {"/a/b/", "/a"}, {"/a//b", "/a/"}};
    for (const auto& c : cases) EXPECT_EQ(files::parent_folder(c.path), c.folder) << c.path;
}

// Puts stand-ins for the programs that show_in_folder starts on PATH. Each records its arguments,
// one per line, in <name>.log (written whole, then renamed, so that a reader never sees half).
class ShowInFolder : public ::testing::Test {
protected:
    // Each test gets its own directory named after the process id and the test name, so logs are
    // never shared between tests. remove_all first clears anything left over from an earlier run.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("orlune-reveal-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "bin");
        const char* path = std::getenv("PATH");
        // getenv returns null when PATH is unset; the empty string is kept instead, so TearDown
        // has something to restore.
        saved_path_ = path ? path : "";
        ::setenv("PATH", (dir_ / "bin").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", saved_path_.c_str(), 1);
        fs::remove_all(dir_);
    }

    // The script prints each argument on its own line into a .part file and then moves it to the
    // log name. arguments_of polls for the log name, so it never reads half a file. The exit
    // status decides how show_in_folder sees the program's run.
    void stub(const std::string& name, int exit_status) {
        const fs::path script = dir_ / "bin" / name;
        const fs::path log = dir_ / (name + ".log");
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << log.string() << ".part'\n/bin/mv '"
                              << log.string() << ".part' '" << log.string() << "'\nexit " << exit_status << "\n";
        // owner_all includes execute; without it the script could not be started from PATH.
        fs::permissions(script, fs::perms::owner_all);
    }

    // The recorded arguments of a stand-in, waiting for it to have run (a stuck start fails the
    // test after a generous while instead of hanging it).
    std::vector<std::string> arguments_of(const std::string& name) {
        const fs::path log = dir_ / (name + ".log");
        // 6000 waits of 10 ms is up to a minute. If the log never appears, the stream fails to
        // open and an empty vector comes back, failing the comparison rather than hanging.
        for (int i = 0; i < 6000 && !fs::exists(log); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream f(log);
        std::vector<std::string> lines;
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        return lines;
    }

    Reply show(const std::string& path) {
        // The path goes as a JSON object under the key "path" through run_command, so argument
        // reading and the reply are tested along with the started programs.
        return run_command("show_in_folder", Payload::json(Json{{"path", path}}.dump()));
    }

    fs::path dir_;
    std::string saved_path_;
};

// These are the arguments expected on dbus-send: a session-bus method call to ShowItems with the
// file URI in a one-element string array, and an empty string as the last argument.
std::vector<std::string> show_items(const std::string& uri) {
    return {"--session",
            "--print-reply",
            "--reply-timeout=5000",
            "--dest=org.freedesktop.FileManager1",
            "--type=method_call",
            "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1.ShowItems",
            "array:string:" + uri,
            "string:"};
}

TEST_F(ShowInFolder, AsksTheFileManagerToShowTheFile) {
    stub("dbus-send", 0);
    stub("xdg-open", 0);
    // Only the URI is passed on, so the file need not exist; the space and the Chinese characters
    // come back percent-encoded.
    const Reply r = show("/no such/folder/报告 1.pdf");  // need not exist
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(r.body, "null");
    EXPECT_EQ(arguments_of("dbus-send"), show_items("file:///no%20such/folder/%E6%8A%A5%E5%91%8A%201.pdf"));
}

TEST_F(ShowInFolder, OpensTheFolderWhenNoFileManagerAnswers) {
    // Exit status 1 from dbus-send makes show_in_folder fall back to xdg-open, which gets the
    // parent folder as a plain path, not as a URI.
    stub("dbus-send", 1);
    stub("xdg-open", 0);
    const Reply r = show("/data/my out/r.csv");
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(arguments_of("dbus-send"), show_items("file:///data/my%20out/r.csv"));
    EXPECT_EQ(arguments_of("xdg-open"), std::vector<std::string>{"/data/my out"});
}

TEST_F(ShowInFolder, OpensTheFolderWithoutTheBusProgram) {
    stub("xdg-open", 0);
    const std::string cwd = fs::current_path().string();
    // With no dbus-send script, the fallback runs straight away, and the parent of a relative name
    // is the current directory.
    const Reply r = show("relative name.txt");
    ASSERT_TRUE(r.ok) << r.body;
    EXPECT_EQ(arguments_of("xdg-open"), std::vector<std::string>{cwd});
}

TEST_F(ShowInFolder, FailsWhenNoProgramCanStart) {
    // With no scripts, PATH holds only the empty bin directory, so neither program can start and
    // the reply carries the start error.
    const Reply r = show("/tmp/x.csv");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.body, "打开文件夹失败: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace orlune

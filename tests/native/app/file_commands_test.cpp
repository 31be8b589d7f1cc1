// write_file and read_file_bytes in temporary folders, through the real dispatcher.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/dispatcher.hpp"
#include "app/file_commands.hpp"

namespace orlune {
namespace {

namespace fs = std::filesystem;

Reply write_file(const std::string& path, const std::vector<int>& bytes) {
    return run_command("write_file", Payload::json(Json{{"path", path}, {"contents", bytes}}.dump()));
}
Reply read_file_bytes(const std::string& path) {
    return run_command("read_file_bytes", Payload::json(Json{{"path", path}}.dump()));
}

std::string slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}
void put(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.insert(e.path().filename().string());
    return out;
}

class FileCommands : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("orlune-files-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST(OsErrorText, SystemMessageAndNumber) {
    EXPECT_EQ(files::os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(files::os_error_text(ENOSPC), "No space left on device (os error 28)");
    EXPECT_EQ(files::os_error_text(EACCES), "Permission denied (os error 13)");
}

TEST_F(FileCommands, WritesAndReadsBack) {
    const struct {
        const char* name;
        std::vector<int> bytes;
    } cases[] = {
        {"empty.bin", {}},
        {"one.bin", {0}},
        {"报告 2024.csv", {0xEF, 0xBB, 0xBF, 'a', ',', 'b', '\n'}},
    };
    for (const auto& c : cases) {
        const Reply w = write_file(at(c.name), c.bytes);
        ASSERT_TRUE(w.ok) << w.body;
        EXPECT_EQ(w.body, "null");
        const Reply r = read_file_bytes(at(c.name));
        ASSERT_TRUE(r.ok) << r.body;
        EXPECT_EQ(r.body, Json(c.bytes).dump()) << c.name;
        EXPECT_EQ(fs::file_size(at(c.name)), c.bytes.size());
    }
    // Every byte value, in file order.
    std::vector<int> all;
    for (int i = 0; i < 256; ++i) all.push_back(255 - i);
    ASSERT_TRUE(write_file(at("all"), all).ok);
    EXPECT_EQ(read_file_bytes(at("all")).body, Json(all).dump());
    // No temporary file is left beside the written ones.
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{"empty.bin", "one.bin", "报告 2024.csv", "all"}));
}

TEST_F(FileCommands, ReadsLargeFilesWhole) {
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
    put(at("big"), big);
    const Reply r = read_file_bytes(at("big"));
    ASSERT_TRUE(r.ok);
    const Json v = Json::parse(r.body);
    ASSERT_EQ(v.size(), big.size());
    for (std::size_t i = 0; i < big.size(); i += 997) EXPECT_EQ(v[i].get<int>(), static_cast<unsigned char>(big[i]));
}

TEST_F(FileCommands, OverwritingCutsTheOldContent) {
    put(at("f"), "a much longer old content");
    ASSERT_TRUE(write_file(at("f"), {'n', 'e', 'w'}).ok);
    EXPECT_EQ(slurp(at("f")), "new");
    ASSERT_TRUE(write_file(at("f"), {}).ok);
    EXPECT_EQ(slurp(at("f")), "");
}

TEST_F(FileCommands, MissingFolderIsNotCreated) {
    const std::string path = at("no/such/folder/f.csv");
    const Reply w = write_file(path, {1, 2});
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.body, "写入文件失败: No such file or directory (os error 2)");
    EXPECT_FALSE(fs::exists(at("no")));
    EXPECT_TRUE(names_in(dir_).empty());
}

TEST_F(FileCommands, FailuresCarryTheSystemMessage) {
    fs::create_directory(at("sub"));
    put(at("plain"), "x");
    const struct {
        Reply reply;
        const char* text;
    } cases[] = {
        {write_file(at("sub"), {1}), "写入文件失败: Is a directory (os error 21)"},
        {write_file(at("sub") + "/", {1}), "写入文件失败: Is a directory (os error 21)"},
        {write_file("", {1}), "写入文件失败: No such file or directory (os error 2)"},
        {write_file(at("plain") + "/x", {1}), "写入文件失败: Not a directory (os error 20)"},
        {read_file_bytes(at("missing")), "读取文件失败: No such file or directory (os error 2)"},
        {read_file_bytes(at("sub")), "读取文件失败: Is a directory (os error 21)"},
        {read_file_bytes(""), "读取文件失败: No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.reply.ok);
        EXPECT_EQ(c.reply.body, c.text);
    }
    EXPECT_EQ(slurp(at("plain")), "x");
}

TEST_F(FileCommands, DiskFullOnADevice) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const Reply w = write_file("/dev/full", {1, 2, 3});
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.body, "写入文件失败: No space left on device (os error 28)");
    // Still the device, not a regular file put in its place.
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    // An empty write to a device succeeds, like any other.
    EXPECT_TRUE(write_file("/dev/full", {}).ok);
}

// A write that fails half-way (here: the file-size limit of the process) leaves the old file as
// it was and no temporary file behind.
TEST_F(FileCommands, FailedWriteKeepsTheOldFile) {
    put(at("report.xlsx"), "old content");
    ::chmod(at("report.xlsx").c_str(), 0640);
    std::vector<int> bytes(64 * 1024, 'n');

    struct sigaction ignore {}, previous {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &previous), 0);
    rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Reply w = write_file(at("report.xlsx"), bytes);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.body, "写入文件失败: File too large (os error 27)");
    EXPECT_EQ(slurp(at("report.xlsx")), "old content");
    EXPECT_EQ(fs::status(at("report.xlsx")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"report.xlsx"});
}

TEST_F(FileCommands, KeepsThePermissionsOfAnExistingFile) {
    put(at("kept"), "old");
    ::chmod(at("kept").c_str(), 0604);
    ASSERT_TRUE(write_file(at("kept"), {'x'}).ok);
    EXPECT_EQ(static_cast<int>(fs::status(at("kept")).permissions()), 0604);

    const mode_t old_umask = ::umask(027);
    ASSERT_TRUE(write_file(at("new"), {'x'}).ok);
    ::umask(old_umask);
    EXPECT_EQ(static_cast<int>(fs::status(at("new")).permissions()), 0640);
}

TEST_F(FileCommands, WritesThroughSymbolicLinks) {
    fs::create_directory(at("real"));
    put(at("real/target.csv"), "old");
    fs::create_symlink("real/target.csv", at("relative-link"));
    fs::create_symlink(at("relative-link"), at("link-to-link"));
    fs::create_symlink(at("real/absent.csv"), at("dangling"));

    ASSERT_TRUE(write_file(at("link-to-link"), {'n', 'e', 'w'}).ok);
    EXPECT_TRUE(fs::is_symlink(at("link-to-link")));
    EXPECT_TRUE(fs::is_symlink(at("relative-link")));
    EXPECT_EQ(slurp(at("real/target.csv")), "new");

    ASSERT_TRUE(write_file(at("dangling"), {'d'}).ok);
    EXPECT_TRUE(fs::is_symlink(at("dangling")));
    EXPECT_EQ(slurp(at("real/absent.csv")), "d");
    EXPECT_EQ(names_in(at("real")), (std::set<std::string>{"target.csv", "absent.csv"}));

    fs::create_symlink("loop-b", at("loop-a"));
    fs::create_symlink("loop-a", at("loop-b"));
    const Reply w = write_file(at("loop-a"), {1});
    EXPECT_FALSE(w.ok);
    EXPECT_EQ(w.body, "写入文件失败: Too many levels of symbolic links (os error 40)");
}

TEST_F(FileCommands, AFileWithSeveralNamesKeepsThem) {
    put(at("a"), "old");
    fs::create_hard_link(at("a"), at("b"));
    ASSERT_TRUE(write_file(at("b"), {'n'}).ok);
    EXPECT_EQ(slurp(at("a")), "n");
    EXPECT_EQ(fs::hard_link_count(at("a")), 2u);
}

TEST_F(FileCommands, WritesIntoAPipeInPlace) {
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = slurp(at("pipe")); });
    const Reply w = write_file(at("pipe"), {'h', 'i'});
    reader.join();
    EXPECT_TRUE(w.ok) << w.body;
    EXPECT_EQ(received, "hi");
    EXPECT_EQ(fs::status(at("pipe")).type(), fs::file_type::fifo);
}

TEST_F(FileCommands, ReadOnlyFileIsRefused) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    put(at("ro"), "keep");
    ::chmod(at("ro").c_str(), 0444);
    const Reply w = write_file(at("ro"), {'x'});
    EXPECT_EQ(w.body, "写入文件失败: Permission denied (os error 13)");
    EXPECT_EQ(slurp(at("ro")), "keep");
}

TEST_F(FileCommands, WritableFileInAClosedFolderIsWrittenInPlace) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into any folder";
    put(at("open"), "old content");
    ::chmod(at("open").c_str(), 0644);
    ::chmod(dir_.c_str(), 0555);
    const Reply ok = write_file(at("open"), {'n'});
    const Reply refused = write_file(at("new"), {'n'});
    ::chmod(dir_.c_str(), 0755);
    EXPECT_TRUE(ok.ok) << ok.body;
    EXPECT_EQ(slurp(at("open")), "n");
    EXPECT_EQ(refused.body, "写入文件失败: Permission denied (os error 13)");
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"open"});
}

}  // namespace
}  // namespace orlune

// write_file and read_file_bytes in temporary folders, through the real dispatcher.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <optional>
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
Reply show_in_folder(const std::string& path) {
    return run_command("show_in_folder", Payload::json(Json{{"path", path}}.dump()));
}

// Runs `call` on a thread of its own and gives its reply, or fails the test when it has not
// answered within a minute (a command that blocks). `unblock` then releases it.
template <class F, class U>
Reply answered_in_time(F call, U unblock) {
    auto reply = std::async(std::launch::async, call);
    if (reply.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "the command is still waiting";
        unblock();
    }
    return reply.get();
}

// The user the unprivileged commands run as when the tests run as root.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

// Runs one command in a child process (orlune-invoke) as an ordinary user: when the tests run as
// root, the child gives up root first, so that file and folder permissions apply as they do to
// the user of the program. `file_size_limit` becomes the child's RLIMIT_FSIZE, with SIGXFSZ left
// at its default action (ending the process).
// `environment` replaces or adds variables ("NAME=value") of the child's environment.
Reply run_unprivileged(const std::string& command, const Json& args, const fs::path& scratch,
                       rlim_t file_size_limit = RLIM_INFINITY, const std::vector<std::string>& environment = {}) {
    std::vector<std::string> variables;
    for (char** e = environ; *e; ++e) {
        const std::string_view v(*e);
        const bool replaced = std::any_of(environment.begin(), environment.end(), [&](const std::string& n) {
            return v.substr(0, v.find('=') + 1) == std::string_view(n).substr(0, n.find('=') + 1);
        });
        if (!replaced) variables.emplace_back(v);
    }
    variables.insert(variables.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (auto& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    const std::string invoke = ORLUNE_INVOKE;
    const fs::path args_file = scratch / "args.json";
    std::ofstream(args_file) << args.dump();
    fs::permissions(args_file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    int out[2];
    if (::pipe(out) != 0) return Reply::failure("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::signal(SIGXFSZ, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0))
            ::_exit(120);
        if (file_size_limit != RLIM_INFINITY) {
            rlimit lim{file_size_limit, file_size_limit};
            if (::setrlimit(RLIMIT_FSIZE, &lim) != 0) ::_exit(121);
        }
        char* argv[] = {const_cast<char*>("orlune-invoke"), const_cast<char*>(command.c_str()),
                        const_cast<char*>(args_file.c_str()), nullptr};
        ::execve(invoke.c_str(), argv, envp.data());
        ::_exit(122);
    }
    ::close(out[1]);
    std::string line;
    char buf[4096];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    fs::remove(args_file);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return Reply::failure("orlune-invoke ended with status " + std::to_string(status));
    const Json reply = Json::parse(line);
    if (reply.at("ok").get<bool>()) return Reply::json_text(reply.at("value").dump());
    return Reply::failure(reply.at("error").get<std::string>());
}

// Gives a file or folder to the unprivileged user (when the tests run as root).
void hand_over(const fs::path& p) {
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(p.c_str(), kNobody, kNogroup), 0) << p;
    }
}

// Makes writes past `bytes` fail with EFBIG for this process while it lives, with SIGXFSZ at its
// default action: a write that let the signal through would end the test program.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small = old_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

private:
    rlimit old_{};
};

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
        scratch_ = dir_.string() + "-scratch";
        fs::remove_all(scratch_);
        fs::create_directories(scratch_);
    }
    void TearDown() override {
        fs::remove_all(dir_);
        fs::remove_all(scratch_);
    }
    std::string at(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_, scratch_;
};

// The expected texts below are the English messages: the tests read them in the C locale,
// whatever language the machine that runs them is set to.
const bool kEnglishMessages = ::setenv("LC_ALL", "C", 1) == 0;

TEST(OsErrorText, SystemMessageAndNumber) {
    ASSERT_TRUE(kEnglishMessages);
    EXPECT_EQ(files::os_error_text(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(files::os_error_text(ENOSPC), "No space left on device (os error 28)");
    EXPECT_EQ(files::os_error_text(EACCES), "Permission denied (os error 13)");
    EXPECT_EQ(files::os_error_text(ENOENT, nullptr), "No such file or directory (os error 2)");
}

// A user whose locale is Chinese reads the system's messages in Chinese, in the program and in
// orlune-invoke alike, even where the program's own locale is left at "C".
TEST_F(FileCommands, SystemMessagesInTheUsersLanguage) {
    if (!fs::exists("/usr/share/locale/zh_CN/LC_MESSAGES/libc.mo")) GTEST_SKIP() << "the system's Chinese messages are not installed";
    // The locale is made in a folder of its own, so that the test needs no locale installed.
    const fs::path locales = scratch_ / "locales";
    fs::create_directories(locales);
    const std::string make = "localedef -i zh_CN -f UTF-8 '" + (locales / "zh_CN.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0 || !fs::exists(locales / "zh_CN.UTF-8")) GTEST_SKIP() << "the zh_CN.UTF-8 locale cannot be made here";
    // Readable by the unprivileged user the command runs as.
    ASSERT_EQ(std::system(("chmod -R a+rX '" + locales.string() + "'").c_str()), 0);
    const std::string locpath = "LOCPATH=" + locales.string() + ":/usr/lib/locale";
    // With LOCPATH set, the C library keeps the search list it splits from it past the call (a
    // hundred bytes, once); the leak check of a sanitizer build would end the child for that.
    const std::string no_leak_check = "ASAN_OPTIONS=detect_leaks=0";
    const struct {
        std::vector<std::string> environment;
        const char* text;
    } cases[] = {
        {{locpath, "LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "LANG=zh_CN.UTF-8"}, "写入文件失败: 没有那个文件或目录 (os error 2)"},
        {{locpath, "LC_ALL=", "LANGUAGE=", "LC_MESSAGES=zh_CN.UTF-8", "LANG=C"}, "写入文件失败: 没有那个文件或目录 (os error 2)"},
        {{locpath, "LC_ALL=C", "LANGUAGE=", "LC_MESSAGES=zh_CN.UTF-8", "LANG=zh_CN.UTF-8"}, "写入文件失败: No such file or directory (os error 2)"},
        // A locale the system does not have keeps the English message.
        {{locpath, "LC_ALL=", "LC_MESSAGES=", "LANGUAGE=", "LANG=xx_YY.UTF-8"}, "写入文件失败: No such file or directory (os error 2)"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> environment = c.environment;
        environment.push_back(no_leak_check);
        const Reply w = run_unprivileged("write_file", Json{{"path", at("no/such/folder/f.csv")}, {"contents", {1}}}, scratch_,
                                         RLIM_INFINITY, environment);
        EXPECT_FALSE(w.ok);
        EXPECT_EQ(w.body, c.text) << c.environment.back() << " " << c.environment[1];
    }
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
    // The reader is there before the write: opened without waiting for a writer.
    const int reader = ::open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const Reply w = write_file(at("pipe"), {'h', 'i'});
    EXPECT_TRUE(w.ok) << w.body;
    char buf[8] = {};
    EXPECT_EQ(::read(reader, buf, sizeof buf), 2);
    EXPECT_EQ(std::string(buf, 2), "hi");
    ::close(reader);
    EXPECT_EQ(fs::status(at("pipe")).type(), fs::file_type::fifo);
}

// Pipes never make a command wait for ever, and a reader that goes away ends the write with a
// failure, not the program.
TEST_F(FileCommands, PipesNeverBlock) {
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    auto release = [this] {
        const int fd = ::open(at("pipe").c_str(), O_RDWR | O_NONBLOCK);  // a reader and a writer at once
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ::close(fd);
    };
    const Reply read = answered_in_time([this] { return read_file_bytes(at("pipe")); }, release);
    EXPECT_EQ(read.body, std::string("读取文件失败: ") + files::kNotARegularFileText);
    const Reply write = answered_in_time([this] { return write_file(at("pipe"), {'x'}); }, release);
    EXPECT_EQ(write.body, std::string("写入文件失败: ") + files::kPipeWithoutReaderText);

    // A reader that closes while the writer waits for room in the pipe.
    const int reader = ::open(at("pipe").c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto writing = std::async(std::launch::async, [this] { return write_file(at("pipe"), std::vector<int>(1 << 20, 'p')); });
    int queued = 0;
    for (int i = 0; i < 6000 && queued == 0; ++i) {
        ::ioctl(reader, FIONREAD, &queued);
        if (queued == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(queued, 0) << "the write never started";
    ::close(reader);
    ASSERT_EQ(writing.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(writing.get().body, "写入文件失败: Broken pipe (os error 32)");
}

// Only regular files are read; the size is checked before a byte is read.
TEST_F(FileCommands, ReadRefusesWhatIsNotARegularFileOrTooLarge) {
    const int fd = ::open(at("huge").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(files::kMaxReadBytes + 1)), 0);  // sparse: no disk used
    ::close(fd);
    const std::string not_regular = std::string("读取文件失败: ") + files::kNotARegularFileText;
    const struct {
        std::string path;
        std::string text;
    } cases[] = {
        {"/dev/zero", not_regular},  // would grow without end
        {"/dev/null", not_regular},
        {at("huge"), std::string("读取文件失败: ") + files::kFileTooLargeText},
    };
    for (const auto& c : cases) {
        if (!fs::exists(c.path)) continue;
        EXPECT_EQ(read_file_bytes(c.path).body, c.text) << c.path;
    }
}

// A NUL byte would cut the path short at the system: "a.txt\0.png" names "a.txt". Every file
// command refuses such a path before it touches anything.
TEST_F(FileCommands, PathsWithANulAreRefused) {
    put(at("nul.txt"), "kept");
    const std::string path = at("nul.txt") + std::string(1, '\0') + ".png";
    const std::string missing = at("new.txt") + std::string(1, '\0') + ".png";
    const struct {
        Reply reply;
        const char* prefix;
    } cases[] = {
        {write_file(path, {'x'}), "写入文件失败: "},
        {write_file(missing, {'x'}), "写入文件失败: "},
        {read_file_bytes(path), "读取文件失败: "},
        {show_in_folder(path), "打开文件夹失败: "},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.reply.ok);
        EXPECT_EQ(c.reply.body, std::string(c.prefix) + files::kNulInPathText);
    }
    EXPECT_EQ(slurp(at("nul.txt")), "kept");
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"nul.txt"});
}

// A file with several names is written in place; a write that fails half-way puts the old bytes
// back instead of leaving a cut file.
TEST_F(FileCommands, FailedInPlaceWriteKeepsTheOldContent) {
    put(at("a"), "old content");
    fs::create_hard_link(at("a"), at("b"));
    struct {
        const char* name;
        std::size_t size;
    } cases[] = {{"longer than the limit", 64 * 1024}, {"just over the limit", 4097}};
    for (const auto& c : cases) {
        Reply w;
        {
            const FileSizeLimit limit(4096);
            w = write_file(at("b"), std::vector<int>(c.size, 'n'));
        }
        EXPECT_EQ(w.body, "写入文件失败: File too large (os error 27)") << c.name;
        EXPECT_EQ(slurp(at("a")), "old content") << c.name;
        EXPECT_EQ(fs::hard_link_count(at("a")), 2u);
    }
    // Shorter and longer new contents replace the old one whole.
    ASSERT_TRUE(write_file(at("b"), {'x'}).ok);
    EXPECT_EQ(slurp(at("a")), "x");
    ASSERT_TRUE(write_file(at("a"), std::vector<int>(5000, 'y')).ok);
    EXPECT_EQ(slurp(at("b")), std::string(5000, 'y'));
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{"a", "b"}));
}

TEST_F(FileCommands, ReadOnlyFileIsRefused) {
    put(at("ro"), "keep");
    hand_over(at("ro"));
    ::chmod(at("ro").c_str(), 0444);
    const Reply w = run_unprivileged("write_file", Json{{"path", at("ro")}, {"contents", {'x'}}}, scratch_);
    EXPECT_EQ(w.body, "写入文件失败: Permission denied (os error 13)");
    EXPECT_EQ(slurp(at("ro")), "keep");
}

TEST_F(FileCommands, WritableFileInAClosedFolderIsWrittenInPlace) {
    put(at("open"), "old content");
    ::chmod(at("open").c_str(), 0644);
    hand_over(at("open"));
    hand_over(dir_);
    ::chmod(dir_.c_str(), 0555);
    auto write = [this](const std::string& name, std::vector<int> bytes, rlim_t limit = RLIM_INFINITY) {
        return run_unprivileged("write_file", Json{{"path", at(name)}, {"contents", bytes}}, scratch_, limit);
    };
    const Reply ok = write("open", {'n'});
    const Reply refused = write("new", {'n'});
    // A write that fails half-way (the file size limit) leaves the old bytes.
    const Reply cut = write("open", std::vector<int>(64 * 1024, 'x'), 4096);
    const std::string after_cut = slurp(at("open"));
    ::chmod(dir_.c_str(), 0755);
    EXPECT_TRUE(ok.ok) << ok.body;
    EXPECT_EQ(refused.body, "写入文件失败: Permission denied (os error 13)");
    EXPECT_EQ(cut.body, "写入文件失败: File too large (os error 27)");
    EXPECT_EQ(after_cut, "n");
    EXPECT_EQ(names_in(dir_), std::set<std::string>{"open"});
}

// Starts orlune-invoke with `command` and the arguments in `args_file`, its output going to
// `out_file`. It first waits until the pipe `gate` is closed by every other holder of its write
// end, so that several start together.
pid_t start_invoke(const std::string& command, const fs::path& args_file, const fs::path& out_file, const int gate[2]) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(gate[1]);
        char c;
        while (::read(gate[0], &c, 1) < 0 && errno == EINTR) {
        }
        const int out = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::dup2(out, 1) < 0) ::_exit(123);
        ::execl(ORLUNE_INVOKE, "orlune-invoke", command.c_str(), args_file.c_str(), static_cast<char*>(nullptr));
        ::_exit(122);
    }
    return pid;
}

// Several processes write one file with two names at the same moment, round after round: the
// file is written in place, and after every round it holds exactly one caller's whole content.
TEST_F(FileCommands, ConcurrentInPlaceWritesNeverTear) {
    constexpr int kWriters = 8;
    constexpr int kRounds = 100;
    put(at("a"), "old");
    fs::create_hard_link(at("a"), at("b"));
    std::vector<std::string> contents;
    for (int w = 0; w < kWriters; ++w) {
        // Lengths far apart (8 bytes to 128 KiB) and no zero byte: a cut or a zero-filled tail
        // matches nobody.
        std::string c(std::size_t{8} << (2 * w), '\0');
        for (std::size_t j = 0; j < c.size(); ++j) c[j] = static_cast<char>(1 + (w * 31 + j * 7) % 251);
        const std::vector<int> bytes(reinterpret_cast<const unsigned char*>(c.data()),
                                     reinterpret_cast<const unsigned char*>(c.data()) + c.size());
        const Json args{{"path", at(w % 2 ? "a" : "b")}, {"contents", bytes}};
        std::ofstream(scratch_ / ("args-" + std::to_string(w))) << args.dump();
        contents.push_back(std::move(c));
    }
    for (int round = 0; round < kRounds; ++round) {
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> pids;
        for (int w = 0; w < kWriters; ++w) {
            const pid_t pid = start_invoke("write_file", scratch_ / ("args-" + std::to_string(w)),
                                           scratch_ / ("out-" + std::to_string(w)), gate);
            ASSERT_GT(pid, 0);
            pids.push_back(pid);
        }
        ::close(gate[0]);
        ::close(gate[1]);  // all start now
        for (int w = 0; w < kWriters; ++w) {
            int status = 0;
            ASSERT_EQ(::waitpid(pids[w], &status, 0), pids[w]);
            ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
            EXPECT_EQ(slurp(scratch_ / ("out-" + std::to_string(w))), "{\"ok\":true,\"value\":null}\n") << round;
        }
        const std::string now = slurp(at("a"));
        int matches = 0;
        for (const std::string& c : contents) matches += now == c;
        ASSERT_EQ(matches, 1) << "round " << round << ": " << now.size() << " bytes that are nobody's content";
    }
    EXPECT_EQ(fs::hard_link_count(at("a")), 2u);
    EXPECT_EQ(names_in(dir_), (std::set<std::string>{"a", "b"}));
}

// A writer waits while another holds the file's write lock, and writes once it is released.
TEST_F(FileCommands, InPlaceWriteWaitsForTheFileLock) {
    put(at("a"), "old");
    fs::create_hard_link(at("a"), at("b"));
    const int holder = ::open(at("a").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const int other = ::open(at("b").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_FALSE(files::lock_for_writing(other, std::chrono::milliseconds(50)));
    ::close(other);

    auto writing = std::async(std::launch::async, [this] { return write_file(at("b"), {'n', 'e', 'w'}); });
    EXPECT_EQ(writing.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    EXPECT_EQ(slurp(at("a")), "old");
    ::close(holder);
    ASSERT_EQ(writing.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    const Reply w = writing.get();
    EXPECT_TRUE(w.ok) << w.body;
    EXPECT_EQ(slurp(at("a")), "new");
}

struct ChildRun {
    Reply reply;
    long peak_rss_kb = 0;
};

// Runs one command in orlune-invoke as the user the tests run as, and gives its reply and the
// most memory it held. A child that has not answered within a minute is ended (a command that
// blocks) and reported as a failure.
ChildRun run_in_child(const std::string& command, const Json& args, const fs::path& scratch) {
    const fs::path args_file = scratch / "child-args.json";
    std::ofstream(args_file) << args.dump();
    ChildRun run;
    int out[2];
    if (::pipe(out) != 0) return {Reply::failure("pipe failed")};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(ORLUNE_INVOKE, "orlune-invoke", command.c_str(), args_file.c_str(), static_cast<char*>(nullptr));
        ::_exit(122);
    }
    ::close(out[1]);
    std::string line;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool ended = false;
    for (char buf[4096];;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{out[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) == 0) {
            ::kill(pid, SIGKILL);
            ended = true;
            break;
        }
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    fs::remove(args_file);
    run.peak_rss_kb = usage.ru_maxrss;
    if (ended) {
        run.reply = Reply::failure("still waiting after a minute");
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        run.reply = Reply::failure("orlune-invoke ended with status " + std::to_string(status));
    } else {
        const Json reply = Json::parse(line);
        run.reply = reply.at("ok").get<bool>() ? Reply::json_text(reply.at("value").dump())
                                               : Reply::failure(reply.at("error").get<std::string>());
    }
    return run;
}

std::string as_reply(const std::string& bytes) {
    return Json(std::vector<int>(reinterpret_cast<const unsigned char*>(bytes.data()),
                                 reinterpret_cast<const unsigned char*>(bytes.data()) + bytes.size()))
        .dump();
}

// Files of the system report size 0: what they hold is read whatever size they report, and one
// that never ends is read only to the limit. Nothing makes the command wait.
TEST_F(FileCommands, ReadNeverWaitsNorReadsPastTheLimit) {
    // The kernel's symbol list: megabytes, well past the first buffer.
    for (const char* path : {"/proc/self/cmdline", "/proc/version", "/proc/kallsyms"}) {
        if (!fs::exists(path)) continue;
        const Reply r = answered_in_time([path] { return read_file_bytes(path); }, [] {});
        EXPECT_EQ(r.body, as_reply(slurp(path))) << path;
    }

    // A pipe whose writer sends nothing.
    ASSERT_EQ(::mkfifo(at("pipe").c_str(), 0600), 0);
    const int both_ends = ::open(at("pipe").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(both_ends, 0);
    const Reply pipe = answered_in_time([this] { return read_file_bytes(at("pipe")); },
                                        [both_ends] { (void)::write(both_ends, "x", 1); });
    ::close(both_ends);
    EXPECT_EQ(pipe.body, std::string("读取文件失败: ") + files::kNotARegularFileText);

    // About 256 GB of page map: read to one byte past the limit, then refused, the memory held
    // bounded by the limit (with the buffer's growth).
    const ChildRun map = run_in_child("read_file_bytes", Json{{"path", "/proc/self/pagemap"}}, scratch_);
    EXPECT_EQ(map.reply.body, std::string("读取文件失败: ") + files::kFileTooLargeText);
    EXPECT_LT(map.peak_rss_kb, static_cast<long>(files::kMaxReadBytes * 4 / 1024));

    // The kernel log is a regular file whose reads wait for news (only root may read it). Reading
    // it takes the messages it has, so it is read only here.
    const int kmsg = ::open("/proc/kmsg", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (kmsg < 0) GTEST_SKIP() << "/proc/kmsg cannot be read here";
    ::close(kmsg);
    const ChildRun log = run_in_child("read_file_bytes", Json{{"path", "/proc/kmsg"}}, scratch_);
    EXPECT_EQ(log.reply.body, std::string("读取文件失败: ") + files::kReadWouldWaitText);
}

}  // namespace
}  // namespace orlune

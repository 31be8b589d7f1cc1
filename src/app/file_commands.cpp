#include "app/file_commands.hpp"

#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "app/json_writer.hpp"
#include "app/utf8.hpp"

extern char** environ;

namespace orlune {
namespace {

// A failed file operation: an error number of the system, or a message of our own.
class IoFailure {
public:
    static IoFailure os(int code) { return IoFailure(files::os_error_text(code)); }
    static IoFailure own(std::string message) { return IoFailure(std::move(message)); }
    const std::string& text() const { return text_; }

private:
    explicit IoFailure(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// Closes a descriptor that an error path leaves open.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now and reports a failure of close itself (EINTR leaves the descriptor closed).
    void close_checked() {
        int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0 && errno != EINTR) throw IoFailure::os(errno);
    }

private:
    int fd_;
};

// While it lives, a write into a pipe whose reader has gone (SIGPIPE) or past the process's file
// size limit (SIGXFSZ) fails with EPIPE or EFBIG instead of ending the program. Both signals are
// sent to the writing thread: they are blocked here and taken back before the old mask returns.
class QuietWriteSignals {
public:
    QuietWriteSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGPIPE);
        sigaddset(&set_, SIGXFSZ);
        ::pthread_sigmask(SIG_BLOCK, &set_, &old_);
    }
    QuietWriteSignals(const QuietWriteSignals&) = delete;
    QuietWriteSignals& operator=(const QuietWriteSignals&) = delete;
    ~QuietWriteSignals() {
        for (int sig : {SIGPIPE, SIGXFSZ}) {
            if (sigismember(&old_, sig)) continue;  // blocked before: not ours to take
            sigset_t pending, one;
            sigemptyset(&one);
            sigaddset(&one, sig);
            const timespec now{};
            while (::sigpending(&pending) == 0 && sigismember(&pending, sig) && ::sigtimedwait(&one, nullptr, &now) > 0) {
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t set_{}, old_{};
};

// Everything up to and including the last "/" ("" when there is none), and the rest.
std::string_view dir_part(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}
std::string_view base_part(std::string_view path) { return path.substr(dir_part(path).size()); }

// The system cuts a path at its first NUL byte and would use another file than the one named.
void check_path(const std::string& path) {
    if (path.find('\0') != std::string::npos) throw IoFailure::own(files::kNulInPathText);
}

// Writes all bytes at the descriptor's position (or at `offset` with pwrite when given).
void write_all(int fd, const std::uint8_t* data, std::size_t size, std::optional<off_t> offset = std::nullopt) {
    std::size_t done = 0;
    while (done < size) {
        const std::size_t chunk = std::min<std::size_t>(size - done, std::size_t{1} << 30);
        const ssize_t n = offset ? ::pwrite(fd, data + done, chunk, *offset + static_cast<off_t>(done))
                                 : ::write(fd, data + done, chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoFailure::os(errno);
        }
        if (n == 0) throw IoFailure::own("failed to write whole buffer");
        done += static_cast<std::size_t>(n);
    }
}

void clear_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
}

// Opens a file for writing without waiting: a pipe without a reader is refused at once instead of
// blocking until one comes. The descriptor is blocking again afterwards. -1 with errno set.
int try_open_for_writing(const std::string& path, int extra_flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | extra_flags, 0666);
    if (fd >= 0) clear_nonblocking(fd);
    return fd;
}

[[noreturn]] void open_failed(int err) {
    if (err == ENXIO) throw IoFailure::own(files::kPipeWithoutReaderText);
    throw IoFailure::os(err);
}

int open_for_writing(const std::string& path) {
    const int fd = try_open_for_writing(path, 0);
    if (fd < 0) open_failed(errno);
    return fd;
}

// Reads from the start of an open file until its end, at most `limit` bytes; false when there is
// more.
bool read_to_end(int fd, std::uint64_t size_hint, std::uint64_t limit, std::string& out) {
    const std::uint64_t first = std::min<std::uint64_t>(size_hint, limit) + 1;
    out.assign(static_cast<std::size_t>(std::max<std::uint64_t>(first, 8192)), '\0');
    std::size_t len = 0;
    for (;;) {
        if (len == out.size()) {
            if (len > limit) return false;
            out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::uint64_t{len} * 2, limit + 1)));
        }
        const ssize_t n = ::pread(fd, out.data() + len, out.size() - len, static_cast<off_t>(len));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw IoFailure::os(errno);
        }
        if (n == 0) break;
        len += static_cast<std::size_t>(n);
    }
    out.resize(len);
    return len <= limit;
}

// A second descriptor for reading the same file that `fd` holds, or -1 when it may not be read.
int reopen_for_reading(int fd, const std::string& path, const struct stat& st) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    int rfd = ::open(proc.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (rfd < 0) rfd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (rfd < 0) return -1;
    struct stat rst {};
    if (::fstat(rfd, &rst) != 0 || rst.st_dev != st.st_dev || rst.st_ino != st.st_ino) {
        ::close(rfd);
        return -1;
    }
    return rfd;
}

// Puts the old content back after a failed in-place write; the error text of that, or empty.
std::string restore(int fd, const std::string& old) {
    try {
        write_all(fd, reinterpret_cast<const std::uint8_t*>(old.data()), old.size(), off_t{0});
        if (::ftruncate(fd, static_cast<off_t>(old.size())) != 0) throw IoFailure::os(errno);
        if (::fsync(fd) != 0) throw IoFailure::os(errno);
    } catch (const IoFailure& e) {
        return e.text();
    }
    return {};
}

// The in-place write of a regular file whose write lock `fd` holds; see write_in_place.
void write_locked(Fd& fd, const std::string& path, const struct stat& st, bool created,
                  const std::vector<std::uint8_t>& bytes) {
    // The old content, so that it can be put back. A file that may be written but not read keeps
    // no copy; it is still never cut before the new bytes are in.
    std::string old;
    bool have_old = created || st.st_size == 0;
    if (!have_old) {
        const int rfd = reopen_for_reading(fd.get(), path, st);
        if (rfd >= 0) {
            Fd reader(rfd);
            if (!read_to_end(reader.get(), static_cast<std::uint64_t>(st.st_size), files::kMaxOldContentBytes, old))
                throw IoFailure::own(files::kOldFileTooLargeText);
            have_old = true;
        }
    }

    try {
        // Space for the new bytes first, where the file system can promise it: a full disk is then
        // found before anything changes.
        if (bytes.size() > static_cast<std::size_t>(st.st_size)) {
            const int err = ::fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size()));
            if (err != 0 && (errno == ENOSPC || errno == EFBIG || errno == EDQUOT)) throw IoFailure::os(errno);
        }
        write_all(fd.get(), bytes.data(), bytes.size(), off_t{0});
        if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) throw IoFailure::os(errno);
        if (::fsync(fd.get()) != 0) throw IoFailure::os(errno);
        fd.close_checked();  // lets the next writer in
    } catch (const IoFailure& e) {
        if (created) {
            ::unlink(path.c_str());
            throw;
        }
        if (!have_old) throw IoFailure::own(e.text() + files::kOldContentLostText);
        const std::string restore_error = restore(fd.get(), old);
        if (!restore_error.empty())
            throw IoFailure::own(e.text() + files::kOldContentLostText + " (" + restore_error + ")");
        throw;
    }
}

// Opens the in-place target for writing, creating it when it does not exist; `created` tells.
Fd open_in_place(const std::string& path, bool& created) {
    created = false;
    int raw = try_open_for_writing(path, 0);
    if (raw < 0 && errno == ENOENT) {
        raw = try_open_for_writing(path, O_CREAT | O_EXCL);
        created = raw >= 0;
    }
    if (raw < 0) open_failed(errno);
    return Fd(raw);
}

// True when `path` still names the file that `st` describes (or cannot be looked at again).
bool still_named(const std::string& path, const struct stat& st) {
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) return errno != ENOENT;
    return now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

// Writes the file where it is, for targets that must not be replaced: devices, pipes, files with
// several names, files in folders that admit no new file. A regular file keeps its old content
// until the new one is complete: the new bytes overwrite it from the start and the length is cut
// only at the end; when anything fails on the way, the old bytes are written back. All of that
// happens under the file's write lock, so that writers of one file (other windows, other
// programs that lock it) take turns and the file ends with one writer's whole content.
void write_in_place(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    const auto deadline = std::chrono::steady_clock::now() + files::kLockPatience;
    bool created = false;
    for (;;) {
        Fd fd = open_in_place(path, created);
        struct stat st {};
        if (::fstat(fd.get(), &st) != 0) throw IoFailure::os(errno);
        const QuietWriteSignals quiet;

        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe: its bytes are not ours to keep, and it is not locked (a program
            // may hold a device's lock for as long as it runs).
            write_all(fd.get(), bytes.data(), bytes.size());
            fd.close_checked();
            return;
        }

        using std::chrono::milliseconds;
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!files::lock_for_writing(fd.get(), std::max(left, milliseconds{0})))
            throw IoFailure::own(files::kFileLockedText);
        // The writer before may have removed or replaced the file: write the one that has the name.
        if (!still_named(path, st)) {
            if (std::chrono::steady_clock::now() >= deadline) throw IoFailure::own(files::kFileLockedText);
            continue;
        }
        if (::fstat(fd.get(), &st) != 0) throw IoFailure::os(errno);
        // A file made here that another writer filled meanwhile is put back, not removed.
        if (st.st_size > 0) created = false;
        write_locked(fd, path, st, created, bytes);
        return;
    }
}

// Follows the symbolic links of the last path component, so that replacing a file through a link
// replaces the file and keeps the link. A link to a missing file gives the missing file's path.
std::string resolve_links(std::string path) {
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (hops == 40) throw IoFailure::os(ELOOP);
        std::string target(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
            if (n < 0) throw IoFailure::os(errno);
            if (static_cast<std::size_t>(n) < target.size()) {
                target.resize(static_cast<std::size_t>(n));
                break;
            }
            target.resize(target.size() * 2);
        }
        if (!target.empty() && target.front() == '/')
            path = std::move(target);
        else
            path = std::string(dir_part(path)) + target;
    }
}

// Creates a new, empty file beside `target` (mode 0666 less the umask) and returns its path.
// Returns the error number when the folder refuses it.
int create_temporary(const std::string& target, std::string& temp_path, int& fd_out) {
    std::string_view base = base_part(target);
    // Keep the name short enough for the file system; cut at a character boundary.
    std::size_t keep = std::min<std::size_t>(base.size(), 96);
    while (keep > 0 && keep < base.size() && (static_cast<unsigned char>(base[keep]) & 0xC0) == 0x80) --keep;
    const std::string prefix = std::string(dir_part(target)) + "." + std::string(base.substr(0, keep)) + ".";
    std::random_device rd;
    static constexpr char kHex[] = "0123456789abcdef";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint64_t r = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
        std::string name = prefix;
        for (int i = 0; i < 12; ++i, r >>= 4) name.push_back(kHex[r & 15]);
        name += ".tmp";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            temp_path = std::move(name);
            fd_out = fd;
            return 0;
        }
        if (errno != EEXIST) return errno;
    }
    return EEXIST;
}

void sync_folder(const std::string& target) {
    std::string dir(dir_part(target));
    if (dir.empty()) dir = ".";
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);  // durability of the new name only; the data is already on disk
    ::close(fd);
}

// Stores `bytes` at `path` so that a failure leaves the old file as it was: the bytes go to a new
// file in the same folder, reach the disk, and then take the target's name in one step.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    check_path(path);
    if (base_part(path).empty()) return write_in_place(path, bytes);  // "" or ".../": the system's error
    const std::string target = resolve_links(path);
    if (base_part(target).empty()) return write_in_place(target, bytes);

    struct stat st {};
    bool exists = false;
    if (::stat(target.c_str(), &st) == 0) {
        exists = true;
        // A device or pipe is written, never replaced (nor opened twice: a pipe's reader would see
        // the first close as the end); a file with several names keeps them all.
        if (!S_ISREG(st.st_mode) || st.st_nlink > 1) return write_in_place(target, bytes);
        // Opening the file for writing checks what writing it in place would check (permissions,
        // read-only or immutable files, running programs) before anything changes.
        Fd probe(open_for_writing(target));
        if (::fstat(probe.get(), &st) != 0) throw IoFailure::os(errno);
        if (!S_ISREG(st.st_mode)) return write_in_place(target, bytes);
    } else if (errno != ENOENT) {
        // Directories in the way, permissions of the folders: the in-place open gives the system's
        // own answer.
        return write_in_place(target, bytes);
    }

    std::string temp;
    int raw_fd = -1;
    if (const int err = create_temporary(target, temp, raw_fd); err != 0) {
        // A folder that admits no new file while the file itself is writable.
        if (exists && (err == EACCES || err == EPERM || err == EROFS)) return write_in_place(target, bytes);
        throw IoFailure::os(err);
    }
    Fd fd(raw_fd);
    try {
        if (exists) {
            // Owner first: a change of owner clears the set-id bits that the mode then restores.
            if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) (void)::fchown(fd.get(), st.st_uid, st.st_gid);
            if (::fchmod(fd.get(), st.st_mode & 07777) != 0) throw IoFailure::os(errno);
        }
        {
            const QuietWriteSignals quiet;
            write_all(fd.get(), bytes.data(), bytes.size());
        }
        if (::fsync(fd.get()) != 0) throw IoFailure::os(errno);
        fd.close_checked();
        if (::rename(temp.c_str(), target.c_str()) != 0) {
            const int err = errno;
            // The target is a mount point or otherwise cannot be replaced by name.
            if (exists && (err == EBUSY || err == EXDEV)) {
                ::unlink(temp.c_str());
                return write_in_place(target, bytes);
            }
            throw IoFailure::os(err);
        }
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    sync_folder(target);
}

// One read into `into`: the number of bytes, 0 at the end. A non-blocking source that has nothing
// yet (a kernel log) is refused instead of waited for.
std::size_t read_some(int fd, char* into, std::size_t room) {
    for (;;) {
        const ssize_t n = ::read(fd, into, room);
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) throw IoFailure::own(files::kReadWouldWaitText);
        throw IoFailure::os(errno);
    }
}

// Reads from the descriptor's position to the end, whatever size the file reports: false when
// there are more than `limit` bytes, of which no more than `limit` are held. The buffer starts at
// the reported size and grows only when more comes: a full buffer is followed by a small look
// ahead, so that a file of the size it reports is read without growing, and a file without end
// stops one look past the limit. (Some files of the system take only reads in steps of 8 bytes.)
bool read_at_most(int fd, std::uint64_t size_hint, std::uint64_t limit, std::string& out) {
    constexpr std::uint64_t kFirstBuffer = 64 * 1024;
    out.assign(static_cast<std::size_t>(std::min(std::max(size_hint, kFirstBuffer), limit)), '\0');
    std::size_t len = 0;
    for (;;) {
        if (len < out.size()) {
            const std::size_t n = read_some(fd, out.data() + len, out.size() - len);
            if (n == 0) break;
            len += n;
            continue;
        }
        char ahead[4096];
        const std::size_t n = read_some(fd, ahead, sizeof ahead);
        if (n == 0) break;
        if (len + n > limit) return false;
        out.resize(static_cast<std::size_t>(std::min<std::uint64_t>(std::max(len * 2, len + n), limit)));
        std::memcpy(out.data() + len, ahead, n);
        len += n;
    }
    out.resize(len);
    return true;
}

// The bytes of a regular file of at most kMaxReadBytes. Anything else is refused before a byte is
// read: a pipe or a device could block or never end.
std::string read_file(const std::string& path) {
    check_path(path);
    // Without waiting, now and while reading: opening a pipe for reading would block until a writer
    // comes, and some files of the system that look regular block until they have news.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (fd.get() < 0) throw IoFailure::os(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw IoFailure::os(errno);
    if (S_ISDIR(st.st_mode)) throw IoFailure::os(EISDIR);
    if (!S_ISREG(st.st_mode)) throw IoFailure::own(files::kNotARegularFileText);
    if (static_cast<std::uint64_t>(st.st_size) > files::kMaxReadBytes) throw IoFailure::own(files::kFileTooLargeText);
    std::string data;
    // Files of the system report size 0 and may never end; a file may grow while it is read.
    if (!read_at_most(fd.get(), static_cast<std::uint64_t>(st.st_size), files::kMaxReadBytes, data))
        throw IoFailure::own(files::kFileTooLargeText);
    return data;
}

// Starts a program found on PATH with its arguments as given (no shell) and standard input and
// output on /dev/null. Returns 0 or the error number.
int spawn(const std::vector<std::string>& argv, pid_t& pid) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (int err = posix_spawn_file_actions_init(&actions); err != 0) return err;
    if (int err = posix_spawnattr_init(&attr); err != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return err;
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child starts with no blocked and no ignored signals, whatever this thread has.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int err = posix_spawnp(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return err;
}

// Waits for a child; true when it ended with status 0.
bool reap(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<std::string> show_items_call(const std::string& uri) {
    return {"dbus-send",
            "--session",
            "--print-reply",
            "--reply-timeout=5000",
            "--dest=org.freedesktop.FileManager1",
            "--type=method_call",
            "/org/freedesktop/FileManager1",
            "org.freedesktop.FileManager1.ShowItems",
            "array:string:" + uri,
            "string:"};
}

// Runs `job` on a thread of its own that nobody joins; without a thread it is left undone (the
// child then stays unreaped until the program ends).
template <class F>
void in_background(F&& job) {
    try {
        std::thread(std::forward<F>(job)).detach();
    } catch (...) {
    }
}

// Asks the desktop's file manager to show the file selected; when that call fails or nobody
// answers, opens the folder that holds it. Only a failure to start any program is reported.
void reveal(const std::string& path) {
    check_path(path);
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        std::string cwd(4096, '\0');
        while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
            if (errno != ERANGE) throw IoFailure::os(errno);
            cwd.resize(cwd.size() * 2);
        }
        cwd.resize(std::strlen(cwd.c_str()));
        absolute = cwd + (cwd == "/" ? "" : "/") + absolute;
    }
    const std::string folder = files::parent_folder(absolute);

    pid_t pid = 0;
    if (spawn(show_items_call(files::file_uri(absolute)), pid) == 0) {
        in_background([pid, folder] {
            if (reap(pid)) return;
            pid_t opener = 0;
            if (spawn({"xdg-open", folder}, opener) == 0) reap(opener);
        });
        return;
    }
    if (const int err = spawn({"xdg-open", folder}, pid); err != 0) throw IoFailure::os(err);
    in_background([pid] { reap(pid); });
}

}  // namespace

namespace files {

bool lock_for_writing(int fd, std::chrono::milliseconds patience) {
    // Polled rather than waited for in the kernel, so that the wait has an end.
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = std::chrono::milliseconds{1};
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return true;  // no locks here (ENOLCK, EOPNOTSUPP): write unlocked
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds{32});
    }
}

namespace {

// The locale whose message catalogue the user reads.
locale_t user_messages_locale() {
    // Made once: the environment the program started with does not change while it runs.
    static const locale_t messages = [] {
        // The catalogue's texts are wanted in UTF-8 whatever character set the user's locale names.
        locale_t text = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
        if (!text) text = ::newlocale(LC_CTYPE_MASK, "", nullptr);
        if (!text) return locale_t{nullptr};
        // "" reads LC_ALL, LC_MESSAGES and LANG in that order, as the system's own tools do.
        const locale_t both = ::newlocale(LC_MESSAGES_MASK, "", text);
        if (!both) ::freelocale(text);
        return both;
    }();
    return messages;
}

}  // namespace

std::string os_error_text(int code, locale_t messages) {
    std::string text;
    if (messages) {
        const char* translated = ::strerror_l(code, messages);
        if (translated && utf8::valid(translated)) text = translated;
    }
    if (text.empty()) {
        const char* description = ::strerrordesc_np(code);
        text = description ? description : "Unknown error " + std::to_string(code);
    }
    return text + " (os error " + std::to_string(code) + ")";
}

std::string os_error_text(int code) { return os_error_text(code, user_messages_locale()); }

std::string file_uri(std::string_view absolute_path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : absolute_path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 15]);
        }
    }
    return uri;
}

std::string parent_folder(std::string_view absolute_path) {
    std::string_view p = absolute_path;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    const auto slash = p.rfind('/');
    if (slash == std::string_view::npos) return ".";
    if (slash == 0) return "/";
    return std::string(p.substr(0, slash));
}

}  // namespace files

Reply write_file_command(const CommandArgs& args) {
    const auto path = args.get<std::string>("path");
    const auto contents = args.get<std::vector<std::uint8_t>>("contents");
    try {
        write_file(path, contents);
    } catch (const IoFailure& e) {
        return Reply::failure("写入文件失败: " + e.text());
    }
    return Reply::null();
}

Reply read_file_bytes_command(const CommandArgs& args) {
    const auto path = args.get<std::string>("path");
    std::string bytes;
    try {
        bytes = read_file(path);
    } catch (const IoFailure& e) {
        return Reply::failure("读取文件失败: " + e.text());
    }
    JsonWriter out;
    out.byte_array(bytes);
    return std::move(out).reply();
}

Reply show_in_folder_command(const CommandArgs& args) {
    const auto path = args.get<std::string>("path");
    try {
        reveal(path);
    } catch (const IoFailure& e) {
        return Reply::failure("打开文件夹失败: " + e.text());
    }
    return Reply::null();
}

}  // namespace orlune

/*
 * Reads a whole regular file into a string with a byte cap, and turns system error numbers into
 * Chinese hints. read_file opens without blocking, uses fstat to refuse directories, pipes,
 * devices and files over the limit, then reads the measured size into a presized buffer. It keeps
 * reading in 64 KiB chunks in case the file grew, and fails once the total would pass the limit.
 * `out` is cleared first and again on each later failure, so a false return always leaves it
 * empty. Fd closes the descriptor on every return path.
 */
#include "import/file_bytes.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "import/large_pages.hpp"
#include "import/limits.hpp"

namespace orlune::import {
namespace {

// Owns one descriptor and closes it when the scope ends, so each early return in read_file
// releases it; a negative value (a failed open) is not closed.
struct Fd {
    int fd;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

}  // namespace

// Unlisted codes fall back to a generic hint, so the result always carries some text and the
// number. Example: ENOENT, which is 2 on Linux, gives the not-found hint followed by " (os error
// 2)".
std::string system_error_text(int code) {
    const char* what;
    switch (code) {
        case ENOENT: what = "文件不存在，请确认文件没有被移动或删除"; break;
        case EACCES:
        case EPERM: what = "没有读取此文件的权限，请检查文件权限或把文件复制到自己的文件夹后再导入"; break;
        case EISDIR: what = "这是一个文件夹，不是文件；请选择表格文件"; break;
        case ENOTDIR: what = "路径中的某一级不是文件夹，请检查文件路径"; break;
        case ENAMETOOLONG: what = "文件路径过长，请把文件移到路径较短的文件夹后再导入"; break;
        case ELOOP: what = "符号链接层数过多，请直接选择文件本身"; break;
        case EMFILE:
        case ENFILE: what = "同时打开的文件过多，请稍后再试"; break;
        case EIO: what = "读取时发生输入输出错误，请检查磁盘或把文件复制到本地后再导入"; break;
        case ENOMEM: what = "内存不足，请关闭其他程序后再试"; break;
        case ENXIO:
        case ENODEV: what = "设备不可用，请检查文件所在的磁盘"; break;
        default: what = "系统错误，请确认文件可以正常打开后再试"; break;
    }
    return std::string(what) + " (os error " + std::to_string(code) + ")";
}

bool read_file(const std::string& path, std::string& out, std::string& error, std::uint64_t limit) {
    out.clear();
    // c_str() would end the path at the embedded NUL and open a different, shorter path, so such a
    // path is refused before open.
    if (path.find('\0') != std::string::npos) {
        error = "文件路径中含有空字符，无法读取；请重新选择文件";
        return false;
    }
    // Non-blocking, so that opening a pipe without a writer returns at once; only regular files
    // are read.
    Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)};
    if (f.fd < 0) {
        error = system_error_text(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(f.fd, &st) != 0) {
        error = system_error_text(errno);
        return false;
    }
    // A directory gets the same text as an EISDIR from open, whichever of the two calls notices
    // it.
    if (S_ISDIR(st.st_mode)) {
        error = system_error_text(EISDIR);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = "这不是普通文件(可能是管道或设备)，无法读取；请选择保存在磁盘上的表格文件";
        return false;
    }
    // Checked before any allocation, so an oversized file costs no memory.
    if (static_cast<std::uint64_t>(st.st_size) > limit) {
        error = file_too_large_text();
        return false;
    }
    // Reserve, then advise, then resize: the advice covers the final buffer, because a resize
    // within the reserved capacity keeps the same memory.
    out.reserve(static_cast<std::size_t>(st.st_size));
    advise_large_pages(out.data(), out.capacity());
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    // Short reads are normal, so this loops until the measured size is filled; EINTR retries the
    // same read.
    while (got < out.size()) {
        const ssize_t k = ::read(f.fd, out.data() + got, out.size() - got);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) {
            error = system_error_text(errno);
            out.clear();
            return false;
        }
        if (k == 0) break;  // it shrank
        got += static_cast<std::size_t>(k);
    }
    // Trims the buffer when the file shrank after fstat.
    out.resize(got);
    // It may have grown since it was measured: read on, within the limit.
    char buf[1 << 16];
    for (;;) {
        const ssize_t k = ::read(f.fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0) {
            error = system_error_text(errno);
            out.clear();
            return false;
        }
        if (k == 0) break;
        // Checked before appending, so `out` never passes the limit. Example: limit 100, 90 bytes
        // held, a read of 20 fails here.
        if (out.size() + static_cast<std::size_t>(k) > limit) {
            out.clear();
            error = file_too_large_text();
            return false;
        }
        out.append(buf, static_cast<std::size_t>(k));
    }
    return true;
}

}  // namespace orlune::import

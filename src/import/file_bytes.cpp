#include "import/file_bytes.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlune::import {
namespace {

std::string system_error(int code) { return std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")"; }

}  // namespace

bool read_file(const std::string& path, std::string& out, std::string& error, std::uint64_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = system_error(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<std::uint64_t>(st.st_size) > limit) {
            ::close(fd);
            error = "file is larger than " + std::to_string(limit >> 20) + " MiB";
            return false;
        }
        out.reserve(static_cast<std::size_t>(st.st_size));
    }
    out.clear();
    char buf[1 << 16];
    for (;;) {
        const ssize_t k = ::read(fd, buf, sizeof buf);
        if (k < 0) {
            if (errno == EINTR) continue;
            error = system_error(errno);
            ::close(fd);
            return false;
        }
        if (k == 0) break;
        if (out.size() + static_cast<std::size_t>(k) > limit) {
            ::close(fd);
            error = "file is larger than " + std::to_string(limit >> 20) + " MiB";
            return false;
        }
        out.append(buf, static_cast<std::size_t>(k));
    }
    ::close(fd);
    return true;
}

}  // namespace orlune::import

// orlune-invoke: sends one command with its JSON arguments through the real dispatcher, without a
// window, and prints one line: {"ok":true,"value":<value>} or {"ok":false,"error":"<text>"}.
//
//   orlune-invoke COMMAND [ARGS.json | -]      arguments as JSON text from a file or standard input
//   orlune-invoke --bytes COMMAND FILE         the file's bytes as a raw-bytes payload
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "app/dispatcher.hpp"
#include "app/json_writer.hpp"

namespace {

bool read_all(const std::string& path, std::string& out) {
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // A file is read straight into one buffer of its size; a pipe in chunks.
    struct stat st {};
    std::size_t chunk = 1 << 16;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) chunk = static_cast<std::size_t>(st.st_size) + 1;
    bool ok = true;
    for (;;) {
        const std::size_t used = out.size();
        out.resize(used + chunk);
        const ssize_t n = ::read(fd, out.data() + used, chunk);
        if (n < 0 && errno == EINTR) {
            out.resize(used);
            continue;
        }
        out.resize(used + (n > 0 ? static_cast<std::size_t>(n) : 0));
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        chunk = 1 << 16;  // what is left of a file that grew, or the rest of a pipe
    }
    if (fd != STDIN_FILENO) ::close(fd);
    return ok;
}

int usage() {
    std::fprintf(stderr,
                 "usage: orlune-invoke COMMAND [ARGS.json | -]\n"
                 "       orlune-invoke --bytes COMMAND FILE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int i = 1;
    bool bytes = false;
    if (i < argc && std::string(argv[i]) == "--bytes") {
        bytes = true;
        ++i;
    }
    if (i >= argc) return usage();
    const std::string command = argv[i++];
    const std::string source = i < argc ? argv[i] : "-";
    if (bytes && i >= argc) return usage();

    std::string text;
    if (!read_all(source, text)) {
        std::fprintf(stderr, "orlune-invoke: cannot read %s\n", source.c_str());
        return 2;
    }
    orlune::Payload payload = bytes ? orlune::Payload::bytes(std::move(text)) : orlune::Payload::json(std::move(text));
    const orlune::Reply reply = orlune::run_command(command, std::move(payload));

    // The value is written as it is, in pieces around it: no joined copy of a large reply.
    auto put = [](std::string_view s) { std::fwrite(s.data(), 1, s.size(), stdout); };
    if (reply.ok) {
        put("{\"ok\":true,\"value\":");
        put(reply.body);
    } else {
        std::string error;
        orlune::append_json_string(error, reply.body, orlune::InvalidUtf8::Replace);
        put("{\"ok\":false,\"error\":");
        put(error);
    }
    put("}\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
}

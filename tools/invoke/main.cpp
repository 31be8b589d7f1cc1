// orlune-invoke: sends one command with its JSON arguments through the real dispatcher, without a
// window, and prints one line: {"ok":true,"value":<value>} or {"ok":false,"error":"<text>"}.
//
//   orlune-invoke COMMAND [ARGS.json | -]      arguments as JSON text from a file or standard input
//   orlune-invoke --bytes COMMAND FILE         the file's bytes as a raw-bytes payload
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/dispatcher.hpp"
#include "app/json_writer.hpp"

namespace {

bool read_all(const std::string& path, std::string& out) {
    std::FILE* f = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // A file is read in one piece when its size is known; a pipe in chunks.
    struct stat st {};
    if (f != stdin && ::fstat(::fileno(f), &st) == 0 && S_ISREG(st.st_mode)) out.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    const bool ok = !std::ferror(f);
    if (f != stdin) std::fclose(f);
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
        put(reply.text());
    } else {
        std::string error;
        orlune::append_json_string(error, reply.body, orlune::InvalidUtf8::Replace);
        put("{\"ok\":false,\"error\":");
        put(error);
    }
    put("}\n");
    return std::fflush(stdout) == 0 ? 0 : 1;
}

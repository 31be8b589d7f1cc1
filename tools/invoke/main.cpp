// orlune-invoke: sends one command with its JSON arguments through the real dispatcher, without a
// window, and prints one line: {"ok":true,"value":<value>} or {"ok":false,"error":"<text>"}.
//
//   orlune-invoke COMMAND [ARGS.json | -]      arguments as JSON text from a file or standard input
//   orlune-invoke --bytes COMMAND FILE         the file's bytes as a raw-bytes payload
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "app/dispatcher.hpp"

namespace {

bool read_all(const std::string& path, std::string& out) {
    if (path == "-") {
        std::ostringstream ss;
        ss << std::cin.rdbuf();
        out = ss.str();
        return true;
    }
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), {});
    return true;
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
    const orlune::Payload payload = bytes ? orlune::Payload::bytes(std::move(text)) : orlune::Payload::json(std::move(text));
    const orlune::Reply reply = orlune::run_command(command, payload);

    std::string line;
    if (reply.ok)
        line = "{\"ok\":true,\"value\":" + reply.body + "}";
    else
        line = "{\"ok\":false,\"error\":" + orlune::Json(reply.body).dump(-1, ' ', false, orlune::Json::error_handler_t::replace) + "}";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

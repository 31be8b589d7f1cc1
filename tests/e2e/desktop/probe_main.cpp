// orlune-probe: the desktop program with one test option.
//   orlune-probe --script FILE [--keep-open]
// runs FILE (the body of an async function, with `probe` in scope) in the page once it has loaded,
// prints {"result":{"ok":..,"value"|"error":..},"host":{..}} on standard output and closes the
// window (unless --keep-open).
#include <cstdio>
#include <string>

#include "app/startup.hpp"
#include "desktop_probe.hpp"

int main(int argc, char** argv) {
    orlune::host::probe::Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--script" && i + 1 < argc)
            options.script_path = argv[++i];
        else if (a == "--keep-open")
            options.keep_open = true;
        else {
            std::fprintf(stderr, "usage: orlune-probe --script FILE [--keep-open]\n");
            return 2;
        }
    }
    orlune::host::probe::configure(options);
    orlune::run_application();
}

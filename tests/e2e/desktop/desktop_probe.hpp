#pragma once
// Test-only additions to the host, compiled into orlune-probe and never into orlune: run a script
// in the page once it has loaded and print its JSON result on standard output.
#include <string>

#include "app/command.hpp"
#include "host/framework.hpp"

namespace orlune::host {
class MainWindow;
}

namespace orlune::host::probe {

struct Options {
    std::string script_path;
    bool keep_open = false;  // stay open after printing the result (the test closes the window)
};
void configure(Options options);

void page_loaded(MainWindow& window);
// True when the message was the probe's own and has been answered.
bool handle_message(MainWindow& window, const std::string& name, const Payload& payload, const Responder& respond);

}  // namespace orlune::host::probe

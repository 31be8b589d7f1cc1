/*
 * Assembles and starts the application. It names the program, registers a setup step, the dialog
 * plugin and a handler that passes every call to dispatch. It builds the application context on a
 * thread of its own, then builds the application from that context and runs its event loop on the
 * calling thread. Each start-up failure goes to host::fail_startup, and once the loop returns the
 * process ends through std::_Exit.
 */
#include "app/startup.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "app/dispatcher.hpp"
#include "assets/asset_table.hpp"
#include "host/core/app_context.hpp"
#include "host/core/stack_thread.hpp"
#include "host/dialogs.hpp"
#include "host/framework.hpp"
#include "host/gtk_webview.hpp"

namespace orlune {
namespace {

// The web view keeps the page's local storage under $XDG_DATA_HOME/<this name>/: it must stay the
// same in every version, whatever the program file is called.
constexpr const char* kProgramName = "orlune";
// Names the context thread; the same name appears in the message printed when that thread fails.
constexpr const char* kContextThreadName = "orlune-context";

// Recovers a message from a stored exception by rethrowing it; anything not derived from
// std::exception gives a fixed text.
std::string exception_text(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

[[noreturn]] void run() {
    // Set first, before the builder and the web view exist, since the storage directory is derived
    // from this name.
    host::gtk::set_program_name(kProgramName);

    host::Builder builder;                                                       // 1
    builder.setup([](host::Application&, std::string&) { return true; });        // 2
    try {                                                                        // 3
        builder.plugin(host::make_dialog_plugin());
    } catch (const std::exception& e) {
        host::fail_startup(std::string("error while building the application: ") + e.what());
    }
    builder.invoke_handler([](Call call) { return dispatch(std::move(call)); });  // 4

    std::optional<host::AppContext> context;                                     // 5
    // The lambda writes the context through the reference capture; it is read here only after
    // run_on_thread has returned its outcome.
    const host::ThreadOutcome outcome = host::run_on_thread(host::kContextStackSize, kContextThreadName, [&] {
        context = host::build_context(host::embedded_config(), &assets::serve);
    });
    if (outcome.create_error != 0)
        host::fail_startup(std::string("unable to create thread with 8MiB stack: ") + std::strerror(outcome.create_error));
    if (outcome.failure || !context) {
        std::fprintf(stderr, "thread '%s' failed: %s\n", kContextThreadName,
                     outcome.failure ? exception_text(outcome.failure).c_str() : "no context");
        host::fail_startup("failed to create the application context");
    }

    std::string error;                                                           // 6
    std::unique_ptr<host::Application> app = builder.build(std::move(*context), error);
    if (!app) host::fail_startup("error while running the application: " + error);

    const int code = app->run();                                                 // 7
    // The loop has ended (the last window closed): end the process with its code, also while
    // commands are still running on the workers.
    std::fflush(stdout);
    std::fflush(stderr);
    // std::_Exit runs no atexit handlers or static destructors, so the detached pool workers are
    // not torn down under running tasks; it also does not flush stdio, hence the two flushes
    // above.
    std::_Exit(code);
}

}  // namespace

void run_application() {
    try {
        run();
    } catch (const std::exception& e) {
        host::fail_startup(std::string("unrecoverable error at start-up (") + __FILE__ + "): " + e.what());
    } catch (...) {
        host::fail_startup(std::string("unrecoverable error at start-up (") + __FILE__ + ")");
    }
}

}  // namespace orlune

/*
 * Assembles and starts the application. Builder collects the setup hook, uniquely named plug-ins
 * and the command handler. build moves them into an Application, installs HostApp as the toolkit's
 * application object and starts the toolkit; run then calls OnInit and the event loop. OnInit
 * queues loop_ready, so windows are created and the setup hook runs only once the loop is
 * processing events. Any start-up failure ends the process through fail_startup.
 */
#include "host/framework.hpp"

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "host/main_window.hpp"

namespace orlune::host {
namespace {

// The toolkit's application object: no command line of its own, and the configured windows are
// created once the event loop runs.
class HostApp : public wxApp {
public:
    explicit HostApp(Application& app) : app_(app) {}

    bool OnInit() override {
        // Both the internal name and the display name come from the product name. Message boxes
        // use the display name as their default caption.
        SetAppName(wxString::FromUTF8(app_.context().product_name));
        SetAppDisplayName(wxString::FromUTF8(app_.context().product_name));
        // Deferred so that window creation happens inside the running loop, not before OnRun
        // starts it.
        CallAfter([this] { loop_ready(); });
        return true;
    }

    // An exception escaping an event handler must not take the loop down silently.
    bool OnExceptionInMainLoop() override {
        try {
            // Rethrows the exception in flight so its type can be inspected. Returning true keeps
            // the loop running after the message is printed.
            throw;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "orlune: unexpected error in the event loop: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "orlune: unexpected error in the event loop\n");
        }
        return true;
    }

private:
    void loop_ready() {
        std::string error;
        for (const WindowConfig& config : app_.context().windows) {
            // The first window that fails ends the process. The setup hook runs only after every
            // configured window exists.
            if (!MainWindow::create(app_, config, error))
                fail_startup("error while setting up the application: window `" + config.label + "`: " + error);
        }
        if (app_.setup_hook() && !app_.setup_hook()(app_, error))
            fail_startup("error while setting up the application: " + error);
    }

    Application& app_;
};

}  // namespace

void fail_startup(const std::string& message) {
    // _Exit skips the normal flushing of stdio buffers and atexit handlers, so both streams are
    // flushed by hand first.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
    std::_Exit(101);
}

Builder& Builder::setup(SetupHook hook) {
    setup_ = std::move(hook);
    return *this;
}

Builder& Builder::plugin(std::unique_ptr<Plugin> plugin) {
    if (!plugin || plugin->name().empty()) throw std::invalid_argument("invalid plug-in: no name");
    // Duplicate names are refused here, so Application::plugin, which returns the first match,
    // always finds the only one.
    for (const auto& p : plugins_)
        if (p->name() == plugin->name()) throw std::invalid_argument("invalid plug-in: `" + plugin->name() + "` registered twice");
    plugins_.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler) {
    handler_ = std::move(handler);
    return *this;
}

std::unique_ptr<Application> Builder::build(AppContext context, std::string& error) {
    auto app = std::make_unique<Application>(
        Application::Parts{std::move(context), std::move(setup_), std::move(plugins_), std::move(handler_)});
    // HostApp keeps a reference to the Application, so the returned pointer must stay alive as
    // long as the toolkit runs.
    wxApp::SetInstance(new HostApp(*app));
    // Static so that the argc reference and the argv given to wxEntryStart stay valid after build
    // returns. Only the program name is passed, with no arguments.
    static int argc = 1;
    static char name[] = "orlune";
    static char* argv[] = {name, nullptr};
    // On failure, the Application just built is destroyed as the unique_ptr goes out of scope, and
    // null is returned.
    if (!wxEntryStart(argc, argv)) {
        error = "the window system could not be initialised (is a display available?)";
        return nullptr;
    }
    return app;
}

Plugin* Application::plugin(const std::string& name) const {
    for (const auto& p : parts_.plugins)
        if (p->name() == name) return p.get();
    return nullptr;
}

int Application::run() {
    // CallOnInit runs OnInit, which queues loop_ready. OnRun then runs the loop until it exits and
    // returns its code.
    if (!wxTheApp->CallOnInit()) fail_startup("error while setting up the application: initialisation failed");
    return wxTheApp->OnRun();
}

}  // namespace orlune::host

#pragma once
// The desktop web-view framework the program is assembled on: an application builder with a
// setup hook, plug-ins for the page's "plugin:<name>|<op>" commands, one command handler for the
// program's own commands, and the application built from a context and run on the main thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/command.hpp"
#include "app/dispatcher.hpp"
#include "host/core/app_context.hpp"

class wxWindow;

namespace orlune::host {

// Answers one page call; main thread only, at most once.
using Responder = std::function<void(Reply)>;

struct PluginCall {
    std::string name;  // as the page sent it
    PluginCommand command;
    Payload payload;
    Responder respond;
};

class Plugin {
public:
    virtual ~Plugin() = default;
    virtual std::string name() const = 0;
    // Called on the main thread inside the web view's message callback; must not block.
    virtual void handle(PluginCall call, wxWindow* window) = 0;
};

class Application;
using SetupHook = std::function<bool(Application&, std::string& error)>;
using CommandHandler = std::function<bool(Call)>;

class Builder {
public:
    Builder& setup(SetupHook hook);
    // Throws std::invalid_argument when the plug-in has no name or its name is taken.
    Builder& plugin(std::unique_ptr<Plugin> plugin);
    Builder& invoke_handler(CommandHandler handler);

    // Sets up the toolkit and the application object; no window exists yet. Returns null with
    // `error` set when the toolkit cannot start (for example without a display).
    std::unique_ptr<Application> build(AppContext context, std::string& error);

private:
    SetupHook setup_;
    std::vector<std::unique_ptr<Plugin>> plugins_;
    CommandHandler handler_;
};

class Application {
public:
    struct Parts {
        AppContext context;
        SetupHook setup;
        std::vector<std::unique_ptr<Plugin>> plugins;
        CommandHandler handler;
    };
    explicit Application(Parts parts) : parts_(std::move(parts)) {}

    const AppContext& context() const { return parts_.context; }
    Plugin* plugin(const std::string& name) const;
    const CommandHandler& handler() const { return parts_.handler; }
    const SetupHook& setup_hook() const { return parts_.setup; }

    // Runs the event loop on the calling (main) thread; when it is ready the configured windows
    // are created, hidden unless configured visible, then the setup hook runs. Returns the
    // loop's exit code; a failure while setting up ends the process with status 101.
    int run();

private:
    Parts parts_;
};

// Ends the process at once after a start-up failure: the message on standard error, status 101.
[[noreturn]] void fail_startup(const std::string& message);

}  // namespace orlune::host

/*
 * Implements the application window: a frame holding a web view that loads the app origin. It
 * routes the page's script messages to built-in facilities, plug-ins or the program's command
 * handler, and answers with replies and events by running scripts in the page. A generation
 * counter, raised on each document commit, is stamped into every responder, so replies meant for a
 * replaced document are dropped; their large texts are taken back out of the reply store.
 * Responders reach the window through live() rather than a captured pointer, so a reply arriving
 * after the window is gone does nothing.
 */
#include "host/main_window.hpp"

#include <wx/app.h>
#include <wx/icon.h>
#include <wx/image.h>
#include <wx/webview.h>

#include <cstdio>

#include "app/dispatcher.hpp"
#include "host/core/origin.hpp"
#include "host/core/page_dialogs.hpp"
#include "host/core/page_script.hpp"
#include "host/core/window_geometry.hpp"
#include "host/gtk_webview.hpp"
#include "host/scheme_handler.hpp"
#include "host/window_ops.hpp"
#ifdef ORLUNE_HOST_PROBE
#include "desktop_probe.hpp"
#endif

namespace orlune::host {
namespace {

// Set by the constructor and cleared by the destructor. When several windows are configured, it
// points at the last one constructed.
MainWindow* g_live = nullptr;  // main thread only

// The script message handler name registered with the web view; the page posts its calls to it.
constexpr const char* kMessageHandler = "orlune";

long frame_style(const WindowConfig& c) {
    long style = wxSYSTEM_MENU | wxCAPTION | wxCLIP_CHILDREN;
    if (c.resizable) style |= wxRESIZE_BORDER;
    if (c.maximizable) style |= wxMAXIMIZE_BOX;
    if (c.minimizable) style |= wxMINIMIZE_BOX;
    if (c.closable) style |= wxCLOSE_BOX;
    // Without decorations, every caption and box flag is dropped except the resize border.
    // Stay-on-top is added afterwards, so it survives.
    if (!c.decorations) style = wxBORDER_NONE | (style & wxRESIZE_BORDER);
    if (c.always_on_top) style |= wxSTAY_ON_TOP;
    return style;
}

// The entry page is shown at the origin's root, where the page's routes begin; the server answers
// "/" with it.
std::string start_url(const std::string& page) {
    // "index.html" maps to the bare start URL; any other page name is appended to it.
    return std::string(kStartUrl) + (page == "index.html" ? std::string() : page);
}

Json paths_json(const std::vector<std::string>& paths) {
    Json list = Json::array();
    for (const auto& p : paths) list.push_back(p);
    return list;
}

}  // namespace

MainWindow* MainWindow::live() { return g_live; }

MainWindow::MainWindow(Application& app, const WindowConfig& config)
    : wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(config.title), wxDefaultPosition,
              wxSize(config.width, config.height), frame_style(config)),
      app_(app),
      config_(config) {
    g_live = this;
    // Sets the inner area to the configured size, since the size given to the frame constructor
    // includes the decorations.
    SetClientSize(config.width, config.height);
}

MainWindow::~MainWindow() {
    // The pointer is cleared only if it still refers to this window, so another window's
    // registration is kept.
    if (g_live == this) g_live = nullptr;
}

MainWindow* MainWindow::create(Application& app, const WindowConfig& config, std::string& error) {
    // On failure the frame is released with Destroy, which defers deletion to the toolkit, rather
    // than with delete.
    auto* window = new MainWindow(app, config);
    if (!window->create_web_view(error)) {
        window->Destroy();
        return nullptr;
    }
    // These steps run only after the web view exists: icon, event bindings, drops, placement and
    // visibility. The page load comes last, so every handler is installed before the first
    // document arrives.
    window->set_icon(app.context().icon);
    window->bind_window_events();
    if (config.drag_drop_enabled) window->observe_drops();
    if (config.center) window->Centre(wxBOTH);
    if (config.maximized) window->Maximize(true);
    if (config.fullscreen) window->ShowFullScreen(true);
    if (config.visible) window->Show(true);
    window->web_->LoadURL(wxString::FromUTF8(start_url(config.url)));
    return window;
}

bool MainWindow::create_web_view(std::string& error) {
    if (!wxWebView::IsBackendAvailable(wxWebViewBackendDefault)) {
        error = "the web view is not available";
        return false;
    }
    web_ = wxWebView::New(this, wxID_ANY, "about:blank");
    if (!web_) {
        error = "the web view could not be created";
        return false;
    }
    // Serves the app origin's requests from the application context.
    web_->RegisterHandler(wxSharedPtr<wxWebViewHandler>(new AppSchemeHandler(app_.context())));
    // Any failure from here on returns false, and create then destroys the half-built frame.
    if (!web_->AddScriptMessageHandler(kMessageHandler)) {
        error = "the page's message handler could not be installed";
        return false;
    }
    // window.alert and window.confirm through the native boxes, in every document of the window.
    if (!web_->AddUserScript(wxString::FromUTF8(std::string(dialog_page_script())), wxWEBVIEW_INJECT_AT_DOCUMENT_START)) {
        error = "the page's dialog script could not be installed";
        return false;
    }
    web_->EnableContextMenu(false);
    web_->EnableAccessToDevTools(false);

    web_->Bind(wxEVT_WEBVIEW_SCRIPT_MESSAGE_RECEIVED, &MainWindow::on_script_message, this);
    // Navigations that the origin check refuses are vetoed, and every request for a new window is
    // refused.
    web_->Bind(wxEVT_WEBVIEW_NAVIGATING, [](wxWebViewEvent& e) {
        if (!navigation_allowed(e.GetURL().utf8_string())) e.Veto();
    });
    web_->Bind(wxEVT_WEBVIEW_NEWWINDOW, [](wxWebViewEvent& e) { e.Veto(); });
#ifdef ORLUNE_HOST_PROBE
    web_->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent& e) {
        probe::page_loaded(*this);
        e.Skip();
    });
#endif
    // Runs on every main-frame commit, including reloads, so listeners registered by the old
    // document are dropped as well.
    gtk::on_page_committed(web_->GetNativeBackend(), [this] {
        // A new document: replies and events of the previous one must not reach it.
        ++generation_;
        events_.clear();
    });
    return true;
}

void MainWindow::set_icon(const WindowIcon& icon) {
    // An icon whose data length does not equal width × height × 4 is ignored, and the window keeps
    // the toolkit's default icon. For example, 32 × 32 needs 4096 bytes.
    if (icon.width <= 0 || icon.height <= 0 || icon.rgba.size() != std::size_t(icon.width) * icon.height * 4) return;
    wxImage image(icon.width, icon.height);
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    // Splits the interleaved RGBA bytes into wxImage's separate RGB and alpha buffers.
    for (std::size_t i = 0, n = std::size_t(icon.width) * icon.height; i < n; ++i) {
        rgb[3 * i] = icon.rgba[4 * i];
        rgb[3 * i + 1] = icon.rgba[4 * i + 1];
        rgb[3 * i + 2] = icon.rgba[4 * i + 2];
        alpha[i] = icon.rgba[4 * i + 3];
    }
    wxIcon wx_icon;
    wx_icon.CopyFromBitmap(wxBitmap(image));
    SetIcon(wx_icon);
}

void MainWindow::bind_window_events() {
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
        // The toolkit reports logical pixels and the page expects physical ones; for example, a
        // move to x=100 at scale 2 is sent as 200.
        const double scale = window_scale(*this);
        const wxPoint p = GetPosition();
        emit("orlune://move", point_json({to_physical(p.x, scale), to_physical(p.y, scale)}));
        // Skip lets the frame's default handling run as well, such as laying out the web view on
        // resize.
        e.Skip();
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
        const double scale = window_scale(*this);
        const wxSize s = GetClientSize();
        emit("orlune://resize", size_json({to_physical(s.x, scale), to_physical(s.y, scale)}));
        e.Skip();
    });
}

void MainWindow::observe_drops() {
    // Drag positions arrive in the widget's logical coordinates and are sent to the page in
    // physical pixels, together with the paths.
    auto payload = [this](int x, int y, const std::vector<std::string>& paths) {
        const double scale = window_scale(*this);
        Json j = Json::object();
        j["paths"] = paths_json(paths);
        j["position"] = point_json({to_physical(x, scale), to_physical(y, scale)});
        return j;
    };
    gtk::DropHandlers handlers;
    handlers.over = [this, payload](int x, int y, const std::vector<std::string>& paths) {
        // Motion after a leave cancels the pending drag-leave, so moving out and back in quickly
        // emits none.
        leave_pending_ = false;
        emit("orlune://drag-over", payload(x, y, paths));
    };
    handlers.drop = [this, payload](int x, int y, const std::vector<std::string>& paths) {
        leave_pending_ = false;  // the leave GTK reports right before a drop is not one
        emit("orlune://drag-drop", payload(x, y, paths));
    };
    // GTK reports a leave just before each drop. Emitting it in a later loop turn lets a drop that
    // follows clear leave_pending_ and suppress it.
    handlers.leave = [this] {
        leave_pending_ = true;
        CallAfter([this] {
            if (!leave_pending_) return;
            leave_pending_ = false;
            emit("orlune://drag-leave", nullptr);
        });
    };
    gtk::observe_drops(web_->GetNativeBackend(), std::move(handlers));
}

void MainWindow::run_script(const std::string& script) { gtk::evaluate_script(web_->GetNativeBackend(), script); }

void MainWindow::emit(std::string_view event, const Json& payload) {
    if (!web_) return;
    // One script runs per listener id registered for the event. Nothing runs when there are no
    // listeners or no web view yet.
    for (std::uint64_t id : events_.listeners(event)) run_script(event_script(event, id, payload));
}

void MainWindow::answer(std::uint64_t generation, std::uint64_t id, Reply reply) {
    // Drops replies for a document that has been replaced since the call was made.
    if (generation != generation_ || !web_) return;  // the page that asked is gone
    // prepare_reply may park a large text in the reply store under a token. deliver then either
    // sends the envelope or takes the text back out.
    deliver(generation, prepare_reply(id, std::move(reply), *app_.context().replies));
}

void MainWindow::deliver(std::uint64_t generation, PreparedReply ready) {
    if (generation != generation_ || !web_) {  // the page that asked is gone
        // Takes a reply's parked text out of the store when its document is gone, so the text does
        // not wait there until evicted.
        if (!ready.token.empty()) app_.context().replies->take(ready.token);
        return;
    }
    run_script(reply_script(ready.envelope));
}

Responder MainWindow::responder(std::uint64_t id) {
    // The generation is captured when the call arrives, not when it is answered.
    const std::uint64_t generation = generation_;
    return [generation, id](Reply reply) {
        // Looks the window up through live() instead of capturing this, so a reply after the
        // window's destruction is dropped.
        if (MainWindow* w = MainWindow::live()) w->answer(generation, id, std::move(reply));
    };
}

void MainWindow::on_script_message(wxWebViewEvent& event) {
    // Bound on the main web view only; accepted only while it shows a document of the app origin.
    if (!is_app_origin(web_->GetCurrentURL().utf8_string())) {
        std::fprintf(stderr, "orlune: ignored a page message from outside the app origin\n");
        return;
    }
    ParsedMessage parsed = parse_page_message(event.GetString().utf8_string());
    // Parsed messages from the injected alert/confirm script take their own path and are answered
    // to that script.
    if (parsed.message && page_dialog_command(parsed.message->name)) {
        answer_page_dialog(std::move(*parsed.message));
        return;
    }
    if (!parsed.message) {
        std::fprintf(stderr, "orlune: %s\n", parsed.error.c_str());
        // A message that failed to parse still gets a failure reply when its id could be read;
        // otherwise it is only logged.
        if (parsed.id) responder(*parsed.id)(Reply::failure(parsed.error));
        return;
    }
    const std::uint64_t id = parsed.message->id;
    try {
        route(std::move(*parsed.message));
    } catch (const std::exception& e) {
        // Every call gets its one reply, also when routing itself fails (out of memory).
        responder(id)(Reply::failure(std::string("page message not handled: ") + e.what()));
    }
}

Responder MainWindow::dialog_responder(std::uint64_t id) {
    const std::uint64_t generation = generation_;
    return [generation, id](Reply reply) {
        MainWindow* w = MainWindow::live();
        // Checks the web view and the generation itself, because dialog replies bypass answer and
        // deliver.
        if (w && w->web_ && generation == w->generation_) w->run_script(dialog_reply_script(id, reply));
    };
}

// A message of the injected alert/confirm script: the message or confirm box under the window's
// permissions, answered to that script, never to the page's own bridge.
void MainWindow::answer_page_dialog(PageMessage message) {
    Responder respond = dialog_responder(message.id);
    const std::string name = *page_dialog_command(message.name);
    const auto command = parse_plugin_command(name);
    // An unparsable command name, or a facility with no registered plug-in, is answered as command
    // not found.
    Plugin* plugin = command ? app_.plugin(command->facility) : nullptr;
    if (!plugin) {
        respond(Reply::failure(command_not_found(name)));
        return;
    }
    // The injected script gets no more than the page itself would: the permissions of the window's
    // label decide.
    if (!app_.context().permissions.allows(config_.label, command->facility, command->operation)) {
        respond(Reply::failure(not_allowed(*command)));
        return;
    }
    plugin->handle(PluginCall{name, *command, std::move(message.payload), std::move(respond)}, this);
}

void MainWindow::route(PageMessage message) {
    Responder respond = responder(message.id);
#ifdef ORLUNE_HOST_PROBE
    // In probe builds, the probe may claim the message first and answer it through the same
    // responder.
    if (probe::handle_message(*this, message.name, message.payload, respond)) return;
#endif
    if (auto command = parse_plugin_command(message.name)) {
        // Permissions are checked per window label, facility and operation before any facility
        // runs.
        if (!app_.context().permissions.allows(config_.label, command->facility, command->operation)) {
            respond(Reply::failure(not_allowed(*command)));
            return;
        }
        // The window, app and event facilities are built in and answered synchronously on the main
        // thread.
        if (command->facility == "window" || command->facility == "app" || command->facility == "event") {
            Reply reply;
            try {
                CommandArgs args(message.name, message.payload);
                if (command->facility == "window") {
                    // A window call must name this window's own label; any other label fails
                    // without running the operation.
                    if (args.get<std::string>("label") != config_.label)
                        reply = Reply::failure("window not found");
                    else
                        reply = window_operation(*this, command->operation, args);
                } else if (command->facility == "app") {
                    reply = app_operation(command->operation);
                } else {
                    reply = event_operation(command->operation, args);
                }
            } catch (const InvalidArgs& e) {
                // Argument errors keep their own text, while other exceptions are prefixed with
                // the command name.
                reply = Reply::failure(e.what());
            } catch (const std::exception& e) {
                reply = Reply::failure(message.name + ": " + e.what());
            }
            respond(std::move(reply));
            return;
        }
        // Any other facility goes to its registered plug-in, which answers through respond itself,
        // possibly in a later loop turn.
        if (Plugin* plugin = app_.plugin(command->facility)) {
            plugin->handle(PluginCall{message.name, *command, std::move(message.payload), std::move(respond)}, this);
            return;
        }
        respond(Reply::failure(command_not_found(message.name)));
        return;
    }

    // The program's own commands: one task each, answered from a worker thread. The worker also
    // makes the reply's envelope (for a large text: its cuts and its place in the store), so the
    // main thread only runs the finished script.
    const std::string name = message.name;
    const std::uint64_t generation = generation_;
    const std::uint64_t id = message.id;
    Call call{std::move(message.name), std::move(message.payload),
              [generation, id, replies = app_.context().replies](Reply reply) {
                  PreparedReply ready = prepare_reply(id, std::move(reply), *replies);
                  wxTheApp->CallAfter([generation, ready = std::move(ready)]() mutable {
                      if (MainWindow* w = MainWindow::live()) w->deliver(generation, std::move(ready));
                  });
              }};
    // When there is no handler, or the handler returns false, the call is answered here as command
    // not found.
    if (!app_.handler() || !app_.handler()(std::move(call))) respond(Reply::failure(command_not_found(name)));
}

Reply MainWindow::app_operation(const std::string& op) {
    const AppContext& ctx = app_.context();
    if (op == "version") return Reply::value(ctx.version);
    if (op == "name") return Reply::value(ctx.product_name);
    if (op == "identifier") return Reply::value(ctx.identifier);
    // The toolkit's version string, from the wx macros fixed at compile time.
    if (op == "framework_version") return Reply::value(wxVERSION_NUM_DOT_STRING);
    // Always answers null.
    if (op == "bundle_type") return Reply::null();
    return Reply::failure(command_not_found("plugin:app|" + op));
}

Reply MainWindow::event_operation(const std::string& op, const CommandArgs& args) {
    // Answers the new listener's id, which the page later passes back to unlisten.
    if (op == "listen") return Reply::value(events_.listen(args.get<std::string>("event")));
    if (op == "unlisten") {
        events_.unlisten(args.get<std::string>("event"), args.get<std::uint64_t>("eventId"));
        return Reply::null();
    }
    if (op == "emit" || op == "emit_to") {
        const std::string event = args.get<std::string>("event");
        Json payload = nullptr;
        // A missing or unreadable payload is sent as null instead of failing the emit.
        try {
            payload = args.raw("payload");
        } catch (const InvalidArgs&) {
        }
        // emit and emit_to both reach only this window's own listeners.
        emit(event, payload);
        return Reply::null();
    }
    return Reply::failure(command_not_found("plugin:event|" + op));
}

}  // namespace orlune::host

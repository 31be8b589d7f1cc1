#pragma once
// The main window: a top-level frame holding the web view that shows the page, the bridge between
// page and native side (calls, replies, events) and the window and drop events.
#include <wx/frame.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/json.hpp"
#include "host/core/app_context.hpp"
#include "host/core/event_registry.hpp"
#include "host/core/page_message.hpp"
#include "host/core/reply_envelope.hpp"
#include "host/framework.hpp"

class wxWebView;
class wxWebViewEvent;

namespace orlune::host {

class MainWindow : public wxFrame {
public:
    // Creates the window (hidden unless configured visible) and loads the page; null with `error`
    // when the web view cannot be created.
    static MainWindow* create(Application& app, const WindowConfig& config, std::string& error);
    // The window while it exists; main thread only.
    static MainWindow* live();

    ~MainWindow() override;

    // Sends an event to every page listener of `event`.
    void emit(std::string_view event, const Json& payload);
    void run_script(const std::string& script);
    wxWebView* web_view() const { return web_; }
    const std::string& label() const { return config_.label; }

private:
    MainWindow(Application& app, const WindowConfig& config);
    bool create_web_view(std::string& error);
    void set_icon(const WindowIcon& icon);
    void bind_window_events();
    void observe_drops();

    void on_script_message(wxWebViewEvent& event);
    void route(PageMessage message);
    Responder responder(std::uint64_t id);
    Responder dialog_responder(std::uint64_t id);
    void answer_page_dialog(PageMessage message);
    void answer(std::uint64_t generation, std::uint64_t id, Reply reply);
    // Hands a ready reply to the page that asked; a large text of a page that has gone is dropped.
    void deliver(std::uint64_t generation, PreparedReply ready);

    Reply app_operation(const std::string& op);
    Reply event_operation(const std::string& op, const CommandArgs& args);

    Application& app_;
    WindowConfig config_;
    wxWebView* web_ = nullptr;
    EventRegistry events_;
    std::uint64_t generation_ = 0;  // bumped for every document the page loads
    bool leave_pending_ = false;
};

}  // namespace orlune::host

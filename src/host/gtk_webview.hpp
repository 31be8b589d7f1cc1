#pragma once
// The GTK / WebKitGTK pieces that wxWebView does not offer, on its native WebKitWebView.
#include <functional>
#include <string>
#include <vector>

namespace orlune::host::gtk {

// Names the program for GLib before GTK starts; WebKit keeps the page's local storage under
// $XDG_DATA_HOME/<name>/, so this name must never change.
void set_program_name(const char* name);

// Runs a script in the page's main frame without waiting for it.
void evaluate_script(void* web_view, const std::string& script);

// Called when the main frame commits a new document (a load or reload of the page).
void on_page_committed(void* web_view, std::function<void()> handler);

struct DropHandlers {
    // Widget coordinates in logical pixels; paths of the dragged files (may be empty at first).
    std::function<void(int x, int y, const std::vector<std::string>& paths)> over;
    std::function<void(int x, int y, const std::vector<std::string>& paths)> drop;
    // GTK also reports a leave right before every drop; the receiver defers it.
    std::function<void()> leave;
};
// Observes file drags on the web view; WebKit keeps handling them afterwards.
void observe_drops(void* web_view, DropHandlers handlers);

}  // namespace orlune::host::gtk

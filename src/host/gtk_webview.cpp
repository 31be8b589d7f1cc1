/*
 * Hooks GTK and WebKitGTK signals on the web view's native widget: a page-commit callback,
 * fire-and-forget script evaluation, and drag-and-drop observation that turns text/uri-list data
 * into local paths. Each registration puts its handler state on the heap and ties its lifetime to
 * GLib, either through the signal's destroy notifier or through a weak reference on the widget.
 * Paths arrive with drag-data-received and are remembered in DropState, so drag-motion and
 * drag-drop report whatever the latest delivery held.
 */
#include "host/gtk_webview.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace orlune::host::gtk {
namespace {

struct DropState {
    DropHandlers handlers;
    std::vector<std::string> paths;  // from the latest drag-data-received (text/uri-list)
};

std::vector<std::string> uri_list_paths(GtkSelectionData* data) {
    std::vector<std::string> out;
    gchar** uris = gtk_selection_data_get_uris(data);
    // A selection without a URI list gives no paths.
    if (!uris) return out;
    for (gchar** u = uris; *u; ++u) {
        // URIs that are not local file URIs make g_filename_from_uri return null and are skipped.
        // Each converted path is freed after it has been copied.
        if (gchar* path = g_filename_from_uri(*u, nullptr, nullptr)) {
            out.emplace_back(path);
            g_free(path);
        }
    }
    g_strfreev(uris);
    return out;
}

gboolean on_motion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer data) {
    auto* st = static_cast<DropState*>(data);
    if (st->handlers.over) st->handlers.over(x, y, st->paths);
    // Returning FALSE leaves the drag to WebKit's own handling.
    return FALSE;
}

void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) {
    auto* st = static_cast<DropState*>(data);
    if (st->handlers.leave) st->handlers.leave();
}

gboolean on_drop(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer data) {
    auto* st = static_cast<DropState*>(data);
    // The remembered paths are handed over and cleared, so the next drag starts with none until
    // new data arrives.
    std::vector<std::string> paths = std::move(st->paths);
    st->paths.clear();
    if (st->handlers.drop) st->handlers.drop(x, y, paths);
    return FALSE;
}

void on_data_received(GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData* sel, guint, guint, gpointer data) {
    auto* st = static_cast<DropState*>(data);
    std::vector<std::string> paths = uri_list_paths(sel);
    // An empty delivery does not overwrite paths already received for this drag.
    if (!paths.empty()) st->paths = std::move(paths);
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // Only the commit of a new document fires the handler; other load events are ignored.
    if (event == WEBKIT_LOAD_COMMITTED) (*static_cast<std::function<void()>*>(data))();
}

}  // namespace

void set_program_name(const char* name) { g_set_prgname(name); }

void evaluate_script(void* web_view, const std::string& script) {
    // With no cancellable and no callback, the script's result and any error it raises are
    // discarded.
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(web_view), script.data(), static_cast<gssize>(script.size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

void on_page_committed(void* web_view, std::function<void()> handler) {
    auto* h = new std::function<void()>(std::move(handler));
    // The destroy notifier deletes the heap std::function when the handler is disconnected or the
    // widget is finalised.
    g_signal_connect_data(web_view, "load-changed", G_CALLBACK(on_load_changed), h,
                          [](gpointer d, GClosure*) { delete static_cast<std::function<void()>*>(d); },
                          GConnectFlags(0));
}

void observe_drops(void* web_view, DropHandlers handlers) {
    GtkWidget* w = GTK_WIDGET(web_view);
    auto* st = new DropState{std::move(handlers), {}};
    // URI targets are added to the existing target list, if there is one, so that
    // drag-data-received carries text/uri-list.
    if (GtkTargetList* targets = gtk_drag_dest_get_target_list(w)) gtk_target_list_add_uri_targets(targets, 0);
    g_signal_connect(w, "drag-motion", G_CALLBACK(on_motion), st);
    g_signal_connect(w, "drag-leave", G_CALLBACK(on_leave), st);
    g_signal_connect(w, "drag-drop", G_CALLBACK(on_drop), st);
    g_signal_connect(w, "drag-data-received", G_CALLBACK(on_data_received), st);
    // The weak reference deletes DropState when the widget is finalised, after which none of the
    // four handlers can fire.
    g_object_weak_ref(G_OBJECT(w), [](gpointer d, GObject*) { delete static_cast<DropState*>(d); }, st);
}

}  // namespace orlune::host::gtk

/*
 * Turns the embedded JSON configuration into an AppContext and answers the checks made with it at
 * run time. build_context parses the text, reads the names, each window and the permission table,
 * and turns every problem into a runtime_error prefixed "invalid application configuration".
 * Permissions then gates plugin commands by window, facility and operation, with names of the form
 * "plugin:<facility>|<operation>" split by parse_plugin_command. serve_app_request routes reply
 * paths to the ReplyStore and all other paths to the asset server.
 */
#include "host/core/app_context.hpp"

#include <stdexcept>

#include "app/json.hpp"

namespace orlune::host {
namespace {

[[noreturn]] void bad_config(const std::string& what) {
    throw std::runtime_error("invalid application configuration: " + what);
}

// A missing key throws, so required fields need no presence check where they are read.
const Json& member(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end()) bad_config(std::string("missing `") + key + "`");
    return *it;
}

std::string text(const Json& object, const char* key) {
    const Json& v = member(object, key);
    if (!v.is_string()) bad_config(std::string("`") + key + "` is not a string");
    return v.get<std::string>();
}

template <class T>
void read_optional(const Json& object, const char* key, T& out) {
    // An absent key leaves the field's default, while a value that fails to decode throws with the
    // key's name added to the decoder's message.
    auto it = object.find(key);
    if (it == object.end()) return;
    try {
        out = decode<T>(*it);
    } catch (const DecodeError& e) {
        bad_config(std::string("`") + key + "`: " + e.what());
    }
}

WindowConfig read_window(const Json& w) {
    if (!w.is_object()) bad_config("a window is not an object");
    WindowConfig c;
    c.label = text(w, "label");
    c.url = text(w, "url");
    c.title = text(w, "title");
    read_optional(w, "width", c.width);
    read_optional(w, "height", c.height);
    read_optional(w, "visible", c.visible);
    read_optional(w, "center", c.center);
    read_optional(w, "resizable", c.resizable);
    read_optional(w, "maximizable", c.maximizable);
    read_optional(w, "minimizable", c.minimizable);
    read_optional(w, "closable", c.closable);
    read_optional(w, "decorations", c.decorations);
    read_optional(w, "focus", c.focus);
    read_optional(w, "fullscreen", c.fullscreen);
    read_optional(w, "maximized", c.maximized);
    read_optional(w, "alwaysOnTop", c.always_on_top);
    read_optional(w, "dragDropEnabled", c.drag_drop_enabled);
    // Checked after all reads, so a default size is held to the same rule as one given.
    if (c.width <= 0 || c.height <= 0) bad_config("window size must be positive");
    return c;
}

std::set<std::string> string_set(const Json& list, const std::string& what) {
    if (!list.is_array()) bad_config("`" + what + "` is not a list");
    std::set<std::string> out;
    for (const Json& v : list) {
        if (!v.is_string()) bad_config("`" + what + "` holds a value that is not a string");
        out.insert(v.get<std::string>());
    }
    return out;
}

}  // namespace

Permissions::Permissions(const std::set<std::string>& windows,
                         const std::map<std::string, std::set<std::string>>& granted)
    : windows_(windows.begin(), windows.end()) {
    // Copied into the members' own set types, which allows() searches with string_views.
    for (const auto& [facility, ops] : granted) granted_[facility] = {ops.begin(), ops.end()};
}

bool Permissions::allows(std::string_view window, std::string_view facility, std::string_view operation) const {
    // A window not listed under "windows" is refused outright, whatever facility it asks for.
    if (!windows_.contains(window)) return false;
    auto it = granted_.find(facility);
    return it != granted_.end() && it->second.contains(operation);
}

std::optional<PluginCommand> parse_plugin_command(std::string_view name) {
    constexpr std::string_view prefix = "plugin:";
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    const auto bar = name.find('|');
    // Splits at the first bar and needs both sides non-empty: "plugin:dialog|open" gives dialog
    // and open, "plugin:a|b|c" gives a and "b|c", and "plugin:|open" gives nothing.
    if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) return std::nullopt;
    return PluginCommand{std::string(name.substr(0, bar)), std::string(name.substr(bar + 1))};
}

std::string not_allowed(const PluginCommand& command) {
    return command.facility + "." + command.operation + " not allowed";
}

std::optional<assets::Response> serve_app_request(AssetServer serve_asset, ReplyStore* replies,
                                                  std::string_view request_path) {
    // A reply path never falls through to the assets: with no store, or no stored text for the
    // path, it is answered with nothing.
    if (request_path.starts_with(kReplyPathPrefix)) {
        auto text = replies ? replies->take_path(request_path) : std::nullopt;
        if (!text) return std::nullopt;
        return assets::Response{std::move(*text), "application/json; charset=utf-8"};
    }
    if (!serve_asset) return std::nullopt;
    return serve_asset(request_path);
}

AppContext build_context(std::string_view config_text, AssetServer serve_asset) {
    Json config;
    try {
        config = Json::parse(config_text);
    } catch (const std::exception& e) {
        bad_config(e.what());
    }
    if (!config.is_object()) bad_config("not an object");
    AppContext ctx;
    ctx.product_name = text(config, "productName");
    ctx.version = text(config, "version");
    ctx.identifier = text(config, "identifier");
    const Json& windows = member(config, "windows");
    if (!windows.is_array()) bad_config("`windows` is not a list");
    for (const Json& w : windows) ctx.windows.push_back(read_window(w));

    const Json& perms = member(config, "permissions");
    if (!perms.is_object()) bad_config("`permissions` is not an object");
    std::set<std::string> perm_windows;
    std::map<std::string, std::set<std::string>> granted;
    for (const auto& [facility, ops] : perms.items()) {
        // Inside "permissions" the key "windows" lists the windows that allows() accepts; every
        // other key is a facility mapped to its allowed operations, with duplicates collapsing in
        // the set.
        if (facility == "windows")
            perm_windows = string_set(ops, facility);
        else
            granted[facility] = string_set(ops, facility);
    }
    ctx.permissions = Permissions(perm_windows, granted);
    ctx.serve_asset = serve_asset;
    ctx.icon = embedded_window_icon();
    return ctx;
}

}  // namespace orlune::host

#pragma once
// The application context: what the embedded configuration says about the application (identity,
// windows, page permissions) together with the front-end files it serves.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "assets/asset_table.hpp"
#include "host/core/reply_store.hpp"
#include "host/core/window_icon.hpp"

namespace orlune::host {

struct WindowConfig {
    std::string label;
    std::string url;
    std::string title;
    int width = 800;
    int height = 600;
    bool visible = true;
    bool center = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool decorations = true;
    bool focus = true;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool drag_drop_enabled = true;
};

// The operations the page may call on the host's own facilities, per facility.
class Permissions {
public:
    Permissions() = default;
    Permissions(const std::set<std::string>& windows, const std::map<std::string, std::set<std::string>>& granted);

    bool allows(std::string_view window, std::string_view facility, std::string_view operation) const;

private:
    std::set<std::string, std::less<>> windows_;
    std::map<std::string, std::set<std::string, std::less<>>, std::less<>> granted_;
};

// "plugin:<facility>|<operation>" split in two; empty for any other name.
struct PluginCommand {
    std::string facility;
    std::string operation;
};
std::optional<PluginCommand> parse_plugin_command(std::string_view name);

// The refusal text for an operation that is not granted: "window.close not allowed".
std::string not_allowed(const PluginCommand& command);

using AssetServer = std::optional<assets::Response> (*)(std::string_view request_path);

struct AppContext {
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    Permissions permissions;
    AssetServer serve_asset = nullptr;
    WindowIcon icon;  // set on every window
    std::shared_ptr<ReplyStore> replies = std::make_shared<ReplyStore>();  // large replies on their way
};

// Answers a request for a path of the app origin: a large reply's text at /__reply/<token> (once;
// not found afterwards), any other path from the front-end files.
std::optional<assets::Response> serve_app_request(AssetServer serve_asset, ReplyStore* replies,
                                                  std::string_view request_path);

// The configuration compiled into the program (JSON text).
std::string_view embedded_config();

// Builds the context from configuration text; throws std::runtime_error naming what is wrong.
AppContext build_context(std::string_view config_text, AssetServer serve_asset);

}  // namespace orlune::host

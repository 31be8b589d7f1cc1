/*
 * Checks the context that build_context makes from the embedded configuration: product fields, the
 * settings of its one window and the permission table it yields. It also covers reading "plugin:"
 * command names and rejecting malformed configuration texts with runtime_error. Each result is a
 * plain value compared field by field.
 */
#include <gtest/gtest.h>

#include <regex>

#include "host/core/app_context.hpp"

using namespace orlune::host;

TEST(AppContext, TheEmbeddedConfiguration) {
    const AppContext ctx = build_context(embedded_config(), nullptr);
    EXPECT_EQ(ctx.product_name, "Orlune");
    EXPECT_EQ(ctx.version, "0.2.2");
    EXPECT_EQ(ctx.identifier.size(), 19u);
    // The identifier is checked by shape, not value: dot-separated lowercase segments, each
    // starting with a letter, with at least two segments.
    EXPECT_TRUE(std::regex_match(ctx.identifier, std::regex(R"([a-z]+(\.[a-z][a-z0-9-]*)+)"))) << ctx.identifier;

    ASSERT_EQ(ctx.windows.size(), 1u);
    const WindowConfig& w = ctx.windows[0];
    EXPECT_EQ(w.label, "main");
    EXPECT_EQ(w.url, "index.html");
    EXPECT_EQ(w.title, "Orlune");
    EXPECT_EQ(w.width, 800);
    EXPECT_EQ(w.height, 600);
    EXPECT_FALSE(w.visible);
    EXPECT_FALSE(w.center);
    // The window starts hidden and not centred, with the listed resize and decoration flags on and
    // fullscreen, maximized and always-on-top off.
    EXPECT_TRUE(w.resizable && w.maximizable && w.minimizable && w.closable && w.decorations && w.focus);
    EXPECT_FALSE(w.fullscreen || w.maximized || w.always_on_top);
    EXPECT_TRUE(w.drag_drop_enabled);
}

TEST(AppContext, PermissionsOfTheMainWindow) {
    const Permissions& p = build_context(embedded_config(), nullptr).permissions;
    const std::pair<const char*, const char*> granted[] = {
        {"dialog", "open"},        {"dialog", "save"},        {"dialog", "ask"},
        {"dialog", "confirm"},     {"dialog", "message"},     {"app", "version"},
        {"event", "listen"},       {"event", "unlisten"},     {"window", "available_monitors"},
        {"window", "is_maximized"}, {"window", "is_minimized"}, {"window", "inner_size"},
        {"window", "outer_position"}, {"window", "scale_factor"}, {"window", "set_position"},
        {"window", "set_size"},    {"window", "center"},      {"window", "maximize"},
        {"window", "show"},
    };
    // allows is keyed by window label, facility and operation, and every granted pair must hold
    // for "main".
    for (auto [facility, op] : granted) EXPECT_TRUE(p.allows("main", facility, op)) << facility << "." << op;

    // The refused list covers unlisted operations, a case change ("Open"), unlisted facilities and
    // an empty operation, so matching is exact and case-sensitive.
    const std::pair<const char*, const char*> refused[] = {
        {"window", "close"}, {"window", "set_title"}, {"window", "hide"}, {"window", "destroy"},
        {"dialog", "Open"},  {"shell", "open"},       {"fs", "read_file"}, {"window", ""},
    };
    for (auto [facility, op] : refused) EXPECT_FALSE(p.allows("main", facility, op)) << facility << "." << op;
    // A different window label gets none of main's grants.
    EXPECT_FALSE(p.allows("other", "dialog", "open"));
}

TEST(AppContext, PluginCommandNames) {
    // A name splits at "|" into facility and operation after the "plugin:" prefix. The rejected
    // names show that the prefix is case-sensitive, the bar is required and neither part may be
    // empty.
    auto c = parse_plugin_command("plugin:window|set_size");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->facility, "window");
    EXPECT_EQ(c->operation, "set_size");
    // not_allowed writes "facility.operation" followed by " not allowed".
    EXPECT_EQ(not_allowed(*parse_plugin_command("plugin:window|close")), "window.close not allowed");
    for (const char* name : {"write_file", "plugin:", "plugin:window", "plugin:|x", "plugin:window|", "Plugin:window|x"})
        EXPECT_FALSE(parse_plugin_command(name)) << name;
}

// Each case breaks one rule: text that is not JSON, a top-level array, no productName, windows as
// an object, a width as a string, a zero width, and a permission given as a string. Every one must
// throw rather than give a partial context.
TEST(AppContext, BrokenConfigurationIsReported) {
    const char* cases[] = {
        "not json",
        "[]",
        R"({"version":"1","identifier":"a.b","windows":[],"permissions":{}})",
        R"({"productName":"X","version":"1","identifier":"a.b","windows":{},"permissions":{}})",
        R"({"productName":"X","version":"1","identifier":"a.b","windows":[{"label":"main","url":"index.html","title":"X","width":"800"}],"permissions":{}})",
        R"({"productName":"X","version":"1","identifier":"a.b","windows":[{"label":"main","url":"index.html","title":"X","width":0}],"permissions":{}})",
        R"({"productName":"X","version":"1","identifier":"a.b","windows":[],"permissions":{"dialog":"open"}})",
    };
    for (const char* text : cases) EXPECT_THROW(build_context(text, nullptr), std::runtime_error) << text;
}

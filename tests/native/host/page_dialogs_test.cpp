// The alert/confirm page script's host side, and the window icon compiled into the context.
#include <gtest/gtest.h>

#include <string>

#include "host/core/app_context.hpp"
#include "host/core/page_dialogs.hpp"
#include "host/core/window_icon.hpp"

namespace orlune::host {
namespace {

// Strips the fixed reply-call prefix and the closing parenthesis from a dialog reply script, then
// parses what lies between as JSON. rfind(head, 0) is 0 only when head is a prefix, so a script of
// any other shape fails the test.
Json envelope_of(const std::string& script) {
    const std::string head = "window.__ORLUNE_DIALOG__&&window.__ORLUNE_DIALOG__.reply(";
    EXPECT_EQ(script.rfind(head, 0), 0u) << script;
    EXPECT_EQ(script.back(), ')');
    return Json::parse(script.substr(head.size(), script.size() - head.size() - 1));
}

TEST(PageDialogs, RepliesGoToTheInjectedScript) {
    const Json yes = envelope_of(dialog_reply_script(3, Reply::value(true)));
    EXPECT_EQ(yes["id"], 3);
    EXPECT_EQ(yes["ok"], true);
    EXPECT_EQ(yes["value"], true);
    // A null reply still carries a "value" key, which holds JSON null.
    EXPECT_EQ(envelope_of(dialog_reply_script(4, Reply::null()))["value"], nullptr);
    // A failure text travels encoded, whatever it holds.
    const Json no = envelope_of(dialog_reply_script(5, Reply::failure("dialog.confirm not allowed\")</script>\u2028")));
    EXPECT_EQ(no["ok"], false);
    EXPECT_EQ(no["error"], "dialog.confirm not allowed\")</script>\u2028");
    // A failure envelope carries "error" in place of "value".
    EXPECT_FALSE(no.contains("value"));
}

TEST(PageDialogs, OnlyTheMessageAndConfirmBoxes) {
    const struct {
        const char* name;
        const char* command;
    } cases[] = {
        {"page-dialog:message", "plugin:dialog|message"},
        {"page-dialog:confirm", "plugin:dialog|confirm"},
        {"page-dialog:open", nullptr},
        {"page-dialog:ask", nullptr},
        {"plugin:dialog|confirm", nullptr},  // the page's own call, answered to the page
        {"page-dialog:Confirm", nullptr},
        {"write_file", nullptr},
    };
    for (const auto& c : cases) {
        // page_dialog_command maps only the two exact "page-dialog:" names onto plugin commands,
        // and it matches them case-sensitively. Every other name gives no command, including the
        // plugin command name itself.
        const auto command = page_dialog_command(c.name);
        if (c.command)
            EXPECT_EQ(command, std::optional<std::string>(c.command)) << c.name;
        else
            EXPECT_FALSE(command) << c.name;
    }
}

TEST(PageDialogs, TheScriptIsCompiledIn) {
    // The compiled-in script replaces window.alert and window.confirm and sends "page-dialog:"
    // names to the host.
    const std::string_view script = dialog_page_script();
    EXPECT_NE(script.find("window.alert = "), std::string_view::npos);
    EXPECT_NE(script.find("window.confirm = "), std::string_view::npos);
    EXPECT_NE(script.find("page-dialog:"), std::string_view::npos);
    EXPECT_EQ(script.find("__ORLUNE_IPC__"), std::string_view::npos);  // leaves the page's own bridge alone
}

TEST(WindowIcon, ThirtyTwoSquareRgbaInTheContext) {
    const AppContext ctx = build_context(embedded_config(), nullptr);
    ASSERT_EQ(ctx.icon.width, 32);
    ASSERT_EQ(ctx.icon.height, 32);
    // 32 × 32 pixels × 4 bytes of RGBA = 4096.
    ASSERT_EQ(ctx.icon.rgba.size(), 4096u);
    // Pixel (x, y) begins at byte (y*32+x)*4, and its alpha is the fourth byte, at +3; for example
    // (16,16) gives (512+16)*4+3 = 2115.
    const auto alpha = [&](int x, int y) { return ctx.icon.rgba[(y * 32 + x) * 4 + 3]; };
    // Transparent corners around an opaque body: an image, not zeros or a solid block.
    EXPECT_EQ(alpha(0, 0), 0);
    EXPECT_EQ(alpha(31, 31), 0);
    EXPECT_EQ(alpha(16, 16), 255);
    int opaque = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) opaque += alpha(x, y) == 255;
    // Between 801 and 1023 of the 1024 pixels are opaque: most of the square, but not all of it.
    EXPECT_GT(opaque, 800);
    EXPECT_LT(opaque, 1024);
}

}  // namespace
}  // namespace orlune::host

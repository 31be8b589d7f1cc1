/*
 * Tests turning dialog command arguments into option structs. file_dialog_options reads a nested
 * "options" object and message_options reads top-level keys; both fail with InvalidArgs naming the
 * outer key and the command, then the detail. wildcard turns parsed filters into a bar-separated
 * filter string, and start_location splits a default path into folder and file.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "host/core/dialog_options.hpp"

using orlune::CommandArgs;
using orlune::InvalidArgs;
using orlune::Payload;
using namespace orlune::host;

namespace {

// The command name given here reappears in every error message checked below.
CommandArgs args(const char* name, const char* json) { return CommandArgs(name, Payload::json(json)); }

// Returns the InvalidArgs message, or an empty string when nothing is thrown, so EXPECT_NE(...,
// "") only asserts that some InvalidArgs came. Other exception types escape and fail the test.
std::string failure(auto&& fn) {
    try {
        fn();
    } catch (const InvalidArgs& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(DialogOptions, OpenOptionsAsThePageSendsThem) {
    const auto o = file_dialog_options(args("plugin:dialog|open", R"({"options":{"title":"选择","multiple":true,
        "filters":[{"name":"Excel Files","extensions":["xlsx","xls","csv"]}]}})"));
    EXPECT_EQ(o.title, "选择");
    EXPECT_TRUE(o.multiple);
    EXPECT_FALSE(o.directory);
    ASSERT_EQ(o.filters.size(), 1u);
    // Each filter becomes "name (*.ext;...)" and its pattern "*.ext;...", joined by a bar.
    EXPECT_EQ(wildcard(o.filters), "Excel Files (*.xlsx;*.xls;*.csv)|*.xlsx;*.xls;*.csv");

    const auto d = file_dialog_options(args("plugin:dialog|open", R"({"options":{"directory":true,"title":null}})"));
    EXPECT_TRUE(d.directory);
    // A null title reads as absent, and booleans that are not given default to false.
    EXPECT_FALSE(d.title);
    EXPECT_FALSE(d.multiple);
}

TEST(DialogOptions, BadOptionsNameTheKeyAndCommand) {
    // A missing "options" key is reported with the outer key name, and the detail repeats the
    // command.
    EXPECT_EQ(failure([] { file_dialog_options(args("plugin:dialog|save", "{}")); }),
              "invalid args `options` for command `plugin:dialog|save`: command plugin:dialog|save missing required key "
              "options");
    EXPECT_EQ(failure([] { file_dialog_options(args("plugin:dialog|open", R"({"options":{"multiple":"yes"}})")); }),
              "invalid args `options` for command `plugin:dialog|open`: invalid type: string \"yes\", expected a boolean");
    EXPECT_NE(failure([] { file_dialog_options(args("plugin:dialog|open", R"({"options":{"filters":[{"name":"x"}]}})")); }),
              "");
}

TEST(DialogOptions, MessageBoxArguments) {
    const auto m = message_options(args("plugin:dialog|ask", R"({"message":"确定?","title":"确认","kind":"warning"})"));
    EXPECT_EQ(m.message, "确定?");
    EXPECT_EQ(m.title, "确认");
    EXPECT_EQ(m.kind, MessageKind::Warning);
    // No ok_label given leaves the optional empty.
    EXPECT_FALSE(m.ok_label);

    EXPECT_EQ(failure([] { message_options(args("plugin:dialog|message", "{}")); }),
              "invalid args `message` for command `plugin:dialog|message`: command plugin:dialog|message missing required "
              "key message");
    EXPECT_EQ(failure([] { message_options(args("plugin:dialog|ask", R"({"message":"m","title":5})")); }),
              "invalid args `title` for command `plugin:dialog|ask`: invalid type: integer `5`, expected a string");
    // An unknown kind must be refused with some InvalidArgs message.
    EXPECT_NE(failure([] { message_options(args("plugin:dialog|ask", R"({"message":"m","kind":"fatal"})")); }), "");
    // A key given twice is refused here as everywhere, not read as absent or as its first value.
    EXPECT_EQ(failure([] { message_options(args("plugin:dialog|ask", R"({"message":"m","title":"a","title":"b"})")); }),
              "invalid args `title` for command `plugin:dialog|ask`: duplicate field `title`");
    EXPECT_EQ(failure([] {
                  file_dialog_options(args("plugin:dialog|open", R"({"options":{"title":"a","title":"b"}})"));
              }),
              "invalid args `options` for command `plugin:dialog|open`: duplicate field `title`");
}

TEST(DialogOptions, Wildcards) {
    // No filters give an empty string. "*" stays as "*" rather than becoming "*.*". A filter
    // without extensions is dropped, which here leaves nothing.
    EXPECT_EQ(wildcard({}), "");
    EXPECT_EQ(wildcard({{"All", {"*"}}, {"PDF", {"pdf"}}}), "All (*)|*|PDF (*.pdf)|*.pdf");
    EXPECT_EQ(wildcard({{"Empty", {}}}), "");
}

TEST(DialogOptions, StartLocation) {
    const auto tmp = std::filesystem::temp_directory_path().string();
    // No path gives an empty folder, and a bare name gives only a file. A file at the root has "/"
    // as its folder. The temporary directory, which exists, becomes the folder with an empty file
    // name.
    EXPECT_EQ(start_location(std::nullopt).folder, "");
    EXPECT_EQ(start_location(std::string("/home/u/report.pdf")).folder, "/home/u");
    EXPECT_EQ(start_location(std::string("/home/u/report.pdf")).file, "report.pdf");
    EXPECT_EQ(start_location(std::string("report.pdf")).file, "report.pdf");
    EXPECT_EQ(start_location(std::string("/r.pdf")).folder, "/");
    EXPECT_EQ(start_location(tmp).folder, tmp);
    EXPECT_EQ(start_location(tmp).file, "");
}

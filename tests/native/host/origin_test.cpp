#include <gtest/gtest.h>

#include "host/core/origin.hpp"

using namespace orlune::host;

TEST(Origin, OnlyTheAppOriginItself) {
    // A host followed by ".", ":", "@" or another letter names a different authority. The scheme
    // is matched case-sensitively, so "APP" fails, and the app URI inside a file URI does not
    // count.
    const std::pair<const char*, bool> cases[] = {
        {"app://localhost", true},
        {"app://localhost/", true},
        {"app://localhost/ivpt?historyId=3#x", true},
        {"app://localhost?x", true},
        {"app://localhost#top", true},
        {"app://localhost.evil.example/", false},
        {"app://localhost:8080/", false},
        {"app://localhost@evil/", false},
        {"app://localhostx/", false},
        {"APP://localhost/", false},
        {"https://localhost/", false},
        {"file:///tmp/app://localhost/", false},
        {"about:blank", false},
        {"", false},
    };
    for (auto [uri, expected] : cases) EXPECT_EQ(is_app_origin(uri), expected) << uri;
}

TEST(Origin, NavigationStaysOnTheAppOrigin) {
    EXPECT_TRUE(navigation_allowed("app://localhost/history"));
    EXPECT_TRUE(navigation_allowed("about:blank"));
    EXPECT_TRUE(navigation_allowed("about:srcdoc"));
    EXPECT_FALSE(navigation_allowed("file:///home/u/data.xlsx"));  // a dropped file
    EXPECT_FALSE(navigation_allowed("https://example.com/"));
    EXPECT_FALSE(navigation_allowed("data:text/html,hi"));
    // Only the exact about pages pass; anything after them is rejected.
    EXPECT_FALSE(navigation_allowed("about:blank/../x"));
}

TEST(Origin, RequestPathWithoutQueryOrFragment) {
    // No path gives "/". The query is cut before its first "/", so "?x=/y" yields "/". Percent
    // escapes stay undecoded.
    const std::pair<const char*, const char*> cases[] = {
        {"app://localhost", "/"},
        {"app://localhost/", "/"},
        {"app://localhost/assets/a.js?v=1", "/assets/a.js"},
        {"app://localhost/ivpt#x", "/ivpt"},
        {"app://localhost?x=/y", "/"},
        {"app://localhost/a%20b/", "/a%20b/"},
    };
    for (auto [uri, path] : cases) EXPECT_EQ(request_path(uri), path) << uri;
}

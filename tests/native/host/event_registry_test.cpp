/*
 * Checks that listen hands out a new id on every call and that listeners lists a name's ids in
 * listen order. It also checks that unlisten removes an id only under its own name, and that clear
 * empties everything without resetting the id counter.
 */
#include <gtest/gtest.h>

#include "host/core/event_registry.hpp"

using orlune::host::EventRegistry;

TEST(EventRegistry, ListenersPerEventUntilUnlistenedOrCleared) {
    EventRegistry r;
    const auto a = r.listen("orlune://move");
    const auto b = r.listen("orlune://move");
    const auto c = r.listen("orlune://resize");
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    EXPECT_EQ(r.listeners("orlune://move"), (std::vector<std::uint64_t>{a, b}));
    r.unlisten("orlune://move", a);
    r.unlisten("orlune://resize", b);  // wrong event: nothing happens
    EXPECT_EQ(r.listeners("orlune://move"), (std::vector<std::uint64_t>{b}));
    EXPECT_EQ(r.listeners("orlune://resize"), (std::vector<std::uint64_t>{c}));
    r.clear();
    EXPECT_TRUE(r.empty("orlune://move"));
    EXPECT_GT(r.listen("orlune://move"), c);  // ids are never reused
}

/*
 * Checks that Events hands a RuntimeEvent to the listeners registered under its name, and what
 * happens when listeners are added or removed while a dispatch is running. Each listener is
 * registered for an Owner, whose destruction removes it. Listeners append to a vector, so the
 * comparisons cover the order of calls as well as their number.
 */
#include "platform/core/Events.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wk {
namespace {

TEST(Events, DispatchReachesOnlyListenersOfThatNameWithFields)
{
    Events events;
    Owner owner;
    std::vector<std::string> seen;
    events.addListener(owner, "notification", [&](const RuntimeEvent& e) { seen.push_back("a:" + e.field("type")); });
    events.addListener(owner, "system", [&](const RuntimeEvent&) { seen.push_back("system"); });
    events.addListener(owner, "notification",
                       [&](const RuntimeEvent& e) { seen.push_back("b:" + e.field("missing")); });

    events.dispatch({"notification", {{"type", "remote"}}});
    // A field the event lacks reads as an empty string, hence the bare "b:".
    EXPECT_EQ(seen, (std::vector<std::string>{"a:remote", "b:"}));
}

TEST(Events, ListenerRemovingItselfOrANeighbourWhileCalled)
{
    Events events;
    Owner owner;
    std::vector<std::string> seen;
    // Declared ahead so that the listener can capture both ids by reference; they are filled in
    // before the first dispatch reads them.
    ListenerId self = 0;
    ListenerId neighbour = 0;
    self = events.addListener(owner, "tick", [&](const RuntimeEvent&) {
        seen.push_back("self");
        events.removeListener(self);
        events.removeListener(neighbour);
        // Added while dispatching: heard from the next dispatch on.
        events.addListener(owner, "tick", [&](const RuntimeEvent&) { seen.push_back("late"); });
    });
    neighbour = events.addListener(owner, "tick", [&](const RuntimeEvent&) { seen.push_back("neighbour"); });

    events.dispatch({"tick", {}});
    // The neighbour was registered when the dispatch began, yet is not called once removed.
    EXPECT_EQ(seen, std::vector<std::string>{"self"});
    events.dispatch({"tick", {}});
    EXPECT_EQ(seen, (std::vector<std::string>{"self", "late"}));
    EXPECT_EQ(events.listenerCount("tick"), 1u);
}

TEST(Events, OwnerDestructionRemovesItsListenersEvenDuringDispatch)
{
    Events events;
    Owner stays;
    // Held by pointer so that the first listener can destroy it while the second is still waiting
    // its turn.
    auto leaves = std::make_unique<Owner>();
    std::vector<std::string> seen;
    events.addListener(stays, "tick", [&](const RuntimeEvent&) {
        seen.push_back("stays");
        leaves.reset();
    });
    events.addListener(*leaves, "tick", [&](const RuntimeEvent&) { seen.push_back("leaves"); });

    events.dispatch({"tick", {}});
    EXPECT_EQ(seen, std::vector<std::string>{"stays"});
    EXPECT_EQ(events.listenerCount("tick"), 1u);
}

} // namespace
} // namespace wk

/*
 * Checks that work bound to a display object ends with that object, that a WeakRef notices its
 * target's death, and that deferred work waits for the running callback to finish. Display objects
 * serve as owners for timers, transitions, listeners and deferred calls, so removing one from its
 * parent has to release them all.
 */
#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"

#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(Lifetime, DestroyedObjectCancelsItsTimersTransitionsAndListeners)
{
    Engine engine{EngineConfig{}};
    Group& screen = engine.stage().add<Group>();
    Rect& box = screen.add<Rect>(10, 10);
    int fired = 0;
    engine.timers().after(box, 50, [&] { ++fired; });
    engine.timers().every(screen, 20, Timers::kEndless, [&] { ++fired; });
    TransitionSpec transition;
    transition.x = 100;
    transition.durationMs = 100;
    transition.onComplete = [&] { ++fired; };
    engine.animator().start(box, transition);
    engine.events().addListener(box, "tick", [&](const RuntimeEvent&) { ++fired; });

    // The group goes, taking the box with it.
    engine.stage().remove(screen);
    // Goes past every due time set above (20, 50 and 100 ms), so anything still alive would have
    // fired.
    engine.advance(500);
    engine.events().dispatch({"tick", {}});
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(engine.timers().pendingCount(), 0u);
    EXPECT_EQ(engine.animator().runningCount(), 0u);
    EXPECT_EQ(engine.events().listenerCount("tick"), 0u);
}

TEST(Lifetime, WeakRefReadsNullAfterItsTargetDies)
{
    Group root;
    Rect& box = root.add<Rect>(1, 1);
    WeakRef<DisplayObject> ref(box);
    WeakRef<DisplayObject> copy = ref;
    EXPECT_EQ(ref.get(), &box);
    root.remove(box);
    EXPECT_FALSE(ref);
    EXPECT_EQ(copy.get(), nullptr);
}

TEST(Lifetime, DeferredWorkRunsAfterTheCurrentCallback)
{
    Engine engine{EngineConfig{}};
    Rect& box = engine.stage().add<Rect>(10, 10);
    WeakRef<DisplayObject> ref(box);
    bool aliveAfterCallback = false;
    engine.timers().after(box, 10, [&] {
        // Removing the box here directly would destroy the owner of the timer whose callback is
        // still running.
        engine.defer(box, [&] { engine.stage().remove(box); });
        aliveAfterCallback = static_cast<bool>(ref);
    });
    engine.advance(20);
    EXPECT_TRUE(aliveAfterCallback);
    // The deferred removal has run by the time advance() returns.
    EXPECT_FALSE(ref);
}

} // namespace
} // namespace wk

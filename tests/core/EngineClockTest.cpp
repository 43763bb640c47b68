#include "platform/engine/Engine.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace wk {
namespace {

TEST(EngineClock, RunUntilGivesUpExactlyAtItsLimitFromAnyStartTime)
{
    Engine engine{EngineConfig{}};
    for (int frames = 0; frames < 12; ++frames) {
        engine.advance(Engine::kFrameMs);
        double start = engine.now();
        int checks = 0;
        // A run that never stopped would end here, after far more checks than frames fit in the limit.
        bool done = engine.runUntil([&] { return ++checks > 100; }, Engine::kFrameMs * 3);
        EXPECT_FALSE(done) << "from " << start;
        EXPECT_DOUBLE_EQ(engine.now(), start + Engine::kFrameMs * 3) << "from " << start;
    }
}

TEST(EngineClock, RunUntilStopsAsSoonAsDoneHolds)
{
    Engine engine{EngineConfig{}};
    bool fired = false;
    engine.timers().after(engine.scope(), 100, [&] { fired = true; });
    EXPECT_TRUE(engine.runUntil([&] { return fired; }, 1000));
    EXPECT_GE(engine.now(), 100);
    EXPECT_LT(engine.now(), 100 + Engine::kFrameMs);
}

TEST(EngineClock, AnIdleRunSleepsUntilTheNextTimerAndNoLonger)
{
    Engine engine{EngineConfig{ClockMode::Real, {}, {}}};
    std::vector<double> fired;
    engine.timers().after(engine.scope(), 40, [&] { fired.push_back(engine.now()); });
    engine.timers().after(engine.scope(), 90, [&] {
        fired.push_back(engine.now());
        engine.quit(3);
    });
    EXPECT_EQ(engine.run(), 3);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_GE(fired[0], 40);
    EXPECT_GE(fired[1], 90);
    // Nothing else is due, so a loop that missed the timers would have slept for a whole second.
    EXPECT_LT(fired[1], 600);
}

} // namespace
} // namespace wk

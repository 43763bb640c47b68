/*
 * Checks when Timers fires one-shot and repeating callbacks, in what order, and how cancelling,
 * sleeping or losing the owner stops them. Most tests step a simulated clock with runTo(), and
 * callbacks record the fixture's now, which is the frame's time. Others call fireDue() directly
 * with one large step, to see how timers that are already overdue are caught up.
 */
#include "platform/core/Timers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace wk {
namespace {

class TimersTest : public ::testing::Test {
protected:
    // Steps the clock the way the engine does, in frames of 10 ms.
    void runTo(double endMs)
    {
        while (now < endMs) {
            // Steps to the next multiple of 10 or to endMs, whichever is nearer. After runTo(99)
            // the next step is 100, not 109, so an odd stop does not shift later frames.
            now = std::min(std::floor(now / 10) * 10 + 10, endMs);
            timers.setNow(now);
            timers.fireDue(now);
        }
    }

    Timers timers;
    Owner owner;
    double now = 0;
    std::vector<double> fired;
};

TEST_F(TimersTest, OneShotFiresOnceAtItsTime)
{
    auto id = timers.after(owner, 100, [&] { fired.push_back(now); });
    runTo(99);
    EXPECT_TRUE(fired.empty());
    runTo(500);
    EXPECT_EQ(fired, std::vector<double>{100});
    EXPECT_FALSE(timers.isPending(id));
    // A timer that has finished must also let go of its owner.
    EXPECT_EQ(owner.boundCount(), 0u);
}

TEST_F(TimersTest, RepeatingWithCountStopsAfterCount)
{
    timers.every(owner, 100, 3, [&] { fired.push_back(now); });
    runTo(1000);
    EXPECT_EQ(fired, (std::vector<double>{100, 200, 300}));
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST_F(TimersTest, PeriodsElapsedWithinOneStepAllFire)
{
    int count = 0;
    timers.every(owner, 10, 5, [&] { ++count; });
    // Periods end at 10, 20 and 30, so three calls are owed. The jump to 1000 then adds just the
    // two left of the five.
    timers.fireDue(35);
    EXPECT_EQ(count, 3);
    timers.fireDue(1000);
    EXPECT_EQ(count, 5);
}

TEST_F(TimersTest, EndlessRunsUntilCancelled)
{
    auto id = timers.every(owner, 50, Timers::kEndless, [&] { fired.push_back(now); });
    runTo(1000);
    // 1000 / 50 = 20 periods, the last one falling exactly on the end.
    EXPECT_EQ(fired.size(), 20u);
    timers.cancel(id);
    runTo(2000);
    EXPECT_EQ(fired.size(), 20u);
    EXPECT_EQ(owner.boundCount(), 0u);
}

TEST_F(TimersTest, ATimerAsleepFiresNothingIsNeverDueAndWakesAWholePeriodLater)
{
    bool awake = false;
    // The last argument is asked whether the timer is awake; the test switches it through the
    // captured flag.
    timers.every(
        owner, 50, Timers::kEndless, [&] { fired.push_back(now); }, [&] { return awake; });
    runTo(1000);
    EXPECT_TRUE(fired.empty());
    EXPECT_FALSE(timers.nextDueMs()) << "a loop would wake for a timer that does nothing";

    awake = true;
    ASSERT_TRUE(timers.nextDueMs());
    EXPECT_GT(*timers.nextDueMs(), 1000);
    runTo(1200);
    // No backlog of the second it slept through: one period after it woke, then one a period.
    EXPECT_EQ(fired, (std::vector<double>{1050, 1100, 1150, 1200}));

    awake = false;
    runTo(2000);
    EXPECT_EQ(fired.size(), 4u);
}

TEST_F(TimersTest, CancelFromInsideItsOwnCallback)
{
    // Declared first so that the callback can capture it; it holds the real id before any frame
    // runs.
    TimerId id = 0;
    id = timers.every(owner, 10, Timers::kEndless, [&] {
        fired.push_back(now);
        timers.cancel(id);
    });
    runTo(100);
    EXPECT_EQ(fired, std::vector<double>{10});
}

TEST_F(TimersTest, EarlierDueFiresFirstAndTiesKeepCreationOrder)
{
    std::vector<int> order;
    timers.after(owner, 30, [&] { order.push_back(3); });
    timers.after(owner, 20, [&] { order.push_back(1); });
    timers.after(owner, 20, [&] { order.push_back(2); });
    // All three are overdue in this one step, so the order must come from their due times and not
    // from separate frames.
    timers.fireDue(100);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(TimersTest, DestroyingTheOwnerCancelsItsTimersEvenFromACallback)
{
    auto doomed = std::make_unique<Owner>();
    int doomedFired = 0;
    timers.every(*doomed, 10, Timers::kEndless, [&] { ++doomedFired; });
    timers.after(*doomed, 15, [&] { ++doomedFired; });
    // Fires first at 10 and destroys the other timers' owner.
    timers.after(owner, 10, [&] { doomed.reset(); });
    timers.after(owner, 50, [&] { fired.push_back(now); });
    runTo(200);
    // The repeating timer was created first and so wins the tie at 10, firing once before its
    // owner goes. Its later periods and the one-shot at 15 never come.
    EXPECT_EQ(doomedFired, 1);
    EXPECT_EQ(fired, std::vector<double>{50});
    EXPECT_EQ(timers.pendingCount(), 0u);
}

} // namespace
} // namespace wk

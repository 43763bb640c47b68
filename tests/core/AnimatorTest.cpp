/*
 * Checks how the engine's animator moves a shape's values over time and when it runs completions.
 * Each test describes motions in a TransitionSpec, starts them and steps the engine by exact
 * milliseconds, stopping just before, at and after the moments that matter. Completions write into
 * a shared log, so their order and absence can be compared as text. The tests also cover what
 * happens when a target or a completion's owner goes away in the middle.
 */
#include "platform/display/Rect.hpp"
#include "platform/engine/Engine.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wk {
namespace {

class AnimatorTest : public ::testing::Test {
protected:
    // Must be declared before box, which is a reference to a shape that the engine's stage holds.
    Engine engine{EngineConfig{}};
    Rect& box = engine.stage().add<Rect>(10, 10);
    std::vector<std::string> log;
};

TEST_F(AnimatorTest, CompletesAtItsExactTimeWithTheFinalValue)
{
    TransitionSpec transition;
    transition.x = 100;
    transition.durationMs = 320;
    transition.onComplete = [&] { log.push_back("done at " + std::to_string(static_cast<int>(engine.now()))); };
    auto id = engine.animator().start(box, transition);

    // 160 of 320 ms is half the way, so x is 50 of 100. The next 159 ms stop at 319, one short of
    // the end, to show that nothing completes early.
    engine.advance(160);
    EXPECT_NEAR(box.x, 50, 0.01f);
    engine.advance(159);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(engine.animator().isRunning(id));
    engine.advance(1);
    EXPECT_EQ(log, std::vector<std::string>{"done at 320"});
    EXPECT_FLOAT_EQ(box.x, 100);
    EXPECT_FALSE(engine.animator().isRunning(id));
}

// A completion that captures something besides its target goes with whichever of the two goes first.
TEST_F(AnimatorTest, ACompletionOwnerThatGoesFirstTakesTheTransitionWithIt)
{
    enum class Gone { Nothing, CompletionOwner, Target };
    for (Gone gone : {Gone::Nothing, Gone::CompletionOwner, Gone::Target}) {
        SCOPED_TRACE(static_cast<int>(gone));
        log.clear();
        auto owner = std::make_unique<Owner>();
        // A fresh shape each round, held by pointer because the Target round removes it; after
        // that the pointer must not be read, hence the check before the last expectation.
        Rect* target = &engine.stage().add<Rect>(10, 10);
        TransitionSpec transition;
        transition.x = 100;
        transition.durationMs = 100;
        transition.onComplete = [&] { log.push_back("done"); };
        // Passing an owner besides the target ties the transition to both, which the owner's count
        // of 1 shows.
        auto id = engine.animator().start(*owner, *target, transition);
        EXPECT_EQ(owner->boundCount(), 1u);

        engine.advance(50);
        if (gone == Gone::CompletionOwner)
            owner.reset();
        if (gone == Gone::Target)
            engine.stage().remove(*target);
        EXPECT_EQ(engine.animator().isRunning(id), gone == Gone::Nothing);
        engine.advance(100);
        EXPECT_EQ(log, gone == Gone::Nothing ? std::vector<std::string>{"done"} : std::vector<std::string>{});
        EXPECT_FALSE(engine.animator().isRunning(id));
        // The owner is null in the round that destroyed it.
        if (owner) {
            EXPECT_EQ(owner->boundCount(), 0u) << "an ended transition leaves nothing bound to the owner";
        }
        if (gone != Gone::Target) {
            // Losing the owner at 50 of 100 ms stops the motion there, so x stays at 50 instead of
            // reaching 100.
            EXPECT_FLOAT_EQ(target->x, gone == Gone::Nothing ? 100 : 50);
        }
    }
}

TEST_F(AnimatorTest, CompletionsRunInStartOrderAndChainFromTheEndValue)
{
    Rect& other = engine.stage().add<Rect>(10, 10);
    TransitionSpec first;
    first.alpha = 0;
    first.durationMs = 100;
    first.onComplete = [&] {
        log.push_back("first");
        TransitionSpec back;
        back.alpha = 1;
        back.durationMs = 100;
        // Runs 100 ms after the outer completion has returned, so it must not refer to back or
        // other locals of that one; log belongs to the fixture.
        back.onComplete = [&] { log.push_back("back"); };
        engine.animator().start(box, back);
    };
    TransitionSpec second;
    second.y = 40;
    second.durationMs = 100;
    second.onComplete = [&] { log.push_back("second"); };
    engine.animator().start(box, first);
    engine.animator().start(other, second);

    // Both motions end in this same step, so the log shows that the order follows the starts. The
    // chained one begins at 100 ms and is halfway at 150.
    engine.advance(100);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_FLOAT_EQ(box.alpha, 0);
    engine.advance(50);
    // The chained motion starts where the first one ended, not at the value before it.
    EXPECT_NEAR(box.alpha, 0.5f, 0.01f);
    engine.advance(50);
    EXPECT_EQ(log.back(), "back");
    EXPECT_FLOAT_EQ(box.alpha, 1);
}

TEST_F(AnimatorTest, DelayHoldsTheStartValueUntilItPasses)
{
    box.x = 10;
    TransitionSpec transition;
    transition.x = 30;
    transition.durationMs = 100;
    transition.delayMs = 200;
    transition.onComplete = [&] { log.push_back("done"); };
    engine.animator().start(box, transition);

    engine.advance(150);
    // Moved by hand during the delay: the motion picks up from here.
    box.x = 20;
    // The clock is at 250, which is 50 ms into the motion after its 200 ms delay: halfway from 20
    // to 30 is 25. Starting from the old 10 would give 20.
    engine.advance(100);
    EXPECT_NEAR(box.x, 25, 0.01f);
    engine.advance(49);
    EXPECT_TRUE(log.empty());
    engine.advance(1);
    EXPECT_EQ(log, std::vector<std::string>{"done"});
    EXPECT_FLOAT_EQ(box.x, 30);
}

TEST_F(AnimatorTest, CancelledTransitionsStopWhereTheyAreAndNeverComplete)
{
    TransitionSpec transition;
    transition.x = 100;
    transition.durationMs = 100;
    transition.onComplete = [&] { log.push_back("done"); };
    auto id = engine.animator().start(box, transition);
    TransitionSpec fade;
    fade.alpha = 0;
    fade.durationMs = 100;
    fade.onComplete = [&] { log.push_back("faded"); };
    // A second motion on the same shape, so that cancelling the first by id can be seen to leave
    // this one running.
    engine.animator().start(box, fade);

    engine.advance(50);
    engine.animator().cancel(id);
    engine.advance(100);
    EXPECT_NEAR(box.x, 50, 0.01f);
    EXPECT_EQ(log, std::vector<std::string>{"faded"});

    engine.animator().start(box, transition);
    engine.animator().start(box, fade);
    // Drops both motions by their target. The single "faded" in the log is from the first round.
    engine.animator().cancelAll(box);
    engine.advance(200);
    EXPECT_EQ(log, std::vector<std::string>{"faded"});
    EXPECT_EQ(box.boundCount(), 0u);
}

TEST_F(AnimatorTest, CompletionThatDestroysAnotherTargetSkipsItsCompletion)
{
    Rect& other = engine.stage().add<Rect>(10, 10);
    TransitionSpec transition;
    transition.x = 5;
    transition.durationMs = 100;
    transition.onComplete = [&] {
        log.push_back("box");
        engine.stage().remove(other);
    };
    engine.animator().start(box, transition);
    // The spec is used again with another completion, so start must have kept its own copy of the
    // first; otherwise the log would not read "box".
    transition.onComplete = [&] { log.push_back("other"); };
    engine.animator().start(other, transition);

    // Both completions are due in this step. The one for box runs first and removes other, so the
    // second must be dropped although its time has come, and other may not be used from here on.
    engine.advance(100);
    EXPECT_EQ(log, std::vector<std::string>{"box"});
    EXPECT_EQ(engine.animator().runningCount(), 0u);
}

} // namespace
} // namespace wk

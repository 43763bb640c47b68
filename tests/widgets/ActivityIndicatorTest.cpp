/*
 * Checks that a spinner turns and wakes the engine only while it can be seen. Each case hides it
 * in one way, on itself or on a group above it, and the single test compares its frame and the
 * engine's drawn frames before, during and after hiding.
 */
#include "platform/widgets/ActivityIndicator.hpp"

#include "platform/engine/makeRenderer.hpp"
#include "tests/widgets/TestScreen.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace wk {
namespace {

struct Hiding {
    const char* name;
    // Called with true to hide and with false to undo it, so each case must restore exactly what
    // it changed.
    std::function<void(Group& holder, ActivityIndicator& spinner, bool hidden)> apply;
};

// GoogleTest finds this overload by argument type and prints the name instead of the bytes of the
// struct.
void PrintTo(const Hiding& hiding, std::ostream* out) { *out << hiding.name; }

const Hiding kHidings[] = {
    {"itselfInvisible", [](Group&, ActivityIndicator& spinner, bool hidden) { spinner.visible = !hidden; }},
    {"itselfTransparent", [](Group&, ActivityIndicator& spinner, bool hidden) { spinner.alpha = hidden ? 0 : 1; }},
    {"groupInvisible", [](Group& holder, ActivityIndicator&, bool hidden) { holder.visible = !hidden; }},
    {"groupTransparent", [](Group& holder, ActivityIndicator&, bool hidden) { holder.alpha = hidden ? 0 : 1; }},
};

class HiddenIndicator : public ::testing::TestWithParam<Hiding> {};

TEST_P(HiddenIndicator, SchedulesNothingAndTurnsAgainOnceShown)
{
    testing::TestScreen screen;
    Engine& engine = screen.engine();
    engine.setRenderer(makeRenderer(RenderTarget::Headless, engine));
    ASSERT_TRUE(engine.renderer());
    // A group above the spinner's own, as a screen's waiting look keeps it.
    auto& holder = engine.stage().add<Group>().add<Group>();
    auto& spinner = holder.add<ActivityIndicator>(engine);
    engine.advance(500);
    ASSERT_NE(spinner.frame(), 0) << "a shown spinner turns";
    ASSERT_TRUE(engine.nextWakeMs());
    // While turning, the next wake may be no further off than one spinner frame.
    EXPECT_LE(*engine.nextWakeMs(), engine.now() + 1000.0 / ActivityIndicator::kFrames);

    GetParam().apply(holder, spinner, true);
    // One engine frame lets the hiding take effect before the values to compare are read.
    engine.advance(Engine::kFrameMs);
    int frame = spinner.frame();
    auto drawn = engine.framesDrawn();
    EXPECT_FALSE(engine.nextWakeMs()) << "a hidden spinner still wakes the app";
    engine.advance(2000);
    EXPECT_EQ(spinner.frame(), frame);
    EXPECT_EQ(engine.framesDrawn(), drawn);

    GetParam().apply(holder, spinner, false);
    engine.advance(500);
    EXPECT_NE(spinner.frame(), frame);
    EXPECT_GT(engine.framesDrawn(), drawn);
}

INSTANTIATE_TEST_SUITE_P(Ways, HiddenIndicator, ::testing::ValuesIn(kHidings),
                         [](const auto& instance) { return std::string(instance.param.name); });

} // namespace
} // namespace wk

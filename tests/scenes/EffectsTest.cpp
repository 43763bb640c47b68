/*
 * Runs scene changes on a virtual clock and compares the poses of the leaving and the arriving
 * layer with a table of expected positions, scales and opacities. A row goes from the table into
 * one parameterised test, which samples both layers at the row's times, then checks that the
 * change still runs 1 ms before its total time and is over just after it. Two further tests cover
 * the picture shown in the middle of a fade and the setters for the two durations. A first scene
 * must be settled on show before an effect between two screens can be measured.
 */
#include "TestScreens.hpp"

#include "platform/display/Image.hpp"
#include "scenes/SceneEffects.hpp"

namespace wk::testing {
namespace {

// The defaults describe a layer at rest, so an empty {} in a check means in place, unscaled and
// opaque. A transparent layer has to spell out the scales to reach alpha, as in {0, 0, 1, 1, 0}.
struct Pose {
    float x = 0;
    float y = 0;
    float xScale = 1;
    float yScale = 1;
    float alpha = 1;
};

// Times count from the start of the change, not from the sample before. Flip at 160 ms is halfway
// through its first 320 ms, so the current layer has x 80 of 160 and xScale (1 + 0.001) / 2 =
// 0.5005.
struct Sample {
    double atMs;
    Pose current;
    Pose next;
};

struct EffectCase {
    SceneEffect effect;
    double totalMs;
    // Pose of the arriving layer before the clock has moved at all; the current layer must still
    // be at rest then.
    Pose nextStart;
    std::vector<Sample> samples;
    // The current layer lies above every other layer while it slides away.
    bool currentRaised = false;
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// EffectCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const EffectCase& row, std::ostream* out) { *out << effectName(row.effect); }

void expectPose(const Group& layer, const Pose& pose, const std::string& what)
{
    // A failed check below reports a line in this helper, so the trace is what tells which layer
    // and which time went wrong.
    SCOPED_TRACE(what);
    EXPECT_NEAR(layer.x, pose.x, 0.01);
    EXPECT_NEAR(layer.y, pose.y, 0.01);
    EXPECT_NEAR(layer.xScale, pose.xScale, 0.001);
    EXPECT_NEAR(layer.yScale, pose.yScale, 0.001);
    EXPECT_NEAR(layer.alpha, pose.alpha, 0.001);
}

// W = 320, H = 480, T = 320 ms.
const EffectCase kEffects[] = {
    {SceneEffect::MoveFromRight, 320, {320, 0}, {{160, {-160, 0}, {160, 0}}}},
    {SceneEffect::OverFromRight, 320, {320, 0}, {{160, {0, 0}, {160, 0}}}},
    {SceneEffect::ToRight, 320, {0, 0}, {{160, {160, 0}, {0, 0}}}, true},
    {SceneEffect::MoveFromLeft, 320, {-320, 0}, {{160, {160, 0}, {-160, 0}}}},
    {SceneEffect::OverFromLeft, 320, {-320, 0}, {{160, {0, 0}, {-160, 0}}}},
    {SceneEffect::MoveFromTop, 320, {0, -480}, {{160, {0, 240}, {0, -240}}}},
    {SceneEffect::OverFromTop, 320, {0, -480}, {{160, {0, 0}, {0, -240}}}},
    {SceneEffect::MoveFromBottom, 320, {0, 480}, {{160, {0, -240}, {0, 240}}}},
    {SceneEffect::OverFromBottom, 320, {0, 480}, {{160, {0, 0}, {0, 240}}}},
    {SceneEffect::ToBottom, 320, {0, 0}, {{160, {0, 240}, {0, 0}}}, true},
    {SceneEffect::Crossfade, 640, {0, 0, 1, 1, 0}, {{320, {0, 0, 1, 1, 0.5f}, {0, 0, 1, 1, 0.5f}}}},
    {SceneEffect::Fade, 640, {320, 0}, {{160, {0, 0}, {320, 0}}, {320, {320, 0}, {0, 0}}, {480, {320, 0}, {0, 0}}}},
    {SceneEffect::Flip,
     640,
     {160, 0, 0.001f},
     {{160, {80, 0, 0.5005f}, {160, 0, 0.001f}}, {480, {160, 0, 0.001f}, {80, 0, 0.5005f}}}},
    {SceneEffect::DownFlip,
     1280,
     {160, 72, 0.001f, 0.7f},
     {{160, {24, 36, 0.85f, 0.85f}, {160, 72, 0.001f, 0.7f}},
      {320, {48, 72, 0.7f, 0.7f}, {160, 72, 0.001f, 0.7f}},
      {640, {160, 72, 0.001f, 0.7f}, {160, 72, 0.001f, 0.7f}},
      {960, {160, 72, 0.001f, 0.7f}, {48, 72, 0.7f, 0.7f}},
      {1120, {160, 72, 0.001f, 0.7f}, {24, 36, 0.85f, 0.85f}}}},
    {SceneEffect::None, 50, {320, 0}, {{25, {0, 0}, {320, 0}}}},
};

class EffectsTest : public StagehandFixture, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(EffectsTest, LayersMoveAsTheEffectSaysAndTheChangeEndsOnTime)
{
    const EffectCase& row = GetParam();
    registerScreens({"alpha"_scene, "beta"_scene});
    makeStagehand();
    changeAndSettle("alpha"_scene);
    Group* current = screenOf("alpha")->parent();

    // Taken before the change is requested, because the sample times and the end time are measured
    // from here.
    double start = engine.now();
    ASSERT_TRUE(stagehand->changeScene("beta"_scene, row.effect));
    // The new screen must exist as soon as changeScene returns; no time has passed on the clock
    // yet.
    Group* next = screenOf("beta")->parent();
    ASSERT_NE(current, next);
    expectPose(*next, row.nextStart, "next layer at the start");
    expectPose(*current, {}, "current layer at the start");
    if (row.currentRaised) {
        // The last child is the topmost one, so the leaving layer must have been moved to the end
        // of its parent's children.
        EXPECT_EQ(&current->parent()->at(current->parent()->count() - 1), current);
    }

    for (const auto& sample : row.samples) {
        // The engine advances by a difference, so the time already reached is subtracted. Samples
        // at 160 and 480 ms give steps of 160 and 320 ms, and rounding errors do not add up from
        // step to step.
        engine.advance(start + sample.atMs - engine.now());
        expectPose(*current, sample.current, "current layer at " + std::to_string(sample.atMs) + " ms");
        expectPose(*next, sample.next, "next layer at " + std::to_string(sample.atMs) + " ms");
    }

    engine.advance(start + row.totalMs - 1 - engine.now());
    EXPECT_TRUE(stagehand->isChangingScene()) << "ended before its total time";
    // The names switch at the end of the change, not at its start: the old scene still counts as
    // current 1 ms before.
    EXPECT_EQ(stagehand->getCurrScene(), "alpha"_scene);
    // Half a millisecond past the end leaves room for the rounding of the clock's sums.
    engine.advance(start + row.totalMs + 0.5 - engine.now());
    EXPECT_FALSE(stagehand->isChangingScene()) << "did not end at its total time";
    EXPECT_EQ(stagehand->getCurrScene(), "beta"_scene);
    // With no further change pending, the next scene reads as "main".
    EXPECT_EQ(stagehand->getNextScene(), "main"_scene);

    Group* shown = screenOf("beta")->parent();
    expectPose(*shown, {}, "current layer at the end");
    // Measures the screen on the stage, which also catches an offset left on a parent of the
    // layer.
    EXPECT_EQ(screenOf("beta")->stagePosition().x, 0);
    // The old screen gets one more millisecond to be destroyed; its weak reference then yields
    // null.
    engine.advance(1);
    EXPECT_EQ(screenOf("alpha"), nullptr) << "the old screen outlived its change";
}

INSTANTIATE_TEST_SUITE_P(EveryEffect, EffectsTest, ::testing::ValuesIn(kEffects));

// The picture's alpha rises from 0 to 1 in the first 320 ms and falls back in the second, so it is
// 0.5 at 480 ms. The table's Fade row has the two layers trade places at 320 ms, just when the
// picture is opaque and hides the jump.
TEST_F(StagehandFixture, FadeShowsTheInterimPictureAndRemovesIt)
{
    registerScreens({"alpha"_scene, "beta"_scene});
    makeStagehand();
    changeAndSettle("alpha"_scene);
    ASSERT_TRUE(stagehand->changeScene("beta"_scene, SceneEffect::Fade));
    // The screen's parent is its layer, and the layer's parent is the view that holds the layers.
    Group& view = *screenOf("alpha")->parent()->parent();
    // Searches afresh at each call, since a kept pointer would dangle once the picture is removed.
    // The cast relies on the view's direct children being groups.
    auto findPicture = [&view]() -> Image* {
        for (const auto& layer : view.children())
            for (const auto& child : static_cast<Group&>(*layer).children())
                if (auto* image = dynamic_cast<Image*>(child.get()); image && image->source().name == kFadePicture)
                    return image;
        return nullptr;
    };
    ASSERT_NE(findPicture(), nullptr);
    EXPECT_NEAR(findPicture()->alpha, 0, 0.001);
    engine.advance(320);
    EXPECT_NEAR(findPicture()->alpha, 1, 0.001);
    EXPECT_EQ(findPicture()->width(), 320);
    engine.advance(160);
    EXPECT_NEAR(findPicture()->alpha, 0.5, 0.001);
    engine.advance(160);
    EXPECT_EQ(findPicture(), nullptr);
}

// The safe delay times a change without an effect and the effect time a sliding one. The table
// above shows their defaults, 50 and 320 ms; here they become 200 and 100 ms.
TEST_F(StagehandFixture, FxTimeAndSafeDelayCanBeChanged)
{
    registerScreens({"alpha"_scene, "beta"_scene, "gamma"_scene});
    makeStagehand();
    stagehand->changeSafeDelay(200);
    stagehand->changeFxTime(100);
    ASSERT_TRUE(stagehand->changeScene("alpha"_scene));
    engine.advance(199);
    EXPECT_TRUE(stagehand->isChangingScene());
    engine.advance(1);
    EXPECT_FALSE(stagehand->isChangingScene());

    ASSERT_TRUE(stagehand->changeScene("beta"_scene, SceneEffect::MoveFromRight));
    engine.advance(100);
    EXPECT_FALSE(stagehand->isChangingScene());
    EXPECT_EQ(stagehand->getCurrScene(), "beta"_scene);
}

} // namespace
} // namespace wk::testing

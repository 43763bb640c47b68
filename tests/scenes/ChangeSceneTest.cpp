#include "TestScreens.hpp"

namespace wk::testing {
namespace {

TEST_F(StagehandFixture, StartsWithEverySlotEmpty)
{
    makeStagehand();
    EXPECT_EQ(stagehand->getCurrScene(), "main");
    EXPECT_EQ(stagehand->getPrevScene(), "main");
    EXPECT_EQ(stagehand->getNextScene(), "main");
    EXPECT_FALSE(stagehand->isChangingScene());
    EXPECT_EQ(stagehand->fxTime(), 320);
    EXPECT_EQ(stagehand->safeDelay(), 50);
}

TEST_F(StagehandFixture, ASecondChangeDuringAChangeIsDroppedAndReturnsTrue)
{
    registerScreens({"alpha", "beta", "gamma"});
    makeStagehand();
    changeAndSettle("alpha");
    ASSERT_TRUE(stagehand->changeScene("beta", "moveFromRight"));
    engine.advance(100);
    EXPECT_TRUE(stagehand->changeScene("gamma"));
    EXPECT_TRUE(stagehand->changeScene("gamma", "moveFromLeft"));
    engine.advance(1000);
    EXPECT_EQ(stagehand->getCurrScene(), "beta");
    EXPECT_EQ(probe.buildsOf("gamma"), 0);
    EXPECT_FALSE(stagehand->isChangingScene());
}

TEST_F(StagehandFixture, AChangeToMainDoesNothing)
{
    registerScreens({"alpha"});
    makeStagehand();
    changeAndSettle("alpha");
    EXPECT_TRUE(stagehand->changeScene("main", "moveFromRight"));
    EXPECT_FALSE(stagehand->isChangingScene());
    engine.advance(1000);
    EXPECT_EQ(stagehand->getCurrScene(), "alpha");
    EXPECT_NE(screenOf("alpha"), nullptr);
    EXPECT_EQ(probe.buildsOf("alpha"), 1);
}

TEST_F(StagehandFixture, EveryChangeEndsWithOrganizeImagesAndOneEventPerListener)
{
    registerScreens({"alpha", "beta", "gamma"});
    makeStagehand();
    Owner listeners;
    int first = 0;
    int second = 0;
    bool changingDuringEvent = false;
    bool droppedChangeAnswer = false;
    engine.events().addListener(listeners, "organizeImages", [&](const RuntimeEvent&) {
        ++first;
        changingDuringEvent = stagehand->isChangingScene();
        droppedChangeAnswer = stagehand->changeScene("gamma");
    });
    engine.events().addListener(listeners, "organizeImages", [&](const RuntimeEvent&) { ++second; });

    int changes = 0;
    for (auto [scene, effect] : {std::pair{"alpha", ""}, {"beta", "moveFromRight"}, {"beta", "crossfade"}}) {
        organizeImages = false; // as a screen does on entry
        changeAndSettle(scene, effect);
        ++changes;
        EXPECT_TRUE(organizeImages) << scene;
        EXPECT_EQ(first, changes);
        EXPECT_EQ(second, changes);
    }
    EXPECT_TRUE(changingDuringEvent);
    EXPECT_TRUE(droppedChangeAnswer);
    engine.advance(1000);
    EXPECT_EQ(probe.buildsOf("gamma"), 0);
    EXPECT_EQ(stagehand->getCurrScene(), "beta");
}

TEST_F(StagehandFixture, TheSameSceneKeepsItsModuleAndAnotherSceneDiscardsIt)
{
    registerScreens({"seed", "featured"});
    makeStagehand();
    changeAndSettle("seed");
    changeAndSettle("seed", "moveFromRight");
    EXPECT_EQ(probe.modulesMade["seed"], 1);
    EXPECT_EQ(probe.builds.back().moduleBuild, 2) << "rebuilt by the same module object";

    changeAndSettle("featured", "moveFromLeft");
    EXPECT_EQ(probe.modulesCleaned["seed"], 1);
    changeAndSettle("seed", "moveFromRight");
    EXPECT_EQ(probe.modulesMade["seed"], 2);
    EXPECT_EQ(probe.builds.back().scene, "seed");
    EXPECT_EQ(probe.builds.back().moduleBuild, 1) << "a module loaded afresh keeps nothing of its earlier use";
}

TEST_F(StagehandFixture, ADiscardedModuleIsReleasedOneEffectTimeLater)
{
    registerScreens({"seed", "featured"});
    makeStagehand();
    changeAndSettle("seed");
    ASSERT_TRUE(stagehand->changeScene("featured"));
    engine.advance(50);
    ASSERT_EQ(stagehand->getCurrScene(), "featured");
    EXPECT_EQ(probe.modulesDestroyed["seed"], 0);
    engine.advance(319);
    EXPECT_EQ(probe.modulesDestroyed["seed"], 0);
    engine.advance(2);
    EXPECT_EQ(probe.modulesDestroyed["seed"], 1);
}

TEST_F(StagehandFixture, ParametersReachTheNewScreen)
{
    registerScreens({"alpha"});
    makeStagehand();
    SceneParams params{{"id", "42"}};
    ASSERT_TRUE(stagehand->changeScene(params, "alpha", "moveFromRight"));
    ASSERT_EQ(probe.builds.size(), 1u);
    EXPECT_EQ(probe.builds[0].params, params);
}

TEST_F(StagehandFixture, AnObjectPutOnTheStageLeavesWithItsScreen)
{
    registerScreens({"alpha", "beta"});
    auto& splash = engine.stage().add<Rect>(320, 480);
    makeStagehand();
    changeAndSettle("alpha");
    EXPECT_EQ(splash.stagehandId, "main");

    auto& stray = engine.stage().add<Rect>(10, 10);
    WeakRef<DisplayObject> strayRef(&stray);
    ASSERT_TRUE(stagehand->changeScene("beta", "moveFromRight"));
    EXPECT_EQ(stray.stagehandId, "alpha");
    EXPECT_EQ(stray.parent(), screenOf("alpha")) << "adopted by the screen on show";
    engine.advance(400);
    EXPECT_EQ(strayRef.get(), nullptr);
    EXPECT_EQ(splash.parent(), &engine.stage()) << "what lay under the first screen stays";
}

TEST_F(StagehandFixture, AnObjectTheNewScreenPutsOnTheStageSlidesInWithIt)
{
    registerScreens({"alpha"});
    std::string scene = "beta";
    registry.add(scene, [this] {
        struct StageUser : SceneModule {
            explicit StageUser(Engine& e)
                : engine(e)
            {}
            std::unique_ptr<DisplayObject> newScreen(const SceneParams&) override
            {
                engine.stage().add<Rect>(10, 10).setPosition(5, 5);
                return std::make_unique<Group>();
            }
            Engine& engine;
        };
        return std::make_unique<StageUser>(engine);
    });
    makeStagehand();
    changeAndSettle("alpha");
    std::size_t before = engine.stage().count();
    ASSERT_TRUE(stagehand->changeScene("beta", "moveFromRight"));
    EXPECT_EQ(engine.stage().count(), before);
    engine.advance(400);
    changeAndSettle("alpha");
    EXPECT_EQ(engine.stage().count(), before);
}

// A tap at `point` in the middle of a change of `effect`, `atMs` after it began.
struct TouchCase {
    const char* effect;
    Point point;
    const char* reached; // "" when no screen may see it
    double atMs = 160;
};

void PrintTo(const TouchCase& c, std::ostream* out)
{
    *out << '"' << c.effect << "\" touch at " << c.point.x << "," << c.point.y << " after " << c.atMs << " ms";
}

class TouchesDuringAChange : public StagehandFixture, public ::testing::WithParamInterface<TouchCase> {};

TEST_P(TouchesDuringAChange, ReachOnlyTheOldScreenWhileItSlidesAway)
{
    const TouchCase& row = GetParam();
    registerScreens({"alpha", "beta", "gamma"});
    makeStagehand();
    changeAndSettle("alpha");
    bool droppedAnswer = false;
    probe.onScreenTap = [&](const std::string&) { droppedAnswer = stagehand->changeScene("gamma"); };

    ASSERT_TRUE(stagehand->changeScene("beta", row.effect));
    engine.advance(row.atMs);
    tap(row.point);
    if (*row.reached) {
        ASSERT_EQ(probe.taps, std::vector<std::string>{row.reached});
        EXPECT_TRUE(droppedAnswer);
    } else {
        EXPECT_TRUE(probe.taps.empty());
    }
    engine.advance(1000);
    EXPECT_EQ(stagehand->getCurrScene(), "beta");
    EXPECT_EQ(probe.buildsOf("gamma"), 0);

    probe.onScreenTap = {};
    tap({160, 240});
    EXPECT_EQ(probe.taps.back(), "beta") << "touches reach the new screen after the change";
}

INSTANTIATE_TEST_SUITE_P(
    Effects, TouchesDuringAChange,
    ::testing::Values(TouchCase{"moveFromRight", {60, 240}, ""}, TouchCase{"moveFromRight", {260, 240}, ""},
                      TouchCase{"", {160, 240}, "", 25}, TouchCase{"overFromBottom", {160, 100}, ""},
                      TouchCase{"toRight", {300, 240}, "alpha"}, TouchCase{"toRight", {60, 240}, ""},
                      TouchCase{"toBottom", {160, 460}, "alpha"}, TouchCase{"toBottom", {160, 100}, ""}),
    [](const ::testing::TestParamInfo<TouchCase>& testCase) {
        std::string effect = *testCase.param.effect ? testCase.param.effect : "noEffect";
        return effect + "_" + std::to_string(testCase.index);
    });

} // namespace
} // namespace wk::testing
